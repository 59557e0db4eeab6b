#!/usr/bin/env python3
"""Benchmarks of the built tool, side by side with plain anchors.

Started by bench/run.sh. Generates its inputs in a scratch folder, runs the
tool and the anchors interleaved, several times each, and prints one table of
medians, ratios and peak memory. It measures what is there and judges nothing:
the exit status is 0 whatever the figures are.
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
                  prompt=1, keys=1, log=1 << 20, dots=2, dots_nice=2),
    "voll": dict(lines=[10_000, 1_000_000, 10_000_000], reps=9, files=100_000,
                 countdown=20, prompt=20, keys=3, log=100 << 20, dots=58, dots_nice=29),
}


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


def run_timed(argv, cwd):
    """Wall time of one run; output goes nowhere."""
    for _ in range(3):
        start = time.perf_counter()
        proc = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        took = time.perf_counter() - start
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
    """commands: name -> (argv, cwd). Medians of the times, peak RSS of each."""
    times = {name: [] for name in commands}
    for name, (argv, cwd) in commands.items():  # one warm-up each
        run_timed(argv, cwd)
    for _ in range(reps):
        for name, (argv, cwd) in commands.items():
            times[name].append(run_timed(argv, cwd))
    rss = {name: peak_rss(argv, cwd) for name, (argv, cwd) in commands.items()}
    return {name: statistics.median(t) for name, t in times.items()}, rss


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


def countdown(tool, folder, seconds):
    """Wake-ups per second while counting down, and every dot's lateness."""
    with open(os.path.join(folder, "WOCHLAUF.PRG"), "wb") as f:
        f.write(f"{EVERY_DAY} {seconds} true\r\n".encode())
    run = PtyRun([tool], folder)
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
    return (w1 - w0) / (t1 - t0), lateness


def dot_goals(tool, folder, seconds, nice_seconds):
    """Rows for the countdown's goals: every dot within 1 ms after the clock's
    half second (also under nice -n 10), and a wake-up only when a dot or
    the end is due."""
    rows = []
    for label, argv, wait in (("", [tool], seconds),
                              (", nice -n 10", ["nice", "-n", "10", tool], nice_seconds)):
        with open(os.path.join(folder, "WOCHLAUF.PRG"), "wb") as f:
            f.write(f"{EVERY_DAY} {wait} true\r\n".encode())
        run = PtyRun(["/usr/bin/env"] + argv, folder)
        hint = run.read_until(HINT, 10)
        if hint < 0:
            run.finish()
            raise RuntimeError("kein Countdown erschienen")
        w0 = status_counts(run.pid)
        end = run.read_until(b"\n", wait + 5, hint)
        w1 = status_counts(run.pid)
        run.finish()
        dots = [run.arrival(i) for i in range(hint + len(HINT), max(end, hint))
                if run.text[i:i + 1] == b"."]
        if not dots:
            raise RuntimeError("keine Punkte erschienen")
        # Due at a half second of the system clock: how long after it each came.
        late = [(t - 0.5) % 1.0 for t in dots]
        rows.append((f"Punkt nach der halben Sekunde ({len(dots)} Punkte, {wait} s{label})",
                     f"Median {ms(statistics.median(late))}, max {ms(max(late))}",
                     "Ziel max", "1.0 ms", f"{max(late) / 0.001:.2f}×"))
        if not label:
            due = len(dots) + 1  # one wake-up per dot, one for the end
            rows.append((f"Aufwachen im Countdown von {wait} s", str(w1 - w0),
                         "ein Mal je Punkt und am Ende", str(due), f"{(w1 - w0) / due:.2f}×"))
    return rows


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", default="voll", choices=SIZES)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--checker")
    args = parser.parse_args()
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
    rows = []  # (what, tool figure, anchor, anchor figure, ratio, RSS)

    def add(what, mine, anchor="", theirs="", ratio="", rss=""):
        rows.append((what, mine, anchor, theirs, ratio, rss))

    try:
        print(f"bench: {args.size}, Eingaben in {scratch}", flush=True)
        # --- scanning schedules that hold nothing for today ---------------
        for lines in size["lines"]:
            for width in (13, 63):
                folder = os.path.join(scratch, f"plan-{lines}-{width}")
                os.makedirs(folder, exist_ok=True)
                schedule = os.path.join(folder, "WOCHLAUF.PRG")
                if not os.path.exists(schedule):
                    write_schedule(schedule, lines, width)
                reps = size["reps"] if lines <= 1_000_000 else max(3, size["reps"] // 2)
                medians, rss = interleaved({
                    "WOCHLAUF": (fake + [tool], folder),
                    "awk '$1 ~ /Mo/'": (fake + ["awk", "$1 ~ /Mo/", "WOCHLAUF.PRG"], folder),
                    "grep -c Mo": (fake + ["grep", "-c", "Mo", "WOCHLAUF.PRG"], folder),
                    "wc -l": (fake + ["wc", "-l", "WOCHLAUF.PRG"], folder),
                }, reps)
                mine = medians["WOCHLAUF"]
                what = f"Plan {fmt_count(lines)} Zeilen × {width} B, nichts für heute"
                for anchor in ("awk '$1 ~ /Mo/'", "grep -c Mo", "wc -l"):
                    add(what, ms(mine), anchor, ms(medians[anchor]),
                        f"{mine / medians[anchor]:.2f}×",
                        mb(rss['WOCHLAUF']))
                # Keep the disk free: a 10 M-line schedule of 63 bytes is 630 MB.
                if lines > 1_000_000 and not keep:
                    os.remove(schedule)

        # --- start-up: exec to the first command --------------------------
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
            "sh -c true": (["sh", "-c", "true"], empty),
        }, size["reps"])
        anchor = medians["sh -c true"]
        add("Start bis erstes Kommando, leeres Verzeichnis", ms(medians["leer"]),
            "sh -c true", ms(anchor), f"{medians['leer'] / anchor:.2f}×",
            mb(rss['leer']))
        files = f"{size['files']:,}".replace(",", " ")
        add(f"Start bis erstes Kommando, {files} Dateien",
            ms(medians["voll"]), "sh -c true", ms(anchor),
            f"{medians['voll'] / anchor:.2f}×", mb(rss['voll']))

        # --- waiting: wake-ups, dots, keys --------------------------------
        live = os.path.join(scratch, "warten")
        os.makedirs(live, exist_ok=True)
        try:
            per_second, lateness = countdown(tool, live, size["countdown"])
            add(f"Aufwachen im Countdown ({size['countdown']} s)", f"{per_second:.1f}/s",
                "Ziel", "≤ 2/s")
            if lateness:
                add(f"Verspätung der Punkte ({len(lateness)} Punkte)",
                    f"Median {ms(statistics.median(lateness))}, max {ms(max(lateness))}",
                    "Ziel", "≤ 5 ms")
        except (RuntimeError, OSError) as failure:
            add("Countdown", f"nicht gemessen: {failure}")
        try:
            reactions = [key_reaction(tool, live) for _ in range(size["keys"])]
            add(f"Taste bis Zeilenende im Countdown ({len(reactions)}×)",
                f"max {ms(max(reactions))}", "Ziel", "≤ 5 ms")
        except (RuntimeError, OSError) as failure:
            add("Taste im Countdown", f"nicht gemessen: {failure}")
        try:
            per_minute = prompt_wakeups(tool, live, size["prompt"])
            add(f"Aufwachen an der /p-Abfrage ({size['prompt']} s)", f"{per_minute:.1f}/min",
                "Ziel", "≤ 1/min")
        except (RuntimeError, OSError) as failure:
            add("/p-Abfrage", f"nicht gemessen: {failure}")

        # --- countdown goals: dots on time, wake-ups only when due --------
        try:
            for row in dot_goals(tool, live, size["dots"], size["dots_nice"]):
                add(*row)
        except (RuntimeError, OSError) as failure:
            add("Punkte und Aufwachen im Countdown", f"nicht gemessen: {failure}")

        # --- the checker, when it has been built --------------------------
        checker = args.checker
        if checker and os.access(checker, os.X_OK):
            try:
                lines = max(n for n in size["lines"] if n <= 1_000_000)
                folder = os.path.join(scratch, f"plan-{lines}-13")
                log = os.path.join(scratch, "WOCHLAUF.LOG")
                if not os.path.exists(log):
                    write_log(log, size["log"])
                medians, rss = interleaved({
                    "prüfen": ([checker, "WOCHLAUF.PRG"], folder),
                    "wc -l": (["wc", "-l", "WOCHLAUF.PRG"], folder),
                    "awk '$1 ~ /Mo/'": (["awk", "$1 ~ /Mo/", "WOCHLAUF.PRG"], folder),
                }, size["reps"])
                for anchor in ("wc -l", "awk '$1 ~ /Mo/'"):
                    add(f"wochlauf-pruefen, Plan {fmt_count(lines)} Zeilen", ms(medians["prüfen"]),
                        anchor, ms(medians[anchor]), f"{medians['prüfen'] / medians[anchor]:.2f}×",
                        mb(rss['prüfen']))
                # The checker reads a schedule beside the summary: a one-line one,
                # so the figure is the log's.
                with open(os.path.join(scratch, "WOCHLAUF.PRG"), "wb") as f:
                    f.write(b"Mo 1 echo eins\r\n")
                for argv, cwd in (([checker, "WOCHLAUF.PRG"], folder),
                                  ([checker, "--protokoll=" + log], scratch)):
                    require_success(argv, cwd)
                medians, rss = interleaved({
                    "protokoll": ([checker, "--protokoll=" + log], scratch),
                    "json": ([checker, "--json", "--protokoll=" + log], scratch),
                    "wc -l": (["wc", "-l", log], scratch),
                    "awk '/START/'": (["awk", "/START/ {n++} END {print n+0}", log], scratch),
                }, size["reps"])
                megabytes = os.path.getsize(log) / 1e6
                for anchor in ("wc -l", "awk '/START/'"):
                    add(f"wochlauf-pruefen --protokoll, {megabytes:.0f} MB", ms(medians["protokoll"]),
                        anchor, ms(medians[anchor]),
                        f"{medians['protokoll'] / medians[anchor]:.2f}×",
                        mb(rss['protokoll']))
                # JSON reads the log twice (damaged lines first) and streams both.
                add(f"wochlauf-pruefen --json --protokoll, {megabytes:.0f} MB", ms(medians["json"]),
                    "wc -l", ms(medians["wc -l"]), f"{medians['json'] / medians['wc -l']:.2f}×",
                    mb(rss['json']))
            except (RuntimeError, OSError) as failure:
                add("wochlauf-pruefen", f"nicht gemessen: {failure}")
        else:
            add("wochlauf-pruefen", "nicht gebaut, nicht gemessen")
    finally:
        if not keep:
            shutil.rmtree(scratch, ignore_errors=True)

    header = ("Messung", "WOCHLAUF", "Anker", "Anker-Wert", "Verhältnis", "RSS")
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
