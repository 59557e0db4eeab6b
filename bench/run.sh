#!/usr/bin/env bash
# Benchmarks of the built tool beside plain anchors (awk, grep -c, wc -l,
# sh -c true). Prints one table of figures and exits 0; it asserts nothing.
#   bench/run.sh [klein|voll] [plan|start|warten|pruefen ...]     (default: voll, all rows)
# WOCHLAUF=/path/to/wochlauf picks another binary; BENCH_DIR keeps the inputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-voll}
usage="Aufruf: bench/run.sh [klein|voll] [plan|start|warten|pruefen ...]"
case "$size" in klein|voll) ;; *) echo "$usage" >&2; exit 2 ;; esac
shift $(( $# > 0 ? 1 : 0 ))
parts=()
for part in "$@"; do
  case "$part" in plan|start|warten|pruefen) parts+=(--nur "$part") ;;
    *) echo "$usage" >&2; exit 2 ;; esac
done
tool=${WOCHLAUF:-$root/build/wochlauf}
if [ ! -x "$tool" ]; then
  echo "bench: $tool fehlt, erst bauen: cmake --preset default && cmake --build --preset default" >&2
  exit 2
fi
for need in python3 faketime awk grep wc; do
  command -v "$need" >/dev/null || { echo "bench: $need fehlt" >&2; exit 2; }
done
exec python3 "$root/bench/bench.py" --size "$size" --tool "$tool" \
  --checker "$root/build/wochlauf-pruefen" "${parts[@]}"
