# What the CI scripts share: sourced, not run.

step() { printf '\n== %s\n' "$*"; }

# wochlauf refuses a schedule that its group or others may write: the files
# the checks make are the user's alone, whatever umask CI starts with.
umask 022

# Installs those of the named Debian packages that are missing.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  step "Installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null >/dev/null
}

# check DESCRIPTION COMMAND...: counts and prints one result; a script ends
# with `checks_summary NAME`, which fails when any check failed.
passed=0
failed=0
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok   $what"
  else
    failed=$((failed + 1))
    echo "FAIL $what"
    # The last whole run's own words, so that a failure seen once can be
    # told apart from a start that never happened.
    if [ -n "${LAST_RUN_DIR:-}" ] && [ "$1" != contains ]; then
      local kept
      for kept in out.txt err.txt WOCHLAUF.LOG; do
        [ -f "$LAST_RUN_DIR/$kept" ] || continue
        echo "     $LAST_RUN_DIR/$kept ($(wc -c <"$LAST_RUN_DIR/$kept") bytes) begins:"
        head -c 300 "$LAST_RUN_DIR/$kept" | od -c | head -8 | sed 's/^/     /'
      done
    fi
    # What the tool wrote, so that a failure seen once can be told apart.
    if [ "$1" = contains ] && [ -f "$2" ]; then
      local beside
      beside="$(dirname "$2")/err.txt"
      echo "     $2 ($(wc -c <"$2") bytes) begins:"
      head -c 300 "$2" | od -c | head -8 | sed 's/^/     /'
      if [ -f "$beside" ] && [ "$beside" != "$2" ]; then
        echo "     $beside ($(wc -c <"$beside") bytes) begins:"
        head -c 300 "$beside" | od -c | head -8 | sed 's/^/     /'
      fi
    fi
  fi
}
checks_summary() {
  echo "$1: $passed passed, $failed failed"
  ((failed == 0))
}

contains() { grep -a -q -F -- "$2" "$1"; }
