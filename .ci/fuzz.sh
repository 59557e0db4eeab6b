#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a short while
# (seconds as the first argument). A crash or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DWOCHLAUF_FUZZ=ON -DWOCHLAUF_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz -j4 >/dev/null
shopt -s nullglob
harnesses=(build-fuzz/fuzz/*_fuzz)
if ((${#harnesses[@]} == 0)); then
  echo "no fuzz harness was built" >&2
  exit 1
fi
for harness in "${harnesses[@]}"; do
  name=$(basename "$harness")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=fuzz/seeds/$name
  [ -d "$seeds" ] || seeds=
  echo "-- $name for ${seconds}s"
  "$harness" -max_total_time="$seconds" -print_final_stats=0 "$corpus" $seeds 2>&1 | tail -n 3
done
