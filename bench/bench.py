#!/usr/bin/env python3
"""Benchmarks of the built tool, side by side with plain anchors.

Started by bench/run.sh. Generates its inputs in a scratch folder, runs the
tool and the anchors interleaved, several times each, and prints one table of
medians, ratios and peak memory. Where the tool has a goal, the row puts the
ratio against that goal's anchor of the same run beside it and says whether
it holds; the exit status is 0 whatever the figures are.
"""

import argparse
import glob
import os
import pty
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# A Monday. The generated schedules name every other day, so a scan run reads
# every line and starts nothing.
MONDAY = "2026-12-21 10:00:00"
OTHER_DAYS = ["Di", "Mi", "Do", "Fr", "Sa", "So"]
EVERY_DAY = "MoDiMiDoFrSaSo"

SIZES = {
    # lines of the scan schedules, repetitions, files in the crowded folder,
    # countdown seconds, seconds at the /p prompt, key reactions, log bytes,
    # the countdowns of the dot goals (plain, under nice -n 10)
    "klein": dict(lines=[10_000, 100_000], reps=3, files=1_000, countdown=2,
                  nice_countdown=2, prompt=1, keys=1, log=1 << 20),
    "voll": dict(lines=[10_000, 1_000_000, 10_000_000], reps=9, files=100_000,
                 countdown=58, nice_countdown=20, prompt=20, keys=3, log=100 << 20),
}

# The goals, each against the anchor it is measured by in the same run.
SCAN_GOAL = 1.5       # × wc -l, 10 M lines, nothing for today
START_GOAL = 1.1      # × a shell whose child shell runs the same command
DOT_GOAL = 0.001      # s after the due moment, the latest dot
WAKE_GOAL = 1.0       # × the wake-ups due (one per dot, one at the end)
CHECK_GOAL = 0.5      # × awk over the same schedule
PROTOKOLL_GOAL = 1.0  # × grep -c START over the same log
MEMORY_GOAL_MB = 50   # peak RSS of the checker's streamed views, whatever the size

# The groups of rows, for a run of just some of them (--nur).
PARTS = ("plan", "start", "warten", "pruefen")

# The start-up anchor: a shell that starts a child shell for the command the
# tool is given, and waits for it as the tool does (the "true" after it keeps
# the shell from handing itself over to its last command).
START_ANCHOR = ["sh", "-c", "sh -c 'kill -9 $PPID'; true"]
# A start takes a few milliseconds, and single starts on a shared machine
# scatter by as much as the goal's margin: many cheap runs steady the median.
START_REPS = 41


def fmt_count(n):
    if n >= 1_000_000 and n % 1_000_000 == 0:
        return f"{n // 1_000_000} M"
    if n >= 1_000 and n % 1_000 == 0:
        return f"{n // 1_000} k"
    return str(n)


def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def write_schedule(path, lines, width):
    """`lines` lines of `width` bytes each (CR LF included), none for Monday."""
    period = []
    for i in range(30):  # every day code with every digit once
        text = f"{OTHER_DAYS[i % 6]} 5 echo {i % 10}"
        pad = width - 2 - len(text)
        if pad > 0:
            text += " " + "x" * (pad - 1)
        period.append((text + "\r\n").encode())
    assert all(len(p) == width for p in period)
    block = b"".join(period) * 1000
    with open(path, "wb") as f:
        whole, rest = divmod(lines, 30_000)
        for _ in range(whole):
            f.write(block)
        f.write(b"".join(period[i % 30] for i in range(rest)))


def write_log(path, size):
    """A run log of about `size` bytes made of ordinary run blocks."""
    blocks = []
    for day in range(1, 29):
        stamp = f"02-{day:02d}-2026 08:15:02"
        lines = [f"{stamp} START 1.05", f"{stamp} C:", f"{stamp} C:\\ARBEIT",
                 f"{stamp} {'MoDiMiDoFrSaSo'[(day % 7) * 2:(day % 7) * 2 + 2]} 2026-02-{day:02d}",
                 f"{stamp}   1 $c:\\batch\\sicherung.bat$", f"{stamp}   2 $notepad$",
                 f"{stamp} ENDE", ""]
        blocks.append("".join(line + "\r\n" for line in lines).encode())
    chunk = b"".join(blocks)
    with open(path, "wb") as f:
        for _ in range(max(1, size // len(chunk))):
            f.write(chunk)


GNU_TIME = "/usr/bin/time"


def run_timed(argv, cwd, out=None):
    """Wall time of one run. Output goes nowhere, or to the file `out`: GNU
    grep stops at its first match when its output is /dev/null."""
    for _ in range(3):
        sink = open(out, "wb") if out else subprocess.DEVNULL
        try:
            start = time.perf_counter()
            proc = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                                  stdout=sink, stderr=subprocess.PIPE)
            took = time.perf_counter() - start
        finally:
            if out:
                sink.close()
        # faketime names its semaphore after the pid: a stale one of an
        # earlier process with the same pid makes it refuse to start.
        if b"sem_open" not in proc.stderr:
            return took
    raise RuntimeError(f"{argv[0]} startet nicht: {proc.stderr.decode(errors='replace')}")


def require_success(argv, cwd):
    """A figure of a run that failed would measure nothing: 0 and 1 (findings)
    are answers, anything else is an error."""
    proc = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if proc.returncode not in (0, 1):
        raise RuntimeError(f"{' '.join(argv)} endet mit {proc.returncode}: "
                           f"{proc.stderr.decode(errors='replace').strip()}")


def peak_rss(argv, cwd):
    """Peak RSS in KiB, or None. A child forked from this interpreter would
    carry the interpreter's own peak along, so a small program starts it."""
    if not os.access(GNU_TIME, os.X_OK):
        return None
    with tempfile.NamedTemporaryFile(mode="r") as out:
        subprocess.run([GNU_TIME, "-f", "%M", "-o", out.name] + argv, cwd=cwd,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        text = out.read().strip().splitlines()
    return int(text[-1]) if text and text[-1].isdigit() else None


def mb(kib):
    return "–" if kib is None else f"{kib / 1024:.1f} MB"


def interleaved(commands, reps):
    """commands: name -> (argv, cwd[, output file]). Medians of the times,
    peak RSS of each."""
    times = {name: [] for name in commands}
    for name, command in commands.items():  # one warm-up each
        run_timed(*command)
    for _ in range(reps):
        for name, command in commands.items():
            times[name].append(run_timed(*command))
    rss = {name: peak_rss(command[0], command[1]) for name, command in commands.items()}
    return {name: statistics.median(t) for name, t in times.items()}, rss


def verdict(ratio, goal):
    """The goal column and whether the ratio keeps to it."""
    return f"≤ {goal:g}×", "ja" if ratio <= goal else "nein"


def status_counts(pid):
    counts = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key.endswith("ctxt_switches"):
                counts[key] = int(value)
    return counts.get("voluntary_ctxt_switches", 0)


class PtyRun:
    """The tool on a pseudo terminal, its output stamped as it arrives."""

    def __init__(self, argv, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(cwd)
                os.execv(argv[0], argv)
            finally:
                os._exit(127)
        self.chunks = []  # (arrival time, bytes)
        self.text = b""

    def read_until(self, needle, timeout, start=0):
        """Reads until `needle` occurs after byte `start`; its position or -1."""
        limit = time.time() + timeout
        while True:
            at = self.text.find(needle, start)
            if at >= 0:
                return at
            left = limit - time.time()
            if left <= 0 or not self.read_some(left):
                return -1

    def read_some(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 4096)
        except OSError:
            return False
        if not data:
            return False
        self.chunks.append((time.time(), len(self.text), data))
        self.text += data
        return True

    def arrival(self, offset):
        """When the byte at `offset` arrived."""
        for stamp, start, data in self.chunks:
            if start <= offset < start + len(data):
                return stamp
        return None

    def send(self, keys):
        os.write(self.fd, keys)

    def finish(self):
        limit = time.time() + 10
        while time.time() < limit:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            self.read_some(0.05)
        else:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


HINT = b"(a) Abbruch Wochlauf"


def countdown(tool, folder, seconds, prefix=()):
    """Wake-ups and dots while counting down, and every dot's lateness, as
    the pseudo terminal sees the dots arrive."""
    with open(os.path.join(folder, "WOCHLAUF.PRG"), "wb") as f:
        f.write(f"{EVERY_DAY} {seconds} true\r\n".encode())
    run = PtyRun(list(prefix) + [tool], folder)
    hint = run.read_until(HINT, 10)
    if hint < 0:
        run.finish()
        raise RuntimeError("kein Countdown erschienen")
    t0, w0 = run.arrival(hint), status_counts(run.pid)
    end = run.read_until(b"\n", seconds + 5, hint)
    t1, w1 = time.time(), status_counts(run.pid)
    run.finish()
    # The clock text is rounded to the second, so it changes at each half
    # second of the system clock: that is when a dot is due.
    lateness = []
    for offset in range(hint + len(HINT), end):
        if run.text[offset:offset + 1] == b".":
            lateness.append(((run.arrival(offset) - 0.5) % 1.0))
    return w1 - w0, t1 - t0, lateness



def key_reaction(tool, folder):
    """Time from a key typed in the countdown to the end of its line."""
    with open(os.path.join(folder, "WOCHLAUF.PRG"), "wb") as f:
        f.write(f"{EVERY_DAY} 30 true\r\n".encode())
    run = PtyRun([tool], folder)
    hint = run.read_until(HINT, 10)
    if hint < 0 or run.read_until(b"..", 10, hint) < 0:
        run.finish()
        raise RuntimeError("kein Countdown erschienen")
    time.sleep(0.3)  # between two clock seconds
    sent = time.time()
    run.send(b"x")
    end = run.read_until(b"\n", 5, hint)
    took = run.arrival(end) - sent if end >= 0 else float("nan")
    run.finish()
    return took


def prompt_wakeups(tool, folder, seconds):
    """Wake-ups per minute while the /p prompt waits for an answer."""
    with open(os.path.join(folder, "WOCHLAUF.PRG"), "wb") as f:
        f.write(f"{EVERY_DAY} 5 true\r\n".encode())
    run = PtyRun([tool, "/p"], folder)
    if run.read_until(b"Obiges Programm starten", 10) < 0:
        run.finish()
        raise RuntimeError("keine Abfrage erschienen")
    time.sleep(0.2)
    t0, w0 = time.time(), status_counts(run.pid)
    time.sleep(seconds)
    t1, w1 = time.time(), status_counts(run.pid)
    run.send(b"a")
    run.finish()
    return (w1 - w0) / (t1 - t0) * 60


def scan_rows(size, tool, fake, scratch, keep, compare):
    """Schedules that hold nothing for today, against awk, grep and wc."""
    for lines in size["lines"]:
        for width in (13, 63):
            folder = os.path.join(scratch, f"plan-{lines}-{width}")
            os.makedirs(folder, exist_ok=True)
            schedule = os.path.join(folder, "WOCHLAUF.PRG")
            if not os.path.exists(schedule):
                write_schedule(schedule, lines, width)
            reps = size["reps"] if lines <= 1_000_000 else max(3, size["reps"] // 2)
            counted = os.path.join(scratch, "grep.out")
            medians, rss = interleaved({
                "WOCHLAUF": (fake + [tool], folder),
                "awk '$1 ~ /Mo/'": (fake + ["awk", "$1 ~ /Mo/", "WOCHLAUF.PRG"], folder),
                "grep -c Mo": (fake + ["grep", "-c", "Mo", "WOCHLAUF.PRG"], folder, counted),
                "wc -l": (fake + ["wc", "-l", "WOCHLAUF.PRG"], folder),
            }, reps)
            what = f"Plan {fmt_count(lines)} Zeilen × {width} B, nichts für heute"
            for anchor in ("awk '$1 ~ /Mo/'", "grep -c Mo", "wc -l"):
                goal = SCAN_GOAL if anchor == "wc -l" and lines >= 10_000_000 else None
                compare(what, medians["WOCHLAUF"], anchor, medians[anchor], rss["WOCHLAUF"], goal)
            # Keep the disk free: a 10 M-line schedule of 63 bytes is 630 MB.
            if lines > 1_000_000 and not keep:
                os.remove(schedule)


def start_rows(size, tool, scratch, compare):
    """exec to the first command handed over, against one shell hop."""
    empty = os.path.join(scratch, "start-leer")
    crowded = os.path.join(scratch, f"start-{size['files']}")
    for folder in (empty, crowded):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "WOCHLAUF.PRG"), "wb") as f:
            # The first command ends the run at once: the time of the run
            # is the time until that command has started.
            f.write(f"{EVERY_DAY} 1 kill -9 $PPID\r\n".encode())
    for i in range(size["files"]):
        name = os.path.join(crowded, f"datei{i:06d}.txt")
        if i == 0 and os.path.exists(name):
            break  # made by an earlier run in BENCH_DIR
        open(name, "wb").close()
    medians, rss = interleaved({
        "leer": ([tool], empty),
        "voll": ([tool], crowded),
        "sh → sh": (START_ANCHOR, empty),
    }, START_REPS)
    anchor = medians["sh → sh"]
    files = f"{size['files']:,}".replace(",", " ")
    compare("Start bis erstes Kommando, leeres Verzeichnis", medians["leer"], "sh → sh",
            anchor, rss["leer"], START_GOAL)
    compare(f"Start bis erstes Kommando, {files} Dateien", medians["voll"], "sh → sh",
            anchor, rss["voll"], START_GOAL)


def lateness_row(add, label, lateness):
    if not lateness:
        add(label, "keine Punkte gesehen")
        return
    latest = max(lateness)
    add(f"{label} ({len(lateness)} Punkte)",
        f"Median {ms(statistics.median(lateness))}, max {ms(latest)}",
        "fällig", "halbe Sekunde", "", (f"max ≤ {ms(DOT_GOAL)}",
                                        "ja" if latest <= DOT_GOAL else "nein"))


def waiting_rows(size, tool, scratch, add):
    """Wake-ups, dots and keys, seen from the pseudo terminal."""
    live = os.path.join(scratch, "warten")
    os.makedirs(live, exist_ok=True)
    seconds = size["countdown"]
    try:
        wakeups, took, lateness = countdown(tool, live, seconds)
        due = len(lateness) + 1  # one per dot, one at the end
        add(f"Aufwachen im Countdown ({seconds} s)", f"{wakeups} ({wakeups / took:.1f}/s)",
            "Punkte + Ende", str(due), f"{wakeups / due:.2f}×",
            verdict(wakeups / due, WAKE_GOAL))
        lateness_row(add, "Verspätung der Punkte", lateness)
    except (RuntimeError, OSError) as failure:
        add("Countdown", f"nicht gemessen: {failure}")
    nice = shutil.which("nice")
    if nice:
        try:
            _, _, lateness = countdown(tool, live, size["nice_countdown"], (nice, "-n", "10"))
            lateness_row(add, "Verspätung der Punkte unter nice -n 10", lateness)
        except (RuntimeError, OSError) as failure:
            add("Countdown unter nice", f"nicht gemessen: {failure}")
    try:
        reactions = [key_reaction(tool, live) for _ in range(size["keys"])]
        add(f"Taste bis Zeilenende im Countdown ({len(reactions)}×)",
            f"max {ms(max(reactions))}", goal=("max ≤ 5 ms", "ja" if max(reactions) <= 0.005
                                               else "nein"))
    except (RuntimeError, OSError) as failure:
        add("Taste im Countdown", f"nicht gemessen: {failure}")
    try:
        per_minute = prompt_wakeups(tool, live, size["prompt"])
        add(f"Aufwachen an der /p-Abfrage ({size['prompt']} s)", f"{per_minute:.1f}/min",
            goal=("≤ 1/min", "ja" if per_minute <= 1 else "nein"))
    except (RuntimeError, OSError) as failure:
        add("/p-Abfrage", f"nicht gemessen: {failure}")


def memory_row(add, what, argv, cwd):
    """A peak RSS against the checker's memory goal: one run, not timed."""
    require_success(argv, cwd)
    kib = peak_rss(argv, cwd)
    holds = "–" if kib is None else ("ja" if kib <= MEMORY_GOAL_MB * 1024 else "nein")
    add(what, mb(kib), goal=(f"≤ {MEMORY_GOAL_MB} MB", holds), rss=mb(kib))


def checker_rows(size, checker, scratch, compare, add):
    """wochlauf-pruefen over a schedule and over a run log, when built."""
    if not checker or not os.access(checker, os.X_OK):
        add("wochlauf-pruefen", "nicht gebaut, nicht gemessen")
        return
    try:
        lines = max(n for n in size["lines"] if n <= 1_000_000)
        folder = os.path.join(scratch, f"plan-{lines}-13")
        # Measured alone, the group makes the schedule the scan rows share.
        os.makedirs(folder, exist_ok=True)
        if not os.path.exists(os.path.join(folder, "WOCHLAUF.PRG")):
            write_schedule(os.path.join(folder, "WOCHLAUF.PRG"), lines, 13)
        log = os.path.join(scratch, "WOCHLAUF.LOG")
        if not os.path.exists(log):
            write_log(log, size["log"])
        medians, rss = interleaved({
            "prüfen": ([checker, "WOCHLAUF.PRG"], folder),
            "wc -l": (["wc", "-l", "WOCHLAUF.PRG"], folder),
            "awk '$1 ~ /Mo/'": (["awk", "$1 ~ /Mo/", "WOCHLAUF.PRG"], folder),
        }, size["reps"])
        for anchor in ("wc -l", "awk '$1 ~ /Mo/'"):
            compare(f"wochlauf-pruefen, Plan {fmt_count(lines)} Zeilen", medians["prüfen"],
                    anchor, medians[anchor], rss["prüfen"],
                    CHECK_GOAL if anchor.startswith("awk") else None)
        # Every day's steps stand after the log in the document: each is read
        # again in its place, none is kept.
        memory_row(add, f"Speicher wochlauf-pruefen --json --woche, Plan {fmt_count(lines)} Zeilen",
                   [checker, "--json", "--woche", "WOCHLAUF.PRG"], folder)
        # The checker reads a schedule beside the summary: a one-line one,
        # so the figure is the log's.
        with open(os.path.join(scratch, "WOCHLAUF.PRG"), "wb") as f:
            f.write(b"Mo 1 echo eins\r\n")
        for argv, cwd in (([checker, "WOCHLAUF.PRG"], folder),
                          ([checker, "--protokoll=" + log], scratch)):
            require_success(argv, cwd)
        counted = os.path.join(scratch, "grep.out")
        medians, rss = interleaved({
            "protokoll": ([checker, "--protokoll=" + log], scratch),
            "wc -l": (["wc", "-l", log], scratch),
            "awk '/START/'": (["awk", "/START/ {n++} END {print n+0}", log], scratch),
            "grep -c START": (["grep", "-c", "START", log], scratch, counted),
            "json": ([checker, "--json", "--protokoll=" + log], scratch),
        }, size["reps"])
        megabytes = os.path.getsize(log) / 1e6
        for anchor in ("wc -l", "awk '/START/'", "grep -c START"):
            compare(f"wochlauf-pruefen --protokoll, {megabytes:.0f} MB", medians["protokoll"],
                    anchor, medians[anchor], rss["protokoll"],
                    PROTOKOLL_GOAL if anchor.startswith("grep") else None)
        # JSON reads the log twice (damaged lines first) and streams both.
        compare(f"wochlauf-pruefen --json --protokoll, {megabytes:.0f} MB", medians["json"],
                "grep -c START", medians["grep -c START"], rss["json"], None)
        memory_row(add, f"Speicher wochlauf-pruefen --json --protokoll, {megabytes:.0f} MB",
                   [checker, "--json", "--protokoll=" + log], scratch)
    except (RuntimeError, OSError) as failure:
        add("wochlauf-pruefen", f"nicht gemessen: {failure}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", default="voll", choices=SIZES)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--checker")
    parser.add_argument("--nur", action="append", choices=PARTS,
                        help="nur diese Zeilengruppe messen (mehrfach möglich)")
    args = parser.parse_args()
    parts = args.nur or list(PARTS)
    size = SIZES[args.size]
    tool = os.path.abspath(args.tool)
    # libfaketime itself rather than its wrapper, which refuses to start when
    # an earlier killed process of the same pid left its semaphore behind.
    preloads = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))
    if not preloads:
        raise SystemExit("bench: libfaketime.so.1 fehlt (apt-get install faketime)")
    fake = ["env", "LD_PRELOAD=" + preloads[0], "FAKETIME=@" + MONDAY]

    keep = os.environ.get("BENCH_DIR")
    scratch = keep or tempfile.mkdtemp(prefix="wochlauf-bench-")
    os.makedirs(scratch, exist_ok=True)
    rows = []  # (what, tool figure, anchor, anchor figure, ratio, goal, holds, RSS)

    def add(what, mine, anchor="", theirs="", ratio="", goal=("", ""), rss=""):
        rows.append((what, mine, anchor, theirs, ratio) + tuple(goal) + (rss,))

    def compare(what, mine, anchor, theirs, rss, goal=None):
        """A row of a time against an anchor's; with a goal when there is one."""
        ratio = mine / theirs
        add(what, ms(mine), anchor, ms(theirs), f"{ratio:.2f}×",
            verdict(ratio, goal) if goal else ("", ""), mb(rss))

    try:
        print(f"bench: {args.size}, Eingaben in {scratch}", flush=True)
        if "plan" in parts:
            scan_rows(size, tool, fake, scratch, keep, compare)
        if "start" in parts:
            start_rows(size, tool, scratch, compare)
        if "warten" in parts:
            waiting_rows(size, tool, scratch, add)
        if "pruefen" in parts:
            checker_rows(size, args.checker, scratch, compare, add)
    finally:
        if not keep:
            shutil.rmtree(scratch, ignore_errors=True)

    header = ("Messung", "WOCHLAUF", "Anker", "Anker-Wert", "Verhältnis", "Ziel", "erreicht",
              "RSS")
    print(f"Messung auf {os.cpu_count()} Kernen ({args.size}), Mediane; "
          f"Pläne unter faketime '{MONDAY}' (ein Montag ohne Eintrag)")
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
