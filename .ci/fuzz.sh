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
# A harness's whole report is kept in the build folder and shown when it
# fails (the line that names a broken invariant comes before the stack), and
# the input that broke it lands there too, never in the checkout.
failed=()
for harness in "${harnesses[@]}"; do
  name=$(basename "$harness")
  corpus=build-fuzz/corpus/$name
  artifacts=build-fuzz/artifacts/$name/
  report=build-fuzz/$name.log
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
  echo "-- $name for ${seconds}s"
  if "$harness" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$artifacts" \
       "$corpus" "${seeds[@]}" >"$report" 2>&1; then
    tail -n 3 "$report"
  else
    cat "$report"
    echo "-- $name FAILED; its report is $report, the input that broke it in $artifacts" >&2
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
