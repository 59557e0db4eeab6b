#!/usr/bin/env bash
# Benchmarks of the built tool beside plain anchors (awk, grep -c, wc -l,
# sh -c true). Prints one table of figures and exits 0; it asserts nothing.
#   bench/run.sh [klein|voll]     (default: voll)
# WOCHLAUF=/path/to/wochlauf picks another binary; BENCH_DIR keeps the inputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-voll}
case "$size" in klein|voll) ;; *) echo "Aufruf: bench/run.sh [klein|voll]" >&2; exit 2 ;; esac
tool=${WOCHLAUF:-$root/build/wochlauf}
if [ ! -x "$tool" ]; then
  echo "bench: $tool fehlt, erst bauen: cmake --preset default && cmake --build --preset default" >&2
  exit 2
fi
for need in python3 faketime awk grep wc; do
  command -v "$need" >/dev/null || { echo "bench: $need fehlt" >&2; exit 2; }
done
exec python3 "$root/bench/bench.py" --size "$size" --tool "$tool" \
  --checker "$root/build/wochlauf-pruefen"
