#!/usr/bin/env bash
# Builds everything and runs the whole test suite:
#  1. the normal build (g++, Qt front end, benchmarks) and all its tests, the
#     Qt ones on the offscreen platform;
#  2. the toolkit-free libraries and their tests built with clang under
#     AddressSanitizer and UndefinedBehaviorSanitizer;
#  3. every libFuzzer target for a few seconds (QUORBIT_FUZZ_SECONDS, default
#     10) from its seed corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" test
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build and test (g++, Qt)"
cmake -S "$top" -B "$top/build" -G Ninja >/dev/null
cmake --build "$top/build" -j "$jobs"
ctest --test-dir "$top/build" -j "$jobs" --output-on-failure

echo "== build and test under ASan/UBSan (clang, toolkit-free)"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-san" -G Ninja -DQUORBIT_WITH_QT=OFF \
  -DQUORBIT_SANITIZE=ON -DQUORBIT_FUZZ=ON -DQUORBIT_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build-san" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-san" -j "$jobs" --output-on-failure

echo "== fuzz (${QUORBIT_FUZZ_SECONDS:-10} s each)"
for fuzzer in "$top"/build-san/bin/fuzz_*; do
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  if [[ -d "$top/fuzz/corpus/$name" ]]; then cp -r "$top/fuzz/corpus/$name/." "$work/"; fi
  "$fuzzer" -max_total_time="${QUORBIT_FUZZ_SECONDS:-10}" -print_final_stats=0 "$work" \
    >"$work.log" 2>&1 || { tail -50 "$work.log"; echo "fuzzer $name failed"; exit 1; }
  echo "$name: $(grep -o 'Done [0-9]* runs in [0-9]* second' "$work.log" | tail -1)"
  rm -rf "$work" "$work.log"
done
echo "== all tests passed"
