#!/usr/bin/env bash
# The Windows build: cross-compiled with mingw-w64, its tests and a few whole
# runs of wochlauf.exe under wine, headless. Exits non-zero when anything fails.
set -uo pipefail

cd "$(dirname "$0")/.."
. .ci/lib.sh
SOURCE_DIR=$PWD
BUILD_DIR=$SOURCE_DIR/build-mingw

# --- Tools -------------------------------------------------------------------
install_packages g++-mingw-w64-x86-64 wine wine64 googletest cmake ninja-build tmux \
  libcli11-dev nlohmann-json3-dev || exit 1

# --- Wine, headless ------------------------------------------------------------
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
# Wine takes its code pages from the locale; the console checks read UTF-8.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/wochlauf-wine.XXXXXX")
export WINEPREFIX
WORK=$(mktemp -d "${TMPDIR:-/tmp}/wochlauf-e2e.XXXXXX")
TMUX_SOCKET=wochlauf-ci-$$
cleanup() {
  tmux -L "$TMUX_SOCKET" kill-server >/dev/null 2>&1
  wineserver -k >/dev/null 2>&1
  rm -rf "$WINEPREFIX" "$WORK"
}
trap cleanup EXIT
step "Preparing a wine prefix"
timeout 300 wineboot -i >/dev/null 2>&1 </dev/null || { echo "wineboot failed"; exit 1; }
# One wine server for the whole script: a program started just as the last
# one's server shuts down would otherwise race it.
wineserver -p

# --- Build and unit tests ------------------------------------------------------
step "Cross-building into build-mingw"
cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$SOURCE_DIR/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWOCHLAUF_WERROR=ON || exit 1
cmake --build "$BUILD_DIR" -j "$(nproc)" || exit 1

EXE=$BUILD_DIR/wochlauf.exe
CHECKER=$BUILD_DIR/wochlauf-pruefen.exe
for binary in "$EXE" "$CHECKER"; do
  if x86_64-w64-mingw32-objdump -p "$binary" | grep -i 'DLL Name' | grep -iv -E 'kernel32|msvcrt|user32|advapi32'; then
    echo "$(basename "$binary") needs a DLL that a bare Windows does not have"
    exit 1
  fi
done

step "Unit tests under wine"
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900 </dev/null || exit 1
# The count that gtest_counted.cmake checked, for the log of this run.
unit_count=$(grep -a -o -E '[0-9]+ tests passed' "$BUILD_DIR/Testing/Temporary/LastTest.log" | tail -n 1)
[[ -n $unit_count ]] || { echo "unit tests under wine: no count in ctest's log"; exit 1; }
echo "unit tests under wine: $unit_count"

# --- Whole runs of wochlauf.exe under wine -------------------------------------
step "Whole runs of wochlauf.exe under wine"
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
# A directory as the run log shows it: quoted when it has a blank.
logged() { if [[ $1 == *" "* ]]; then printf '"%s"' "$1"; else printf '%s' "$1"; fi; }
# Runs the tool in directory $1 with stdin from /dev/null unless given.
run() {
  local dir=$1
  shift
  LAST_RUN_DIR=$dir
  (cd "$dir" && timeout 120 wine "$EXE" "$@" >out.txt 2>err.txt)
}

# A program of our own that writes down where it was started.
cat >"$WORK/pwd.c" <<'EOF'
#include <windows.h>
#include <stdio.h>
int main(void) {
  char here[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(MAX_PATH, here);
  FILE* out = fopen("cwd.txt", "wb");
  if (out == NULL || length == 0) return 1;
  fwrite(here, 1, length, out);
  return fclose(out) != 0;
}
EOF
x86_64-w64-mingw32-gcc-posix -static -o "$WORK/pwd.exe" "$WORK/pwd.c" || exit 1

# 1. No schedule file.
empty=$WORK/empty
mkdir -p "$empty"
run "$empty" </dev/null
status=$?
check "missing schedule: exit status 0" test "$status" -eq 0
check "missing schedule: the message" contains "$empty/out.txt" "Datei WOCHLAUF.PRG existiert nicht."
check "missing schedule: the start directory in drive form" \
  contains "$empty/out.txt" "Verzeichnis: $(winpath "$empty")"
check "missing schedule: no file left behind" \
  test -z "$(ls -A "$empty" | grep -v -x -e out.txt -e err.txt)"

# 2. A run with a simple command, a batch file and a directory-mode entry, then
#    a simple command that must run where the directory-mode entry went.
start=$WORK/start
tools="$WORK/tool dir"
mkdir -p "$start" "$tools"
cp "$WORK/pwd.exe" "$tools/pwd.exe"
printf '@echo batch %%1>batch.txt\r\n' >"$start/job.bat"
{
  printf '; every day of the week, one second each\r\n'
  printf 'MoDiMiDoFrSaSo 1 echo simple>simple.txt\r\n'
  printf 'MoDiMiDoFrSaSo 1 job.bat eins\r\n'
  printf 'MoDiMiDoFrSaSo 1 +"%s\\pwd.exe"\r\n' "$(winpath "$tools")"
  printf 'MoDiMiDoFrSaSo 1 echo after>after.txt\r\n'
} >"$start/WOCHLAUF.PRG"
run "$start" </dev/null
status=$?
check "run: exit status 0" test "$status" -eq 0
check "run: the simple command ran in the start directory" \
  contains "$start/simple.txt" "simple"
check "run: the batch file was called with its parameter" contains "$start/batch.txt" "batch eins"
check "run: the directory-mode program ran in its own directory" \
  test "$(cat "$tools/cwd.txt" 2>/dev/null)" = "$(winpath "$tools")"
check "run: the next entry ran in the directory-mode entry's directory" \
  test -f "$tools/after.txt"
check "run: console lines end in CR LF" contains "$start/out.txt" $'Es werden gestartet:\r'
log=$start/WOCHLAUF.LOG
check "run: the log is in the start directory only" \
  test -f "$log" -a ! -e "$tools/WOCHLAUF.LOG"
expected_log=$WORK/expected.log
{
  printf ' START 1.05\r\n'
  printf ' Z:\r\n'
  printf ' %s\r\n' "$(logged "$(winpath "$start")")"
  printf ' x\r\n'
  printf '   1 $echo simple>simple.txt$\r\n'
  printf '   2 $job.bat eins$\r\n'
  printf '   3 $"%s\\pwd.exe"$\r\n' "$(winpath "$tools")"
  printf ' Z:\r\n'
  printf ' %s\r\n' "$(logged "$(winpath "$tools")")"
  printf ' pwd.exe\r\n'
  printf ' "%s\\pwd.exe"\r\n' "$(winpath "$tools")"
  printf ' \r\n'
  printf '   4 $echo after>after.txt$\r\n'
  printf ' ENDE\r\n'
} >"$expected_log"
# Time stamps and the day line depend on the clock: compare what follows them.
actual_log=$WORK/actual.log
sed -E 's/^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}//; s/^ (Mo|Di|Mi|Do|Fr|Sa|So) [0-9]{4}-[0-9]{2}-[0-9]{2}\r$/ x\r/' \
  "$log" | head -n 14 >"$actual_log"
check "run: the log block, line by line" cmp -s "$expected_log" "$actual_log"
check "run: the log block ends with an empty line" \
  test "$(tail -c 2 "$log" | od -An -c | tr -d ' ')" = '\r\n' -a "$(wc -l <"$log")" -eq 15
check "run: the scratch listing file is gone" test ! -e "$start/wochlauf.dum"
if ! cmp -s "$expected_log" "$actual_log"; then diff "$expected_log" "$actual_log"; fi

# 3. Confirmation mode with a keyboard (a pipe) that has ended: the prompt
#    ends the run instead of waiting for ever, and nothing is started.
confirm=$WORK/confirm
mkdir -p "$confirm"
printf 'MoDiMiDoFrSaSo 1 echo eins>eins.txt\r\n' >"$confirm/WOCHLAUF.PRG"
printf 'p' | run "$confirm" /p
status=$?
check "confirmation: exit status 0" test "$status" -eq 0
check "confirmation: the prompt with code page 437's u umlaut" \
  contains "$confirm/out.txt" $'Obiges Programm starten (p), \x81bergehen (u)'
check "confirmation: an ended keyboard starts nothing" test ! -e "$confirm/eins.txt"
check "confirmation: the log has the header only" test "$(wc -l <"$confirm/WOCHLAUF.LOG")" -eq 4

# 4. An unknown switch, as typed.
run "$confirm" /X </dev/null
check "switch: an unknown one is named in lower case" \
  contains "$confirm/out.txt" "Die Uebergabe /x ist nicht bekannt."

# 4a. Help runs nothing, in a directory with a schedule for today and a log.
helping=$WORK/helping
mkdir -p "$helping"
printf 'MoDiMiDoFrSaSo 1 echo gestartet>gestartet.txt\r\n' >"$helping/WOCHLAUF.PRG"
printf 'alt\r\n' >"$helping/WOCHLAUF.LOG"
run "$helping" '/?' </dev/null
status=$?
check "help: exit status 0" test "$status" -eq 0
check "help: the usage text" contains "$helping/out.txt" "Aufruf: wochlauf [/p]"
check "help: names the README beside the .exe" contains "$helping/out.txt" "Anleitung: README.txt im Ordner von wochlauf.exe"
check "help: no banner, no run" test -z "$(grep -a -F 'Siehe auch' "$helping/out.txt")"
check "help: nothing started, created or written" \
  test "$(ls -A "$helping" | grep -v -x -e out.txt -e err.txt | tr '\n' ' ')" = "WOCHLAUF.LOG WOCHLAUF.PRG " \
  -a "$(cat "$helping/WOCHLAUF.LOG")" = $'alt\r'
run "$helping" --version </dev/null
check "version: the version line" contains "$helping/out.txt" "wochlauf 1.05"
run "$helping" -p </dev/null
check "-p: asks before the entry" contains "$helping/out.txt" "Obiges Programm starten (p)"
check "-p: an ended keyboard starts nothing" test ! -e "$helping/gestartet.txt"

# 4b. Names that are no file: a directory as the schedule is refused before
#     the run log is touched.
nofile=$WORK/nofile
mkdir -p "$nofile/WOCHLAUF.PRG"
run "$nofile" </dev/null
status=$?
check "directory as the schedule: exit status 1" test "$status" -eq 1
check "directory as the schedule: the message says why and what became of the run" \
  contains "$nofile/err.txt" \
  "Die Datei WOCHLAUF.PRG kann nicht gelesen werden: Das ist ein Verzeichnis; es wurde nichts gestartet."
check "directory as the schedule: no run log" test ! -e "$nofile/WOCHLAUF.LOG"

# 4b'. A schedule anybody may write (wine gives the mode's "others" bits to
#      Everyone in the file's access list) starts nothing and touches no file.
open_plan=$WORK/open-plan
mkdir -p "$open_plan"
printf 'MoDiMiDoFrSaSo 0.01 echo x>x.txt\r\n' >"$open_plan/WOCHLAUF.PRG"
chmod 666 "$open_plan/WOCHLAUF.PRG"
run "$open_plan" </dev/null
status=$?
check "schedule anybody may write: exit status 1" test "$status" -eq 1
check "schedule anybody may write: the message names the entry and the remedy" \
  sh -c "grep -a -q -F 'Die Datei WOCHLAUF.PRG wird nicht ausgefuehrt: andere Benutzer koennen sie aendern' '$open_plan/err.txt' &&
         grep -a -q -F 'Abhilfe: icacls WOCHLAUF.PRG /inheritance:d' '$open_plan/err.txt'"
check "schedule anybody may write: no file but the schedule" \
  test -z "$(ls -A "$open_plan" | grep -v -x -e WOCHLAUF.PRG -e out.txt -e err.txt)"
(cd "$open_plan" && timeout 120 wine "$CHECKER" >check.txt 2>&1)
status=$?
check "schedule anybody may write: the checker's exit status 1" test "$status" -eq 1
check "schedule anybody may write: the checker says so as an error" \
  contains "$open_plan/check.txt" $'Fehler: Die Datei WOCHLAUF.PRG wird nicht ausgef\x81hrt: andere Benutzer k\x94nnen sie \x84ndern'

# 4c. Runs started together in one directory: every line of every run is in
#     the log, whole, and no run trips over another's scratch file.
together=$WORK/together
mkdir -p "$together"
# Four runs write out1..4 and err1..4: the dump of a single run's files
# would show another block's.
LAST_RUN_DIR=
failed_before_together=$failed
for i in $(seq 1 10); do printf 'MoDiMiDoFrSaSo 0.01 echo %s\r\n' "$i"; done >"$together/WOCHLAUF.PRG"
printf 'alt\032Text\r\n' >"$together/WOCHLAUF.LOG"
pids=()
for i in 1 2 3 4; do
  (cd "$together" && timeout 120 wine "$EXE" </dev/null >"out$i.txt" 2>"err$i.txt") &
  pids+=($!)
done
together_failed=0
for pid in "${pids[@]}"; do wait "$pid" || together_failed=1; done
check "runs together: all end with exit status 0" test "$together_failed" -eq 0
together_stray=$(grep -a -H -v "^wine: " "$together"/err*.txt)
check "runs together: no error output but wine's own notes" test -z "$together_stray"
check "runs together: text after an end-of-file mark stays" \
  test "$(head -c 10 "$together/WOCHLAUF.LOG" | od -An -c | tr -d ' ')" = 'alt032Text\r\n'
lines_of() { grep -a -c -x -F -- "$1" <(tail -n +2 "$together/WOCHLAUF.LOG" | sed -e 's/\r$//' -e 's/^[0-9-]* [0-9:]* //'); }
check "runs together: four blocks, each with its end" test "$(lines_of 'ENDE')" -eq 4
for i in 1 5 10; do
  check "runs together: entry $i logged by every run" \
    test "$(lines_of "$(printf '%3d $echo %d$' "$i" "$i")")" -eq 4
done
# Each line whole and alone: one stamp and one of the block's texts, or empty.
together_dir=$(printf '%s' "$(logged "$(winpath "$together")")" | sed 's/[][\.*^$(){}+?|/]/\\&/g')
whole_line='^([0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} (START 1\.05|Z:|'"$together_dir"'|(Mo|Di|Mi|Do|Fr|Sa|So) [0-9]{4}-[0-9]{2}-[0-9]{2}|ENDE| {1,2}[0-9]{1,2} \$echo [0-9]{1,2}\$))?'$'\r$'
check "runs together: no line torn" \
  test "$(tail -n +2 "$together/WOCHLAUF.LOG" | grep -a -c -v -E "$whole_line")" -eq 0
check "runs together: every line of the four blocks" \
  test "$(tail -n +2 "$together/WOCHLAUF.LOG" | wc -l)" -eq $((4 * (4 + 10 + 2)))
check "runs together: the scratch listing file is gone" test ! -e "$together/wochlauf.dum"
if ((failed > failed_before_together)); then
  # What the four runs saw, so that a failure seen once explains itself.
  [[ -z $together_stray ]] || printf '%s\n' "$together_stray" | cat -v | sed 's/^/     /'
  for i in 1 2 3 4; do
    echo "     $together/out$i.txt ($(wc -c <"$together/out$i.txt") bytes) ends:"
    tail -n 6 "$together/out$i.txt" | sed 's/^/     /'
  done
  echo "     $together/WOCHLAUF.LOG ends:"
  tail -n 8 "$together/WOCHLAUF.LOG" | sed 's/^/     /'
fi

# 4d. Another process holds the log: a viewer that shares it for reading
#     only, or one that holds the lock of its lines. The run tells the wait
#     after a second, gives up after WOCHLAUF_LOCK_WAIT seconds with the
#     reason, and goes on once the holder lets go.
cat >"$WORK/hold.c" <<'EOF'
#include <windows.h>
/* hold MODE: holds WOCHLAUF.LOG ("share": open, shared for reading only;
   "lock": the lock of the log's lines; "keep": nothing), writes
   gehalten.txt, and lets go once frei.txt exists (at most two minutes). */
int main(int argc, char** argv) {
  int lock = argc > 1 && lstrcmpA(argv[1], "lock") == 0;
  int keep = argc > 1 && lstrcmpA(argv[1], "keep") == 0;
  HANDLE file = keep ? INVALID_HANDLE_VALUE : CreateFileA("WOCHLAUF.LOG", GENERIC_READ | (lock ? GENERIC_WRITE : 0),
                            lock ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  OVERLAPPED at;
  int i;
  if (file == INVALID_HANDLE_VALUE && !keep) return 1;
  ZeroMemory(&at, sizeof at);
  at.OffsetHigh = 0x7fffffff;
  if (lock && !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) return 2;
  CloseHandle(CreateFileA("gehalten.txt", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  for (i = 0; i < 2400 && GetFileAttributesA("frei.txt") == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  if (!keep) CloseHandle(file);
  return 0;
}
EOF
x86_64-w64-mingw32-gcc-posix -static -o "$WORK/hold.exe" "$WORK/hold.c" || exit 1
until_file() {  # until_file PATH: until it exists, at most a minute
  local tries
  for ((tries = 0; tries < 600; tries++)); do [[ -e $1 ]] && return 0; sleep 0.1; done
  return 1
}
# A wine program that lives through the whole section: the next holder
# would otherwise start just as the wine server, left without clients, shuts
# down, and lose its connection ("recvmsg: Connection reset by peer").
keeper=$WORK/keeper
mkdir -p "$keeper"
(cd "$keeper" && exec wine "$WORK/hold.exe" keep >/dev/null 2>&1) &
keeping=$!
until_file "$keeper/gehalten.txt"
held=$WORK/held
in_use='Die Datei wird von einem anderen Prozess benutzt; es wurde nichts gestartet.'
for mode in share lock; do
  rm -rf "$held" && mkdir -p "$held"
  printf 'MoDiMiDoFrSaSo 0.01 echo eins>eins.txt\r\n' >"$held/WOCHLAUF.PRG"
  printf 'alt\r\n' >"$held/WOCHLAUF.LOG"
  (cd "$held" && exec wine "$WORK/hold.exe" "$mode") &
  holder=$!
  check "held log ($mode): the holder has it" until_file "$held/gehalten.txt"
  LAST_RUN_DIR=$held
  (cd "$held" && WOCHLAUF_LOCK_WAIT=3 timeout 120 wine "$EXE" </dev/null >out.txt 2>err.txt)
  status=$?
  check "held log ($mode): exit status 1" test "$status" -eq 1
  check "held log ($mode): the wait is told" \
    contains "$held/err.txt" "WOCHLAUF.LOG ist gesperrt; warte bis zu 3 s ..."
  if [[ $mode == share ]]; then done_text='zum Schreiben geoeffnet'; else done_text='beschrieben'; fi
  check "held log ($mode): the reason and what became of the run" \
    contains "$held/err.txt" "Die Datei WOCHLAUF.LOG kann nicht $done_text werden: $in_use"
  check "held log ($mode): nothing started" \
    test ! -e "$held/eins.txt"
  : >"$held/frei.txt"
  wait "$holder"
  check "held log ($mode): the log as it was" test "$(cat "$held/WOCHLAUF.LOG")" = $'alt\r'
done
# The viewer lets go while the run waits: the run goes on.
rm -rf "$held" && mkdir -p "$held"
printf 'MoDiMiDoFrSaSo 0.01 echo eins>eins.txt\r\n' >"$held/WOCHLAUF.PRG"
(cd "$held" && exec wine "$WORK/hold.exe" share) &
holder=$!
until_file "$held/gehalten.txt"
(cd "$held" && exec timeout 120 wine "$EXE" </dev/null >out.txt 2>err.txt) &
waiting=$!
for ((tries = 0; tries < 600; tries++)); do
  grep -a -q -F "warte bis zu 60 s" "$held/err.txt" 2>/dev/null && break
  sleep 0.1
done
: >"$held/frei.txt"
wait "$waiting"
status=$?
wait "$holder"
check "held log let go: exit status 0" test "$status" -eq 0
check "held log let go: the wait was told" contains "$held/err.txt" "WOCHLAUF.LOG ist gesperrt"
check "held log let go: the entry ran and the block ended" \
  test -e "$held/eins.txt" -a "$(grep -a -c ENDE "$held/WOCHLAUF.LOG")" -eq 1
: >"$keeper/frei.txt"
wait "$keeping"

# 4e. A log that ends inside a line: the new block begins on a line of its own.
torn=$WORK/torn
mkdir -p "$torn"
printf 'MoDiMiDoFrSaSo 0.01 echo eins\r\n' >"$torn/WOCHLAUF.PRG"
printf 'xxx\032KEEP' >"$torn/WOCHLAUF.LOG"
run "$torn" </dev/null
check "torn log end: the block starts after CR LF" \
  test "$(head -c 10 "$torn/WOCHLAUF.LOG" | od -An -c | tr -d ' ')" = 'xxx032KEEP\r\n' \
  -a "$(sed -n 2p "$torn/WOCHLAUF.LOG" | grep -a -c -E '^[0-9-]{10} [0-9:]{8} START 1.05'$'\r$')" -eq 1

# 5. The checker on the shipped example: checked and the week shown, exit 0,
#    nothing created beside the schedule. The example is written for a POSIX
#    machine (C:\bin): here it is a plan for another machine.
checked=$WORK/checked
mkdir -p "$checked"
cp "$SOURCE_DIR/examples/WOCHLAUF.PRG" "$checked/"
(cd "$checked" && timeout 120 wine "$CHECKER" --ohne-system >"$WORK/check.txt" 2>"$WORK/check-err.txt" </dev/null)
status=$?
check "checker: the example, exit status 0" test "$status" -eq 0
check "checker: the example's summary" contains "$WORK/check.txt" "WOCHLAUF.PRG: 11 Zeilen, 7 Eintragszeilen;"
(cd "$checked" && timeout 120 wine "$CHECKER" --ohne-system --woche >"$WORK/week.txt" 2>>"$WORK/check-err.txt" </dev/null)
status=$?
check "checker: --woche, exit status 0" test "$status" -eq 0
check "checker: the week table" contains "$WORK/week.txt" "Zeile Kommando                           Mo    Di"
check "checker: nothing created" test "$(ls -A "$checked")" = "WOCHLAUF.PRG"
(cd "$checked" && timeout 120 wine "$CHECKER" FEHLT.PRG >/dev/null 2>"$WORK/missing.txt" </dev/null)
status=$?
check "checker: an unreadable file, exit status 2" test "$status" -eq 2
check "checker: ... named on standard error" contains "$WORK/missing.txt" "FEHLT.PRG"
# The checker on this machine: a directory that is not there is found, one
# that is there is not.
machine=$WORK/machine
mkdir -p "$machine/da"
: >"$machine/da/prog.exe"
printf 'Mo 1 +%s\\prog.exe\r\nMo 1 +%s\\fehlt\\prog.exe\r\n' \
  "$(winpath "$machine/da")" "$(winpath "$machine")" >"$machine/WOCHLAUF.PRG"
(cd "$machine" && timeout 120 wine "$CHECKER" >"$WORK/machine.txt" 2>&1 </dev/null)
status=$?
check "checker: a missing directory, exit status 1" test "$status" -eq 1
check "checker: ... found as a missing directory" \
  contains "$WORK/machine.txt" "WOCHLAUF.PRG:2: Fehler: Verzeichnis"
check "checker: ... the present one is clean" \
  test -z "$(grep -F "WOCHLAUF.PRG:1:" "$WORK/machine.txt")"

# 6. A real console: wine gives a program started on a terminal a console of
#    its own, so tmux can type keys at it. Keys are sent once the screen shows
#    what they answer and the tool has emptied its keyboard buffer.
screen_file=$WORK/screen.txt
capture() { tmux -L "$TMUX_SOCKET" capture-pane -p -t "$1" >"$screen_file" 2>/dev/null; }
wait_for() {  # wait_for SESSION TEXT [SECONDS]: until the screen shows it, at most a minute
  local tries
  for ((tries = 0; tries < ${3:-60} * 5; tries++)); do
    capture "$1"
    grep -q -F -- "$2" "$screen_file" && return 0
    sleep 0.2
  done
  return 1
}
keys() { tmux -L "$TMUX_SOCKET" send-keys -t "$@"; }
# A key typed before a prompt has emptied the keyboard buffer is dropped,
# and no screen tells when that happened. A key that ends the run can come
# again harmlessly: answer SESSION KEY TEXT sends KEY until TEXT shows.
answer() {
  local tries
  for ((tries = 0; tries < 20; tries++)); do
    keys "$1" "$2"
    wait_for "$1" "$3" 3 && return 0
  done
  return 1
}
on_console() {  # on_console SESSION DIR ARGUMENTS
  tmux -u -L "$TMUX_SOCKET" new-session -d -s "$1" -x 80 -y 40 \
    "cd '$2' && wine '$EXE' $3; echo \"EXIT=\$?\"; sleep 600"
}

prompting=$WORK/prompting
mkdir -p "$prompting"
printf 'MoDiMiDoFrSaSo 1 echo eins>eins.txt\r\nMoDiMiDoFrSaSo 1 echo zwei>zwei.txt\r\n' \
  >"$prompting/WOCHLAUF.PRG"
on_console prompting "$prompting" /p
check "console: the prompt shows its u umlaut" \
  wait_for prompting "Obiges Programm starten (p), übergehen (u), WOCHLAUF abbrechen (a)"
sleep 0.5
keys prompting C-c F1 Up x M-a M-p
sleep 1
capture prompting  # the screen as the keys left it
check "console: Ctrl+C, function, cursor and Alt keys do not answer the prompt" \
  test ! -e "$prompting/eins.txt" -a -z "$(grep -F -e '*Unterbrochen*' -e 'EXIT=' "$screen_file")"
keys prompting P
check "console: P starts the entry" wait_for prompting "echo zwei>zwei.txt"
check "console: the started entry's command ran" test -f "$prompting/eins.txt"
check "console: a at the prompt ends the run quietly" answer prompting a "EXIT=0"
check "console: nothing after a" \
  test ! -e "$prompting/zwei.txt" -a "$(wc -l <"$prompting/WOCHLAUF.LOG")" -eq 5

counting=$WORK/counting
mkdir -p "$counting"
printf 'MoDiMiDoFrSaSo 30 echo drei>drei.txt\r\n' >"$counting/WOCHLAUF.PRG"
on_console counting "$counting" ""
# The first dot comes after the countdown emptied the keyboard buffer.
wait_for counting "sonstige Taste sofort weiter." >/dev/null
# Ctrl+C is a key here too: it cuts the countdown short instead of breaking.
keys counting C-c
check "console: Ctrl+C in the countdown goes on at once" wait_for counting "EXIT=0"
check "console: ... well before the 30 dots" \
  test -z "$(grep -F '..............................' "$screen_file")"
check "console: ... and is no interruption" grep -a -q ENDE "$counting/WOCHLAUF.LOG"

# With the keys redirected, Ctrl+C on the console is an interruption request.
breaking=$WORK/breaking
mkdir -p "$breaking"
printf 'MoDiMiDoFrSaSo 30 echo eins\r\nMoDiMiDoFrSaSo 1 echo nie>nie.txt\r\n' \
  >"$breaking/WOCHLAUF.PRG"
on_console breaking "$breaking" "</dev/null"
wait_for breaking "sonstige Taste sofort weiter." >/dev/null
keys breaking C-c
check "console: redirected keys, Ctrl+C interrupts" wait_for breaking "*Unterbrochen*"
check "console: ... the run ends at once" wait_for breaking "EXIT=0"
check "console: ... nothing more is started or logged" \
  test ! -e "$breaking/nie.txt" -a "$(wc -l <"$breaking/WOCHLAUF.LOG")" -eq 5

# A console switched to UTF-8 with chcp 65001: cmd.exe reads a batch file's
# bytes in that code page, and so does the tool, so the echo (the bytes as
# they are, shown by that console) and the name the program gets agree.
utf8=$WORK/utf8
mkdir -p "$utf8/start" "$utf8/Büro"
cp "$WORK/pwd.exe" "$utf8/Büro/pwd.exe"
printf 'MoDiMiDoFrSaSo 1 +%s\\B\xc3\xbcro\\pwd.exe\r\n' "$(winpath "$utf8")" >"$utf8/start/WOCHLAUF.PRG"
tmux -u -L "$TMUX_SOCKET" new-session -d -s utf8 -x 80 -y 40 \
  "cd '$utf8/start' && wine cmd /c 'chcp 65001 >nul & $(winpath "$EXE")'; echo \"EXIT=\$?\"; sleep 600"
check "chcp 65001: the echo shows the name as UTF-8" \
  wait_for utf8 "$(winpath "$utf8")\\Büro\\pwd.exe"
check "chcp 65001: the run ends" wait_for utf8 "EXIT=0"
check "chcp 65001: the program got the same name and ran in that directory" \
  test -f "$utf8/Büro/cwd.txt"

# 6. Launch faults: a failed directory change calls no program of the same
#    name elsewhere, a drive root is entered as X:\, a relative directory's
#    first two characters are no drive, quotes hold "&" in a cd path, and LF
#    line ends hand over the first line only.
every='MoDiMiDoFrSaSo 1'
nochange=$WORK/nochange
mkdir -p "$nochange"
cp "$WORK/pwd.exe" "$nochange/pwd.exe"
printf '%s +%s\\gibtsnicht\\pwd.exe\r\n' "$every" "$(winpath "$nochange")" >"$nochange/WOCHLAUF.PRG"
run "$nochange" </dev/null
status=$?
check "failed cd: exit status 0" test "$status" -eq 0
check "failed cd: the program of the same name in the start directory did not run" \
  test ! -e "$nochange/cwd.txt"
check "failed cd: the host's message" test -s "$nochange/err.txt"
check "failed cd: the five plan lines and the end stay in the log" \
  test "$(grep -a -c -F "$(winpath "$nochange")\\gibtsnicht" "$nochange/WOCHLAUF.LOG")" -eq 3 \
  -a "$(grep -a -c ENDE "$nochange/WOCHLAUF.LOG")" -eq 1

rooted=$WORK/rooted
mkdir -p "$rooted"
cp "$WORK/pwd.exe" "$WINEPREFIX/drive_c/pwd.exe"
rm -f "$WINEPREFIX/drive_c/cwd.txt"
# C:'s own directory is C:\windows when the program's entry comes.
printf '%s cd C:\\windows\r\n%s +C:\\pwd.exe\r\n' "$every" "$every" >"$rooted/WOCHLAUF.PRG"
run "$rooted" </dev/null
check "drive root: the program ran in C:\\" \
  test "$(cat "$WINEPREFIX/drive_c/cwd.txt" 2>/dev/null)" = 'C:\'
check "drive root: the log keeps the directory as C:" \
  test "$(grep -a -c -x -E '.{20}C:'$'\r' "$rooted/WOCHLAUF.LOG")" -eq 2

relative=$WORK/relative
mkdir -p "$relative/tools"
cp "$WORK/pwd.exe" "$relative/tools/pwd.exe"
printf '%s +tools\\pwd.exe\r\n' "$every" >"$relative/WOCHLAUF.PRG"
run "$relative" </dev/null
check "relative directory: the program ran in it" \
  test "$(cat "$relative/tools/cwd.txt" 2>/dev/null)" = "$(winpath "$relative/tools")"
# cmd.exe would answer "to" with a message that quotes it.
check "relative directory: \"to\" was not run as a command" \
  test -z "$(grep -a -F "'to'" "$relative/err.txt" "$relative/out.txt")"

quoted=$WORK/quoted
mkdir -p "$quoted/Tom & Jerry"
cp "$WORK/pwd.exe" "$quoted/Tom & Jerry/pwd.exe"
printf '%s cd "%s\\Tom & Jerry"\r\n%s pwd.exe\r\n' "$every" "$(winpath "$quoted")" "$every" \
  >"$quoted/WOCHLAUF.PRG"
run "$quoted" </dev/null
check "quoted & in cd: the change held for the next entry" \
  test "$(cat "$quoted/Tom & Jerry/cwd.txt" 2>/dev/null)" = "$(winpath "$quoted/Tom & Jerry")"

lf=$WORK/lf
mkdir -p "$lf"
printf '%s echo eins>eins.txt\n%s echo zwei>zwei.txt\n' "$every" "$every" >"$lf/WOCHLAUF.PRG"
run "$lf" </dev/null
check "LF line ends: the first line ran" test -f "$lf/eins.txt"
check "LF line ends: nothing after the first LF ran" test ! -e "$lf/zwei.txt"
check "LF line ends: the note on the error output" \
  contains "$lf/err.txt" "Hinweis: WOCHLAUF.PRG hat Zeilenenden nur mit LF statt CR LF."

# 7. Names the interpreter reads specially: each entry enters exactly its
#    directory and calls exactly its program. The traps are named like what
#    cmd.exe would make of the names unquoted, and must not run.
special=$WORK/special
W=$(winpath "$special")
mkdir -p "$special/start" "$special/Tom&Jerry" "$special/a^b" "$special/ab" "$special/100%" \
  "$special/k(1)" "$special/s;t"
marks() { printf '@echo %s>%s.txt\r\n' "$1" "$1"; }
marks ok >"$special/Tom&Jerry/run.bat"
marks ok >"$special/a^b/run.bat"
marks ok >"$special/100%/a&b.bat"
marks ok >"$special/k(1)/r(2).bat"
marks ok >"$special/s;t/a;b.bat"
for trap in start/run.bat start/Jerry.bat start/a.bat start/b.bat start/r.bat ab/run.bat \
  100%/a.bat 100%/b.bat "k(1)/r.bat" "s;t/a.bat" "s;t/b.bat"; do
  marks trap >"$special/$trap"
done
{
  printf '%s +"%s\\Tom&Jerry\\run.bat"\r\n' "$every" "$W"
  printf '%s +"%s\\a^b\\run.bat"\r\n' "$every" "$W"
  printf '%s +"%s\\100%%\\a&b.bat"\r\n' "$every" "$W"
  printf '%s +%s\\k(1)\\r(2).bat\r\n' "$every" "$W"
  printf '%s +%s\\s;t\\a;b.bat\r\n' "$every" "$W"
} >"$special/start/WOCHLAUF.PRG"
run "$special/start" </dev/null
check "special names: exit status 0" test "$?" -eq 0
for dir in "Tom&Jerry" "a^b" "100%" "k(1)" "s;t"; do
  check "special names: the program in $dir ran there" test -f "$special/$dir/ok.txt"
done
check "special names: no trap ran" test -z "$(find "$special" -name trap.txt)"
check "special names: the log keeps the directory unquoted" \
  grep -a -q -x -F "$(printf '%s\\Tom&Jerry\r' "$W")" <(sed -E 's/^.{20}//' "$special/start/WOCHLAUF.LOG")
(cd "$special/start" && timeout 120 wine "$CHECKER" --tag=Mo >"$WORK/special-preview.txt" 2>&1 </dev/null)
for handed in "cd \"$W\\Tom&Jerry\"" "cd \"$W\\a^b\"" "cd $W\\100%" "call \"a&b.bat\" " \
  "cd \"$W\\k(1)\"" "call \"r(2).bat\" " "cd \"$W\\s;t\"" "call \"a;b.bat\" "; do
  check "special names: the preview shows > $handed" \
    grep -q -x -F -- "        > $handed" <(tr -d '\r' <"$WORK/special-preview.txt")
done

# 8. A directory change the host does not make itself is not handed to a
#    child cmd.exe (which would lose it) and reported as made: it fails with
#    its reason, and the rest of the line does not run.
compound=$WORK/compound
mkdir -p "$compound"
printf '%s cd %s&echo lief>lief.txt\r\n' "$every" "$(winpath "$compound")" >"$compound/WOCHLAUF.PRG"
run "$compound" </dev/null
check "compound cd: nothing of it ran" test ! -e "$compound/lief.txt"
check "compound cd: the reason on the error output" \
  contains "$compound/err.txt" "wird nicht ausgefuehrt: \"&\" ausserhalb von Anfuehrungszeichen."

# 9. An empty schedule that cannot be removed: one message that says so.
readonly_empty=$WORK/readonly-empty
mkdir -p "$readonly_empty"
: >"$readonly_empty/WOCHLAUF.PRG"
chmod 444 "$readonly_empty/WOCHLAUF.PRG"
run "$readonly_empty" </dev/null
status=$?
check "read-only empty schedule: exit status 1" test "$status" -eq 1
check "read-only empty schedule: one message with the reason" \
  contains "$readonly_empty/err.txt" \
  "Die Datei WOCHLAUF.PRG kann nicht geloescht werden: Die Datei ist schreibgeschuetzt; sie ist leer; es wurde nichts gestartet."
check "read-only empty schedule: not called missing" \
  test -z "$(grep -a -F 'existiert nicht' "$readonly_empty/out.txt")"
check "read-only empty schedule: the file stays" test -f "$readonly_empty/WOCHLAUF.PRG"

# 10. Umlauts as four editors save them: the checker flags those the
#     interpreter will misread, and its JSON gives every byte back as the
#     interpreter's code page reads it.
#     Wine takes a German Windows' code pages (OEM 850, ANSI 1252) from the
#     locale's name, installed or not.
enc=$WORK/encodings
mkdir -p "$enc"
german() { LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 "$@"; }
printf '#include <windows.h>\n#include <stdio.h>\nint main(void) { printf("%%u", GetOEMCP()); return 0; }\n' >"$WORK/oemcp.c"
x86_64-w64-mingw32-gcc-posix -static -o "$WORK/oemcp.exe" "$WORK/oemcp.c" || exit 1
oem_cp=$(german wine "$WORK/oemcp.exe" </dev/null 2>/dev/null)
check "encodings: a German OEM code page 850 ($oem_cp)" test "$oem_cp" = 850
pruefen_in() { local dir=$1; shift; (cd "$dir" && german timeout 120 wine "$CHECKER" "$@" </dev/null >out.txt 2>err.txt); }
# findings_of DIR: "art<TAB>text" for each finding of the JSON; fails on JSON that does not parse.
findings_of() {
  python3 -c 'import json,sys
for f in json.load(open(sys.argv[1], encoding="utf-8"))["befunde"]: print(f["art"] + "\t" + f["text"])' "$1/out.txt"
}
for name in cp850 cp1252 utf8 bom all; do mkdir -p "$enc/$name"; done
printf 'Mo 1 echo B\x81ro\r\n' >"$enc/cp850/WOCHLAUF.PRG"
printf 'Mo 1 echo B\xfcro\r\n' >"$enc/cp1252/WOCHLAUF.PRG"
printf 'Mo 1 echo B\xc3\xbcro\r\n' >"$enc/utf8/WOCHLAUF.PRG"
printf '\xef\xbb\xbfMo 1 echo B\xc3\xbcro\r\n' >"$enc/bom/WOCHLAUF.PRG"
for name in cp850 cp1252 utf8 bom; do
  pruefen_in "$enc/$name" --json
  check "encodings: $name gives valid JSON" findings_of "$enc/$name"
  findings_of "$enc/$name" >"$enc/$name.findings" 2>/dev/null
done
check "encodings: CP850 gives no finding" test ! -s "$enc/cp850.findings"
check "encodings: CP850 reads as Buero with umlaut in JSON" \
  grep -q -F '"text": "Mo 1 echo B\u00fcro"' <(python3 -c 'import json,sys
d=json.load(open(sys.argv[1], encoding="utf-8")); print(json.dumps(d["tage"]["Mo"]["schritte"][0]))' "$enc/cp850/out.txt")
check "encodings: CP1252 is flagged" grep -q -P '^kodierung\t.*ANSI-Codepage 1252.*MS-DOS' "$enc/cp1252.findings"
check "encodings: UTF-8 is flagged" grep -q -P '^kodierung\t.*UTF-8-Zeichen.*chcp 65001' "$enc/utf8.findings"
check "encodings: UTF-8 with BOM is flagged twice" \
  test "$(grep -c -P '^(bom\t.*MS-DOS|kodierung\t.*UTF-8-Zeichen)' "$enc/bom.findings")" -eq 2
pruefen_in "$enc/cp1252"
check "encodings: the text report names the line" \
  contains "$enc/cp1252/out.txt" "WOCHLAUF.PRG:1: Warnung: Kommando mit Zeichen der ANSI-Codepage 1252"
for b in $(seq 1 255); do
  [[ $b -eq 13 || $b -eq 26 ]] && continue
  printf "Mo 1 x\\x$(printf %02x "$b")y\r\n"
done >"$enc/all/WOCHLAUF.PRG"
pruefen_in "$enc/all" --json --tag=Mo
check "encodings: every byte comes back from JSON in code page $oem_cp" python3 -c '
import json, sys
steps = json.load(open(sys.argv[1], encoding="utf-8"))["tage"]["Mo"]["schritte"]
want = [bytes([b]) for b in range(1, 256) if b not in (13, 26)]
got = [s["text"].encode("cp" + sys.argv[2]) for s in steps]
sys.exit(0 if got == [b"Mo 1 x" + w + b"y" for w in want] else 1)' "$enc/all/out.txt" "$oem_cp"

# 11. The help and version forms of wochlauf, on the checker too.
for form in "/?" "-?" "/h" "-h" "--help"; do
  pruefen_in "$enc" "$form"
  check "checker $form: status 0" test "$?" -eq 0
  check "checker $form: the help" contains "$enc/out.txt" "Aufruf: wochlauf-pruefen"
done
pruefen_in "$enc" -V
check "checker -V: the version" contains "$enc/out.txt" "wochlauf-pruefen "

echo
checks_summary windows
