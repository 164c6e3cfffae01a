#!/usr/bin/env bash
# Fuzzes every libFuzzer target for a given time each, on all cores, and
# says how many inputs each one ran. Not part of the test command (that runs
# each target for a few seconds); this is for long runs, overnight:
#
#   scripts/fuzz.sh SECONDS [TARGET...]
#
# SECONDS is the time of each target; without TARGETs every fuzz_* target
# runs, one after the other, each with as many worker processes as there are
# cores (QUORBIT_FUZZ_JOBS to use fewer). Each target's corpus grows in
# build-san/fuzz-corpus/TARGET (seeded from fuzz/corpus/TARGET) and is kept
# for the next run; inputs that crash go to build-san/fuzz-crashes/TARGET.
# The exit status is 1 when any target found a crash.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
jobs=${QUORBIT_FUZZ_JOBS:-$(nproc)}
bash "$top/scripts/deps.sh" test

CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-san" -G Ninja -DQUORBIT_WITH_QT=OFF \
  -DQUORBIT_SANITIZE=ON -DQUORBIT_FUZZ=ON -DQUORBIT_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build-san" -j "$jobs" >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
  for fuzzer in "$top"/build-san/bin/fuzz_*; do targets+=("$(basename "$fuzzer")"); done
fi

failed=0
printf '%-20s %12s %10s %s\n' target runs runs/s result
for name in "${targets[@]}"; do
  fuzzer=$top/build-san/bin/$name
  [[ -x $fuzzer ]] || { echo "$name: no such fuzz target" >&2; failed=1; continue; }
  corpus=$top/build-san/fuzz-corpus/$name
  crashes=$top/build-san/fuzz-crashes/$name
  mkdir -p "$corpus" "$crashes"
  if [[ -d $top/fuzz/corpus/$name ]]; then cp -rn "$top/fuzz/corpus/$name/." "$corpus/"; fi
  log=$(mktemp)
  result=ok
  # Fork mode: the workers share the corpus and a crash does not end the
  # run, so a long run reports every kind of crash it met.
  if ! ASAN_OPTIONS=detect_leaks=1 "$fuzzer" -fork="$jobs" -ignore_crashes=1 \
    -max_total_time="$seconds" -artifact_prefix="$crashes/" -print_final_stats=1 \
    "$corpus" >"$log" 2>&1; then
    result=failed
  fi
  # The last progress line carries the total count of inputs run.
  runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  runs=${runs:-0}
  if [[ -n $(ls -A "$crashes") ]]; then result="crashes in $crashes"; fi
  [[ $result == ok ]] || { failed=1; tail -20 "$log" >&2; }
  printf '%-20s %12s %10s %s\n' "$name" "$runs" "$((runs / (seconds > 0 ? seconds : 1)))" "$result"
  rm -f "$log"
done
exit "$failed"
