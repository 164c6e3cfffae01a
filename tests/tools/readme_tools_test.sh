#!/usr/bin/env bash
# The README's command-line examples, run verbatim and in order in a folder
# laid out like a fresh clone after scripts/run.sh (the build folder, the
# shipped example settings file), and the check that scripts/run.sh builds
# every shipped library and tool.
# Arguments: source folder, build folder, then the file of every shipped
# target (the program, its libraries, the tools).
set -uo pipefail
src=$1
build=$2
shift 2
fail=0

# 1. scripts/run.sh builds everything shipped. Ninja tells what its targets
# need; a library left out of them is what the user would miss.
targets=$(sed -n 's/^cmake --build "$top\/build" --target //p' "$src/scripts/run.sh")
if [ -z "$targets" ]; then
    echo "FAIL: no cmake --build ... --target line in scripts/run.sh"
    fail=1
elif [ -f "$build/build.ninja" ]; then
    # shellcheck disable=SC2086
    needed=$(cd "$build" && ninja -t inputs $targets && for t in $targets; do ninja -t query "$t"; done)
    for file in "$@"; do
        if ! grep -q "$(basename "$file")\$" <<<"$needed"; then
            echo "FAIL: scripts/run.sh (--target $targets) does not build $(basename "$file")"
            fail=1
        fi
    done
else
    echo "note: not a Ninja build; the run.sh target check is left out"
fi

# 2. The README's commands: the indented lines that start with build/bin/,
# from the tools section on.
clone=$(mktemp -d)
trap 'rm -rf "$clone"' EXIT
ln -s "$build" "$clone/build"
cp -r "$src/examples" "$clone/examples"
# The examples' runs and files go into a catalog of the clone's, not the
# user's.
export XDG_DATA_HOME="$clone/data"
unset QUORBIT_CATALOG
commands=$(sed -n '/^## Command-line tools/,$p' "$src/README.md" | sed -n 's/^    \(build\/bin\/.*\)$/\1/p')
if [ "$(grep -c . <<<"$commands")" -lt 3 ]; then
    echo "FAIL: the README's tools section has lost its examples"
    fail=1
fi
while IFS= read -r command; do
    [ -n "$command" ] || continue
    (cd "$clone" && bash -c "$command") >"$clone/out.txt" 2>&1 </dev/null
    status=$?
    expected=0
    # Without a Comedi board the Comedi driver loads and finds none: 1.
    case $command in *libquorbit-comedi.so*) expected="0 1" ;; esac
    if ! grep -qw -- "$status" <<<"$expected"; then
        echo "FAIL ($status): $command"
        sed 's/^/    /' "$clone/out.txt" | tail -20
        fail=1
    else
        echo "ok ($status): $command"
    fi
done <<<"$commands"

# The examples' outputs are there and hold the curve.
for f in junction.dat junction.ini dvdi.dat; do
    if [ ! -s "$clone/$f" ]; then
        echo "FAIL: $f not written"
        fail=1
    fi
done
if [ -s "$clone/junction.dat" ] && [ "$(grep -c . "$clone/junction.dat")" -lt 2000 ]; then
    echo "FAIL: junction.dat holds $(grep -c . "$clone/junction.dat") lines, not two directions of 1024 points"
    fail=1
fi
exit $fail
