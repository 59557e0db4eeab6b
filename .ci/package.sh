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
stripped_exe() {  # a PE file that objdump can read, with code and no debug sections
  local headers
  headers=$(x86_64-w64-mingw32-objdump -h "$1" 2>/dev/null) || return 1
  grep -q -E '^ +[0-9]+ \.text ' <<<"$headers" && ! grep -q -F .debug_ <<<"$headers"
}

install_packages cmake g++ make dpkg-dev lintian man-db mandoc groff faketime unzip file \
  g++-mingw-w64-x86-64 wine wine64 ninja-build systemd vim bash-completion bsdutils dash || exit 1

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
check ".deb: no invented Homepage" test -z "$(dpkg-deb -f "$DEB" Homepage)"
check ".deb: no example.org maintainer" sh -c "! dpkg-deb -f '$DEB' Maintainer | grep -q example"

step "lintian"
lintian --pedantic --info --display-experimental "$DEB" 2>&1 | grep -v '^running with root' | tee "$WORK/lintian.txt"
lintian_status=${PIPESTATUS[0]}
# A lintian that could not read the package prints no tag at all.
check "lintian: exit status 0" test "$lintian_status" -eq 0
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

# The login script, through the ~/.profile line the README gives, in login
# shells on a pseudo terminal as at a console or over ssh.
check "login script: installed where ~/.profile may rely on it" \
  test -f /usr/share/wochlauf/wochlauf-anmeldung.sh -a ! -e "$examples/wochlauf-anmeldung.sh"
profile_line=$(grep -m 1 -o 'if \[ -r /usr/share/wochlauf/wochlauf-anmeldung.sh \].*; fi' README.md)
check "login script: the README gives the ~/.profile line" test -n "$profile_line"
lhome=$WORK/login-home
mkdir -p "$lhome/wochlauf"
printf '%s\n' "$profile_line" 'echo "Anmeldung geht weiter"' >"$lhome/.profile"
printf 'MoDiMiDoFrSaSo 1 echo Anmeldelauf\r\n' >"$lhome/wochlauf/WOCHLAUF.PRG"
login() {  # login SHELL DATE NAME [ENV...]: status, output in $WORK/login-NAME.txt
  local shell=$1 when=$2 name=$3
  shift 3
  (cd "$lhome" && env HOME="$lhome" TZ=UTC0 "$@" LD_PRELOAD="$libfaketime" FAKETIME="@$when" \
    script -qec "$shell -lic 'echo \"angemeldet in \$PWD\"'" /dev/null </dev/null >"$WORK/login-$name.txt" 2>&1)
}
starts() { LC_ALL=C grep -a -c ' START ' "$lhome/wochlauf/WOCHLAUF.LOG" 2>/dev/null; }
login_went_on() {  # NAME: the rest of ~/.profile and the login's own command ran, no shell error
  contains "$WORK/login-$1.txt" "Anmeldung geht weiter" && contains "$WORK/login-$1.txt" "angemeldet in $lhome" &&
    ! grep -a -q -i -e 'not found' -e 'No such file' -e "can't open" -e 'error' "$WORK/login-$1.txt"
}
for shell in dash bash; do
  rm -f "$lhome/wochlauf/WOCHLAUF.LOG"
  login $shell '2024-03-04 08:00:00' $shell-first
  check "login $shell -l, first of the day: status 0" test $? -eq 0
  check "login $shell -l, first of the day: the rest of the login runs" login_went_on $shell-first
  check "login $shell -l, first of the day: runs the schedule" test "$(starts)" = 1
  check "login $shell -l, first of the day: ... which ends normally" contains "$lhome/wochlauf/WOCHLAUF.LOG" " ENDE"
  login $shell '2024-03-04 12:00:00' $shell-second
  check "login $shell -l, second of the day: status 0" test $? -eq 0
  check "login $shell -l, second of the day: the rest of the login runs" login_went_on $shell-second
  check "login $shell -l, second of the day: skips the run" test "$(starts)" = 1
  check "login $shell -l, second of the day: ... silently" lacks "$WORK/login-$shell-second.txt" "WOCHLAUF"
  login $shell '2024-03-04 13:00:00' $shell-forced WOCHLAUF_ERZWINGEN=1
  check "login $shell -l, WOCHLAUF_ERZWINGEN=1: runs again" test "$(starts)" = 2
  login $shell '2024-03-05 08:00:00' $shell-next-day
  check "login $shell -l, next day: runs again" test "$(starts)" = 3
  (cd "$lhome" && HOME=$lhome TZ=UTC0 on_date '2024-03-06 08:00:00' $shell -lc 'echo "angemeldet in $PWD"' \
    </dev/null >"$WORK/login-$shell-batch.txt" 2>&1)
  check "login $shell -l without a terminal (su -c, cron, scp): status 0" test $? -eq 0
  check "login $shell -l without a terminal: no run" test "$(starts)" = 3
done
mv "$lhome/wochlauf/WOCHLAUF.PRG" "$WORK/login-plan.PRG"
for shell in dash bash; do
  login $shell '2024-03-07 08:00:00' $shell-no-plan
  check "login $shell -l without a plan: status 0" test $? -eq 0
  check "login $shell -l without a plan: the rest of the login runs" \
    sh -c "grep -a -q 'Anmeldung geht weiter' '$WORK/login-$shell-no-plan.txt' && grep -a -q 'angemeldet in' '$WORK/login-$shell-no-plan.txt'"
  check "login $shell -l without a plan: says so" contains "$WORK/login-$shell-no-plan.txt" "kein Wochenplan"
done
mv "$WORK/login-plan.PRG" "$lhome/wochlauf/WOCHLAUF.PRG"

# Help where people look: completion and the editor.
check "bash completion: loads for wochlauf-pruefen" \
  bash --norc -ic '. /usr/share/bash-completion/bash_completion; _completion_loader wochlauf-pruefen; complete -p wochlauf-pruefen' \
  </dev/null >/dev/null 2>&1
check "bash completion: loads for wochlauf" \
  bash --norc -ic '. /usr/share/bash-completion/bash_completion; _completion_loader wochlauf; complete -p wochlauf' \
  </dev/null >/dev/null 2>&1
completed=$(cd "$lhome/wochlauf" && bash --norc -ic '. /usr/share/bash-completion/bash_completion
  _completion_loader wochlauf-pruefen
  COMP_WORDS=(wochlauf-pruefen --tag = S); COMP_CWORD=3; _wochlauf_pruefen; echo "${COMPREPLY[*]}"
  COMP_WORDS=(wochlauf-pruefen ""); COMP_CWORD=1; _wochlauf_pruefen; echo "${COMPREPLY[*]}"' </dev/null 2>/dev/null)
check "bash completion: --tag=S offers Sa and So, a file the schedule" \
  test "$completed" = $'Sa So\nWOCHLAUF.PRG'
(cd "$lhome/wochlauf" && HOME=$lhome vim -es --cmd 'filetype on' -c 'set ft? ff?' -c 'qa!' WOCHLAUF.PRG \
  </dev/null >"$WORK/vim.txt" 2>&1)
check "vim: detects the filetype of WOCHLAUF.PRG" contains "$WORK/vim.txt" "filetype=wochlauf"
check "vim: ... and writes it with CR LF" contains "$WORK/vim.txt" "fileformat=dos"
check "vim: the syntax file is installed" test -f /usr/share/vim/vimfiles/syntax/wochlauf.vim

# The systemd user unit: what it starts, where, run as systemd would.
unit=$examples/wochlauf.service
mkdir -p "$home/wochlauf"
cp "$examples/WOCHLAUF.PRG" "$examples/gruss.bat" "$home/wochlauf/"
check "systemd units: systemd-analyze verify --user" \
  sh -c "mkdir -p '$WORK/runtime' && cd '$WORK' && cp '$unit' '$examples/wochlauf.timer' . &&
         HOME='$home' XDG_RUNTIME_DIR='$WORK/runtime' systemd-analyze verify --user ./wochlauf.service ./wochlauf.timer"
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
for shell in dash bash; do
  login $shell '2024-03-08 08:00:00' $shell-removed
  check "login $shell -l after dpkg -r: status 0" test $? -eq 0
  check "login $shell -l after dpkg -r: the rest of the login runs, no error" login_went_on $shell-removed
  check "login $shell -l after dpkg -r: nothing of wochlauf" \
    sh -c "! grep -a -q -e WOCHLAUF -e wochlauf-anmeldung '$WORK/login-$shell-removed.txt'"
done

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
folder=$unpacked/wochlauf
check "zip: everything in one folder \"wochlauf\"" test "$(ls -A "$unpacked")" = wochlauf
check "zip: wochlauf.exe" test -f "$folder/wochlauf.exe"
if [[ -f $ZIP_BUILD/wochlauf-pruefen.exe ]]; then
  check "zip: wochlauf-pruefen.exe" test -f "$folder/wochlauf-pruefen.exe"
fi
bom_first() { [[ $(head -c 3 "$1" | od -An -tx1 | tr -d ' \n') == efbbbf ]]; }
windows_text() { [[ -f $1 ]] && crlf_only "$1" && bom_first "$1"; }
check "zip: README.txt with CR LF" crlf_only "$folder/README.txt"
check "zip: README.txt marked as UTF-8 for Notepad" bom_first "$folder/README.txt"
check "zip: README.txt is the Windows one" contains "$folder/README.txt" "WOCHLAUF 1.05 für Windows"
for text in 'start ""' 'Codepage 850' 'wochlauf-pruefen.exe' 'shell:startup' '%USERPROFILE%\wochlauf' \
  'handbuch\wochlauf.txt' 'handbuch\WOCHLAUF.PRG.txt'; do
  check "zip: README.txt tells of $text" contains "$folder/README.txt" "$text"
done
for text in 'man ' 'apt' 'Debian' 'cmake' '/usr/'; do
  check "zip: README.txt has no \"$text\"" lacks "$folder/README.txt" "$text"
done
for page in wochlauf wochlauf-pruefen WOCHLAUF.PRG WOCHLAUF.LOG; do
  text=$folder/handbuch/$page.txt
  check "zip: handbuch\\$page.txt, CR LF, marked as UTF-8" windows_text "$text"
  check "zip: handbuch\\$page.txt is the rendered page, plain text" \
    sh -c "grep -a -q BEZEICHNUNG '$text' && ! LC_ALL=C grep -a -q -P '[\\x08\\x1b]' '$text'"
done
check "zip: the example schedule with CR LF" crlf_only "$folder/beispiel/WOCHLAUF.PRG"
for bat in "$folder"/beispiel/*.bat; do
  check "zip: $(basename "$bat") with CR LF" crlf_only "$bat"
done
check "zip: no run log, no scratch listing" \
  test -z "$(cd "$folder" && find . -iname 'WOCHLAUF.LOG' -o -iname 'wochlauf.dum')"
check "zip: stripped" stripped_exe "$folder/wochlauf.exe"

step "The zip's example under wine"
timeout 300 wineboot -i >/dev/null 2>&1 </dev/null || { echo "wineboot failed"; exit 1; }
# Unpacked as README.txt says: into the user's folder.
profile=$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null </dev/null | tr -d '\r')
profile=$(winepath -u "$profile" 2>/dev/null)
check "wine: the user's folder is known" test -d "$profile"
unzip -q -o "$ZIP" -d "$profile" || exit 1
folder=$profile/wochlauf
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
# The startup batch with its own defaults, after the user copied the example
# beside wochlauf.exe as README.txt says.
cp "$folder/beispiel/WOCHLAUF.PRG" "$folder/beispiel/gruss.bat" "$folder/"
(cd "$WORK" && unset WOCHLAUF_PLAN WOCHLAUF_EXE &&
  timeout 120 wine cmd /c "Z:${folder//\//\\}\\beispiel\\wochlauf-autostart.bat" </dev/null \
  >"$WORK/win-autostart.txt" 2>&1)
check "wine startup folder batch: its defaults run the schedule in %USERPROFILE%\\wochlauf" \
  contains "$folder/WOCHLAUF.LOG" " ENDE"
check "wine startup folder batch: no \"Can't recognize\"" lacks "$WORK/win-autostart.txt" "Can't recognize"

echo
checks_summary packages
