#!/usr/bin/env bash
# The README's quick start as a new user meets it: a fresh clone of this
# checkout, and the two commands of "Schnellstart" run one after the other in
# one shell, exactly as the README prints them. The first runs without
# standard input, as a paste into a script would; the example run must end
# by itself.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t commands < <(awk '/^## /{inside = ($0 == "## Schnellstart")} inside && /^    [^ ]/{sub(/^    /, ""); print}' README.md)
if [ "${#commands[@]}" -ne 2 ]; then
  echo "quick start: README's Schnellstart shows ${#commands[@]} commands, not 2" >&2
  exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wochlauf-quickstart.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
git clone -q "$PWD" "$scratch/wochlauf"
printf '{ %s\n} </dev/null\n%s\n' "${commands[0]}" "${commands[1]}" >"$scratch/pasted.sh"
echo "quick start: in $scratch/wochlauf:"
sed 's/^/  | /' "$scratch/pasted.sh"
(cd "$scratch/wochlauf" && timeout 1800 bash -e "$scratch/pasted.sh") >"$scratch/out.txt" 2>&1 || {
  status=$?
  tail -n 40 "$scratch/out.txt"
  echo "quick start: failed with status $status" >&2
  exit 1
}
grep -a -q -F 'Es werden gestartet:' "$scratch/out.txt" || {
  tail -n 40 "$scratch/out.txt"
  echo "quick start: the example run started nothing" >&2
  exit 1
}
grep -a -q -F 'tests passed' "$scratch/out.txt"
echo "quick start: both commands succeeded"
