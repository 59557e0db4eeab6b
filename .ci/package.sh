#!/usr/bin/env bash
# The packages as a user gets them: the man pages linted and rendered, the
# .deb built, checked by lintian, installed, used and removed again, and the
# Windows zip built and its example run under wine. Runs as root (dpkg -i),
# without standard input. Exits non-zero when anything fails.
set -uo pipefail

cd "$(dirname "$0")/.."
. .ci/lib.sh
SOURCE_DIR=$PWD
DEB_BUILD=$SOURCE_DIR/build-deb
ZIP_BUILD=$SOURCE_DIR/build-zip

lacks() { ! grep -a -q -F -- "$2" "$1"; }
crlf_only() {  # every line of the file ends in CR LF
  [[ -s $1 ]] && ! LC_ALL=C grep -q -v $'\r$' "$1"
}

install_packages cmake g++ make dpkg-dev lintian man-db mandoc groff faketime unzip file \
  g++-mingw-w64-x86-64 wine wine64 ninja-build || exit 1

WORK=$(mktemp -d "${TMPDIR:-/tmp}/wochlauf-package.XXXXXX")
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
WINEPREFIX=$WORK/wine
export WINEPREFIX
installed=0
cleanup() {
  ((installed)) && dpkg -r wochlauf >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

# --- Man pages -------------------------------------------------------------------
step "Man pages: lint and render"
for page in man/*.[15]; do
  check "$page: mandoc -T lint" test -z "$(mandoc -T lint -W warning "$page" 2>&1)"
  check "$page: groff -ww" test -z "$(groff -t -ww -z -man "$page" 2>&1)"
  check "$page: man -l renders" \
    test -n "$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>"$WORK/man.err")" -a ! -s "$WORK/man.err"
done

# --- .deb -------------------------------------------------------------------------
step "Building the .deb"
rm -rf "$DEB_BUILD"
# Debian's own hardening flags, as a package built by dpkg-buildpackage gets.
# Warnings are errors here: GCC's -O3 inlining in this build warns where the
# test build does not, and a package must not be built past a warning.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S "$SOURCE_DIR" -B "$DEB_BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DWOCHLAUF_BUILD_TESTS=OFF -DWOCHLAUF_WERROR=ON >/dev/null || exit 1
cmake --build "$DEB_BUILD" -j 6 >/dev/null || exit 1
(cd "$DEB_BUILD" && cpack -G DEB >/dev/null) || exit 1
DEB=$(ls "$DEB_BUILD"/wochlauf_*.deb)
dpkg-deb -I "$DEB"
dpkg-deb -c "$DEB"

step "lintian"
lintian --pedantic --info --display-experimental "$DEB" 2>&1 | grep -v '^running with root' | tee "$WORK/lintian.txt"
check "lintian: no error" lacks "$WORK/lintian.txt" "E: "
check "lintian: no warning (kept ones are overridden with a reason)" lacks "$WORK/lintian.txt" "W: "

step "Installing the .deb"
if dpkg -s wochlauf >/dev/null 2>&1; then
  echo "wochlauf is installed already: not touching it"
  exit 1
fi
dpkg -i "$DEB" || exit 1
installed=1
check "installed: the program is stripped" sh -c 'file -L /usr/bin/wochlauf | grep -q ", stripped"'
if [[ -x /usr/bin/wochlauf-pruefen ]]; then
  check "installed: wochlauf-pruefen is stripped" sh -c 'file -L /usr/bin/wochlauf-pruefen | grep -q ", stripped"'
  check "installed: wochlauf-pruefen has its man page" test -n "$(man -w wochlauf-pruefen 2>/dev/null)"
fi

home=$WORK/home
mkdir -p "$home"
(cd "$home" && wochlauf --help >"$WORK/help.txt" 2>&1)
check "--help: exit status 0" test $? -eq 0
check "--help: the usage text" contains "$WORK/help.txt" "Aufruf: wochlauf [/p]"
check "--help: names the installed README" contains "$WORK/help.txt" "Anleitung: /usr/share/doc/wochlauf/README.md"
check "--help: starts nothing, creates nothing" test -z "$(ls -A "$home")"
(cd "$home" && wochlauf --version >"$WORK/version.txt" 2>&1)
check "--version: exit status 0" test $? -eq 0
check "--version: the version line" contains "$WORK/version.txt" "wochlauf 1.05"

check "man -w wochlauf" test "$(man -w wochlauf 2>/dev/null)" = /usr/share/man/man1/wochlauf.1.gz
check "man -w 5 WOCHLAUF.PRG" test "$(man -w 5 WOCHLAUF.PRG 2>/dev/null)" = /usr/share/man/man5/WOCHLAUF.PRG.5.gz
check "man -w 5 WOCHLAUF.LOG" test "$(man -w 5 WOCHLAUF.LOG 2>/dev/null)" = /usr/share/man/man5/WOCHLAUF.LOG.5.gz
check "man wochlauf renders" sh -c 'MANWIDTH=80 man wochlauf 2>/dev/null | grep -q "Programme nach Wochentag starten"'

# The date of a run, set through libfaketime itself: the faketime wrapper
# names a semaphore after its own pid, and one left by an earlier killed
# process with the same pid makes it refuse to start.
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$libfaketime" ] || { echo "libfaketime.so.1 is missing"; exit 1; }
on_date() {  # on_date "yyyy-mm-dd hh:mm:ss" COMMAND...
  local when=$1
  shift
  LD_PRELOAD=$libfaketime FAKETIME="@$when" "$@"
}

# A real run of the installed example on a Monday, with its input ended as in
# a login script without a terminal.
examples=/usr/share/doc/wochlauf/examples
plan=$WORK/plan
mkdir -p "$plan"
cp "$examples/WOCHLAUF.PRG" "$examples/gruss.bat" "$plan/"
(cd "$plan" && TZ=UTC0 on_date '2024-03-04 10:00:00' wochlauf </dev/null >"$WORK/run.txt" 2>&1)
check "example run: exit status 0" test $? -eq 0
check "example run: banner line 3 names the installed README" \
  contains "$WORK/run.txt" "Siehe auch /usr/share/doc/wochlauf/README.md"
check "example run: the README is there" test -f /usr/share/doc/wochlauf/README.md
check "example run: Monday" contains "$WORK/run.txt" "Es ist heute Mo, der 04.03.2024."
check "example run: the commands ran" contains "$WORK/run.txt" "Einen guten Arbeitstag!"
check "example run: the batch file ran" contains "$WORK/run.txt" "Gruss aus der Batchdatei"
check "example run: no command failed" \
  sh -c "! grep -a -q -i -e 'nicht gefunden' -e 'not found' -e 'nicht vorhanden' '$WORK/run.txt'"
check "example run: the log block ended normally" contains "$plan/WOCHLAUF.LOG" " ENDE"
check "example run: no scratch listing left" test ! -e "$plan/wochlauf.dum"

# The login script example, sourced as ~/.profile would.
mkdir -p "$home/wochlauf"
cp "$examples/WOCHLAUF.PRG" "$examples/gruss.bat" "$home/wochlauf/"
(cd "$home" && HOME=$home TZ=UTC0 on_date '2024-03-04 10:00:00' \
  sh -c ". $examples/wochlauf-anmeldung.sh && pwd" </dev/null >"$WORK/login.txt" 2>&1)
check "login script: runs the schedule in ~/wochlauf" contains "$home/wochlauf/WOCHLAUF.LOG" " ENDE"
check "login script: leaves the login's directory as it was" test "$(tail -n 1 "$WORK/login.txt")" = "$home"

# The systemd user unit: what it starts, where, run as systemd would.
unit=$examples/wochlauf.service
if command -v systemd-analyze >/dev/null; then
  check "systemd unit: systemd-analyze verify" \
    sh -c "mkdir -p '$WORK/runtime' && cd '$WORK' && cp '$unit' '$examples/wochlauf.timer' . &&
           HOME='$home' XDG_RUNTIME_DIR='$WORK/runtime' systemd-analyze verify --user ./wochlauf.service ./wochlauf.timer"
fi
rm -f "$home/wochlauf/WOCHLAUF.LOG"
directory=$(sed -n 's/^WorkingDirectory=//p' "$unit" | sed "s|%h|$home|")
command=$(sed -n 's/^ExecStart=//p' "$unit")
(cd "$directory" && TZ=UTC0 on_date '2024-03-04 10:00:00' $command </dev/null >/dev/null 2>&1)
check "systemd unit: its command runs the schedule in its directory" \
  contains "$home/wochlauf/WOCHLAUF.LOG" " ENDE"

step "Removing the .deb"
dpkg -r wochlauf >/dev/null || exit 1
installed=0
leftover=()
while read -r path; do
  path=${path#.}
  [[ -z $path || -d $path ]] && continue
  [[ -e $path ]] && leftover+=("$path")
done < <(dpkg-deb -c "$DEB" | awk '{print $6}')
check "dpkg -r leaves none of the package's files behind" test "${#leftover[@]}" -eq 0
check "dpkg -r leaves no doc directory behind" test ! -e /usr/share/doc/wochlauf
check "dpkg -r: the package is gone" sh -c '! dpkg -s wochlauf >/dev/null 2>&1'

# --- Windows zip --------------------------------------------------------------------
step "Building the Windows zip (default build type)"
rm -rf "$ZIP_BUILD"
cmake -S "$SOURCE_DIR" -B "$ZIP_BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/mingw-w64-x86_64.cmake" \
  -DWOCHLAUF_BUILD_TESTS=OFF >/dev/null || exit 1
check "zip: the build type is Release" \
  grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$ZIP_BUILD/CMakeCache.txt"
cmake --build "$ZIP_BUILD" -j 6 >/dev/null || exit 1
(cd "$ZIP_BUILD" && cpack -G ZIP >/dev/null) || exit 1
ZIP=$(ls "$ZIP_BUILD"/wochlauf-*-win64.zip)
unzip -l "$ZIP"
unpacked=$WORK/zip
mkdir -p "$unpacked"
unzip -q "$ZIP" -d "$unpacked" || exit 1
folder=$(ls -d "$unpacked"/wochlauf-*)
check "zip: wochlauf.exe" test -f "$folder/wochlauf.exe"
if [[ -f $ZIP_BUILD/wochlauf-pruefen.exe ]]; then
  check "zip: wochlauf-pruefen.exe" test -f "$folder/wochlauf-pruefen.exe"
fi
check "zip: README.txt with CR LF" crlf_only "$folder/README.txt"
check "zip: the example schedule with CR LF" crlf_only "$folder/beispiel/WOCHLAUF.PRG"
for bat in "$folder"/beispiel/*.bat; do
  check "zip: $(basename "$bat") with CR LF" crlf_only "$bat"
done
check "zip: no run log, no scratch listing" \
  test -z "$(cd "$folder" && find . -iname 'WOCHLAUF.LOG' -o -iname 'wochlauf.dum')"
check "zip: stripped" sh -c "! x86_64-w64-mingw32-objdump -h '$folder/wochlauf.exe' | grep -q debug_info"

step "The zip's example under wine"
timeout 300 wineboot -i >/dev/null 2>&1 </dev/null || { echo "wineboot failed"; exit 1; }
(cd "$folder/beispiel" && timeout 120 wine ../wochlauf.exe </dev/null >"$WORK/win-run.txt" 2>&1)
check "wine example: exit status 0" test $? -eq 0
check "wine example: banner line 3 names the README beside the exe" \
  contains "$WORK/win-run.txt" "Siehe auch README.txt im Ordner von wochlauf.exe"
check "wine example: the batch file ran" contains "$WORK/win-run.txt" "Gruss aus der Batchdatei"
check "wine example: the directory-mode entry ran in its own directory" \
  grep -a -q -i 'C:\\windows\\system32' "$WORK/win-run.txt"
check "wine example: no \"Can't recognize\"" lacks "$WORK/win-run.txt" "Can't recognize"
check "wine example: no \"Path not found\"" lacks "$WORK/win-run.txt" "Path not found"
check "wine example: the log block ended normally" contains "$folder/beispiel/WOCHLAUF.LOG" " ENDE"
rm -f "$folder/beispiel/WOCHLAUF.LOG"
(cd "$WORK" && WOCHLAUF_PLAN="Z:${folder//\//\\}\\beispiel" WOCHLAUF_EXE="Z:${folder//\//\\}\\wochlauf.exe" \
  timeout 120 wine cmd /c "Z:${folder//\//\\}\\beispiel\\wochlauf-autostart.bat" </dev/null \
  >"$WORK/win-autostart.txt" 2>&1)
check "wine startup folder batch: runs the schedule in its folder" \
  contains "$folder/beispiel/WOCHLAUF.LOG" " ENDE"
check "wine startup folder batch: no \"Can't recognize\"" lacks "$WORK/win-autostart.txt" "Can't recognize"

echo
checks_summary packages
