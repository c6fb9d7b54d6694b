#!/usr/bin/env python3
"""Measures the door against grep and a plain line count on one big transfer log.

Started by scripts/bench, which builds the Release binaries and makes the logs. Every figure is
taken in this one run on this machine, so the ratios do not depend on the machine's speed:

  grep -c NAME LOG | cat         (a pipe: grep stops early when its output is /dev/null; run
                                  first and again before each round of the door's scans)
  line_count memchr / driver     (read()+memchr, and the door's text-file driver alone)
  the door's P, Y and Z scans    (a live session of the real executable, caller on a
                                  socketpair, timed from the Enter that starts the scan to the
                                  hit count on the caller's side)
  the same scans, BIOS driver     (configuration line 1 B instead of I)
  P scans of the 100 MB log       (on a caller line that keeps up, one of 1 MB/s and one of
                                  115,200 bit/s; and the same log with its line ends made
                                  blanks, per byte against the lines)
  peak resident memory, CPU time idle at the menu, start to first menu byte, key echo.

With --huge-log, also one P scan of a log past 4 GiB against grep -c on it: the same count,
the record estimate the menu shows for it, and the peak memory of that session.
"""

import argparse
import os
import re
import select
import shutil
import socket
import statistics
import subprocess
import sys
import time

SEQUENCE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")
SCAN_ENDS = (b"Number of hits:", b"Number of Hits:", b"No Records found.")
BOUND_S = 600  # no single wait of the bench lasts longer
BYTES_PER_RECORD = 56.94  # the door's estimate of a log line's length


class BenchError(Exception):
    pass


def median(values):
    return statistics.median(values) if values else float("nan")


class Door:
    """One session of the real executable on a fresh sample board, its caller on a socketpair."""

    def __init__(self, args, log, driver="I", rate=None, board="board"):
        """driver: line 1 of the configuration ("I" the interrupt driver, "B" the BIOS one);
        rate: the bytes per second the caller takes (None: as fast as they come); board: the
        sample board's folder in args.work (sessions side by side need one each)."""
        self.args = args
        self.rate = rate
        self.board = os.path.join(args.work, board)
        shutil.rmtree(self.board, ignore_errors=True)
        subprocess.run([args.mkboard, "--no-index", self.board], check=True,
                       stdout=subprocess.DEVNULL)
        node = os.path.join(self.board, "PCB")
        if driver != "I":
            set_driver(node, driver)
        if not check_log_line(node):
            raise BenchError("PCBOARD.DAT line 46 does not name DOWNLOAD.TXT")
        transfer_log = os.path.join(node, "DOWNLOAD.TXT")
        os.remove(transfer_log)
        os.symlink(os.path.abspath(log), transfer_log)

        caller, door_end = socket.socketpair()
        # A slow caller's line holds little: what the caller has not taken backs up into the door.
        buffer = 4 << 20 if rate is None else 16 << 10
        for s in (caller, door_end):
            s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, buffer)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, buffer)
        self.taken = 0           # bytes the throttled caller has taken
        self.taking_since = None
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("TALLYSCOPE_") and k != "PCBDOOR"}
        env.update(TALLYSCOPE_DRIVE_C=self.board, TALLYSCOPE_COM1=args.line,
                   TALLYSCOPE_CONSOLE="none")
        here = os.getcwd()
        os.chdir(node)  # the door's temporary files go into the node directory
        try:
            self.started = time.monotonic()
            self.pid = os.posix_spawn(
                args.exe, [args.exe, "C:\\PCB\\TALLY.CNF", "C:\\PCB"], env,
                file_actions=[(os.POSIX_SPAWN_DUP2, door_end.fileno(), 3)])
        finally:
            os.chdir(here)
        door_end.close()
        self.sock = caller
        self.plain = bytearray()    # what the caller saw since the last expect, without colour
        self.pending = bytearray()  # the start of a colour sequence cut by a read
        self.seen = b""             # the text the last expect went through
        self.exited = None

    # Reading -----------------------------------------------------------------------------

    def _receive(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            raise BenchError("the door did not answer in time; last text %r" % bytes(self.plain[-200:]))
        r, _, _ = select.select([self.sock], [], [], left)
        if not r:
            return b""
        data = self.sock.recv(1 << 20 if self.rate is None else 1024)
        if not data:
            raise BenchError("the door closed the line; last text %r" % bytes(self.plain[-200:]))
        if self.rate is not None:
            # The caller takes bytes no faster than its line carries them.
            now = time.monotonic()
            if self.taking_since is None or now - (self.taking_since + self.taken / self.rate) > 0.05:
                self.taking_since, self.taken = now, 0
            self.taken += len(data)
            due = self.taking_since + self.taken / self.rate
            if due > now:
                time.sleep(due - now)
        return data

    def _take(self, data):
        """Adds received bytes to the plain text; a sequence cut by the read waits for its end."""
        self.pending += data
        cut = self.pending.rfind(b"\x1b")
        if cut < 0 or SEQUENCE.match(self.pending, cut) or len(self.pending) - cut > 16:
            cut = len(self.pending)
        self.plain += SEQUENCE.sub(b"", bytes(self.pending[:cut]))
        del self.pending[:cut]

    def expect(self, text, bound=60):
        """Waits for text in what the caller saw without colour since the last expect."""
        want = text.encode("latin-1")
        deadline = time.monotonic() + bound
        while True:
            at = self.plain.find(want)
            if at >= 0:
                self.seen = bytes(self.plain[:at + len(want)])
                del self.plain[:at + len(want)]
                return time.monotonic()
            self._take(self._receive(deadline))

    def expect_any(self, texts, bound=60):
        """Waits for the first of texts to appear; its index."""
        wants = [t.encode("latin-1") for t in texts]
        deadline = time.monotonic() + bound
        while True:
            found = [(self.plain.find(w), i) for i, w in enumerate(wants)]
            found = [(at, i) for at, i in found if at >= 0]
            if found:
                at, i = min(found)
                self.seen = bytes(self.plain[:at + len(wants[i])])
                del self.plain[:at + len(wants[i])]
                return i
            self._take(self._receive(deadline))

    def settle(self, seconds=0.05):
        """Takes in what the door sends for a moment, as a caller reading the prompt would."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            r, _, _ = select.select([self.sock], [], [], max(0.0, deadline - time.monotonic()))
            if r:
                data = self.sock.recv(1 << 20)
                if not data:
                    raise BenchError("the door closed the line")
                self._take(data)

    def send(self, keys):
        self.sock.sendall(keys.encode("latin-1"))

    def echo_ms(self, key):
        """Sends one key and waits for it to come back; milliseconds."""
        self.settle(0.03)
        self.plain.clear()
        start = time.monotonic()
        self.send(key)
        self.expect(key, bound=10)
        return (time.monotonic() - start) * 1000

    def time_scan(self, key="\r"):
        """Sends the key that starts a scan and waits for its end on the caller's side: the hit
        count or "No Records found.". Returns (seconds, bytes received)."""
        self.settle(0.05)
        self.plain.clear()
        start = time.monotonic()
        self.send(key)
        deadline = start + BOUND_S
        received = 0
        tail = b""
        while True:
            data = self._receive(deadline)
            received += len(data)
            window = tail + data
            if any(end in window for end in SCAN_ENDS):
                took = time.monotonic() - start
                self._take(window)
                self.settle(0.05)
                return took, received
            tail = window[-32:]

    # The process ---------------------------------------------------------------------------

    def status(self, field):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])  # kB
        raise BenchError("no %s for the door" % field)

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime

    def finish(self):
        """Leaves with E at the menu and waits for the exit; the exit code."""
        try:
            self.send("E")
        except OSError:
            pass
        deadline = time.monotonic() + 30
        while self.exited is None and time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.exited = os.waitstatus_to_exitcode(status)
                break
            self._drain(0.05)
        self.kill()
        self.sock.close()
        return self.exited

    def _drain(self, seconds):
        try:
            r, _, _ = select.select([self.sock], [], [], seconds)
            if r and not self.sock.recv(1 << 20):
                time.sleep(seconds)
        except OSError:
            time.sleep(seconds)

    def kill(self):
        if self.exited is None:
            try:
                os.kill(self.pid, 9)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
            self.exited = -9


def set_driver(node, driver):
    path = os.path.join(node, "TALLY.CNF")
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = driver.encode("latin-1")
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


def check_log_line(node):
    with open(os.path.join(node, "PCBOARD.DAT"), "rb") as f:
        lines = f.read().splitlines()
    return len(lines) >= 46 and lines[45].strip().upper().endswith(b"DOWNLOAD.TXT")


# Session steps -----------------------------------------------------------------------------

def at_menu(door):
    door.expect("Your Command")
    door.expect("? ")
    door.settle()


def hit_count(door):
    """The hit count shown after a scan: waits for the end of its line."""
    door.expect("Number of ")
    door.expect("its:")
    door.expect("\r\n")
    digits = re.sub(rb"[^0-9]", b"", door.seen)
    return int(digits) if digits else 0


def file_scan(door, name, echoes):
    echoes.append(door.echo_ms("P"))
    door.expect("to quit (")
    door.settle()
    for c in name:
        echoes.append(door.echo_ms(c))
    took, sent = door.time_scan()
    if b"No Records found." in door.plain:
        at_menu(door)
        return took, sent, 0
    hits = hit_count(door)
    door.expect("[D]isplay File Profile.")
    at_menu(door)
    door.send("Q")
    door.expect("[Y/N]: ")
    door.settle()
    door.send("N\r")
    at_menu(door)
    return took, sent, hits


def user_scan(door):
    took, sent = door.time_scan("Y")  # the scan starts at the key itself
    if b"No Records found." in door.plain:
        at_menu(door)
        return took, sent, 0
    hits = hit_count(door)
    door.expect("[D]isplay User Profile.")
    at_menu(door)
    door.send("Q")
    at_menu(door)
    return took, sent, hits


def text_scan(door, text, echoes):
    echoes.append(door.echo_ms("Z"))
    door.expect("to quit (")
    door.settle()
    door.send(text)
    took, sent = door.time_scan()
    if b"No Records found." in door.plain:
        at_menu(door)
        return took, sent, 0
    hits = hit_count(door)
    if door.expect_any(["Display more records", "Your Command"]) == 0:
        door.expect("? ")
        door.settle()
        door.send("n\r")
        door.expect("Your Command")
    door.expect("? ")
    door.settle()
    return took, sent, hits


# Measurements ------------------------------------------------------------------------------

def timed_runs(command, passes):
    times = []
    out = b""
    for _ in range(passes):
        start = time.monotonic()
        p = subprocess.run(command, stdout=subprocess.PIPE, check=False)
        times.append(time.monotonic() - start)
        out = p.stdout
    return times, out


def line_count_runs(args, mode, log, passes):
    p = subprocess.run([args.line_count, mode, log, str(passes)], stdout=subprocess.PIPE,
                       check=True, text=True)
    rows = [line.split() for line in p.stdout.splitlines()]
    return [float(r[1]) for r in rows], int(rows[-1][2])


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def start_ms(args, log, passes):
    times = []
    for _ in range(passes):
        door = Door(args, log)
        try:
            door.expect("[P]rofile")
            times.append((time.monotonic() - door.started) * 1000)
            at_menu(door)
        finally:
            door.finish()
    return times


def scans_sessions(args, log, passes, idle_seconds, drivers=("I",), between=None):
    """A session for each driver, side by side: idle at the first one's menu, then passes
    rounds, each a P, a Y and a Z scan in every session in turn, so that a slow stretch of a
    shared machine falls on all the scans and both drivers rather than on one; between() runs
    before each round (the doors wait at their menus meanwhile). The results by driver."""
    doors = {}
    results = {}
    try:
        for driver in drivers:
            doors[driver] = Door(args, log, driver=driver, board="board-" + driver)
            results[driver] = {"P": [], "Y": [], "Z": [], "echo": [], "bytes": {}, "hits": {}}
        for driver, door in doors.items():
            at_menu(door)
            results[driver]["rss_start_kib"] = door.status("VmHWM")
        first = drivers[0]
        if idle_seconds > 0:
            door = doors[first]
            door.settle(0.5)
            before = door.cpu_ticks()
            t0 = time.monotonic()
            door.settle(idle_seconds)
            ticks = door.cpu_ticks() - before
            results[first]["idle_cpu_pct"] = 100.0 * ticks / os.sysconf("SC_CLK_TCK") / (
                time.monotonic() - t0)
        for _ in range(passes):
            if between is not None:
                between()
            for driver, door in doors.items():
                result = results[driver]
                for mode in ("P", "Y", "Z"):
                    if mode == "P":
                        took, sent, hits = file_scan(door, args.name, result["echo"])
                    elif mode == "Y":
                        took, sent, hits = user_scan(door)
                    else:
                        took, sent, hits = text_scan(door, args.name, result["echo"])
                    result[mode].append(took)
                    result["bytes"][mode] = sent
                    result["hits"][mode] = hits
        for driver, door in doors.items():
            results[driver]["rss_kib"] = door.status("VmHWM")
    finally:
        for driver, door in doors.items():
            results[driver]["exit"] = door.finish()
    return results


def bounded_p_scan(args, door, bound):
    """One P scan of name; its time, or None when it ran past bound (None: no bound of its own)
    and the session cannot go on."""
    global BOUND_S
    saved = BOUND_S
    if bound is not None:
        BOUND_S = bound
    try:
        took, _, _ = file_scan(door, args.name, [])
        return took
    except BenchError:
        if bound is None:
            raise
        return None
    finally:
        BOUND_S = saved


def p_scans_side_by_side(args, lines, passes):
    """P scans of name in a session for each of lines, side by side: passes rounds, each one
    scan in every session in turn, so that a slow stretch of a shared machine falls on all of
    them. lines: (log, rate, bound) each, rate the bytes per second its caller takes (None: as
    fast as they come); a scan past bound counts as bound and ends its session. The times of
    each."""
    doors = []
    times = [[] for _ in lines]
    try:
        for i, (log, rate, _) in enumerate(lines):
            doors.append(Door(args, log, rate=rate, board="board-p%d" % i))
        for door in doors:
            at_menu(door)
        going = list(range(len(lines)))
        for _ in range(passes):
            for i in list(going):
                bound = lines[i][2]
                took = bounded_p_scan(args, doors[i], bound)
                if took is None:
                    times[i].append(float(bound))
                    going.remove(i)
                else:
                    times[i].append(took)
    finally:
        for door in doors:
            door.finish()
    return times


def huge_session(args, log):
    """One session on the log past 4 GiB: the record estimate of its menu and one P scan."""
    door = Door(args, log)
    result = {}
    try:
        door.expect(" records.")
        estimate = re.search(rb"approximately\s+([0-9,-]+) records\.$", door.seen)
        result["estimate"] = estimate.group(1).decode() if estimate else "?"
        at_menu(door)
        took, sent, hits = file_scan(door, args.name, [])
        result.update(P=[took], bytes=sent, hits=hits, rss_kib=door.status("VmHWM"))
    finally:
        result["exit"] = door.finish()
    return result


def huge_figures(args):
    """The P scan of the log past 4 GiB against grep -c; prints its rows and returns
    (figures, targets) for the last lines."""
    size = os.path.getsize(args.huge_log)
    warm(args.huge_log)
    grep_times, grep_out = timed_runs(["grep", "-c", args.name, args.huge_log], 1)
    grep_count = int(grep_out.strip() or b"0")
    run = huge_session(args, args.huge_log)
    print("%-30s %8s %8s %9s  %s" % ("%.1f GiB log, seconds" % (size / 2**30), "min",
                                    "median", "MB/s", "notes"))
    for label, values, note in (
            ("grep -c NAME | cat", grep_times, "%d lines match" % grep_count),
            ("door P scan (file)", run["P"], "%d hits, %d bytes to the caller" % (
                run["hits"], run["bytes"]))):
        print("%-30s %s %9.1f  %s" % (label, fmt(values), size / min(values) / 1e6, note))
    rss = run["rss_kib"] / 1024
    print("%-30s %8.1f MiB" % ("peak resident memory", rss))
    print("%-30s %s (%d bytes / %.2f = %.0f)" % ("menu record estimate", run["estimate"], size,
                                                  BYTES_PER_RECORD, size / BYTES_PER_RECORD))
    print("%-30s %s" % ("door exit code", run["exit"]))
    figures = {"huge_scan_vs_grep": min(grep_times) / min(run["P"]), "huge_rss_mib": rss,
               "huge_hits": run["hits"], "huge_grep": grep_count}
    targets = [
        ("P scan past 4 GiB counts as grep -c", run["hits"] == grep_count),
        ("peak memory <= 8 MiB past 4 GiB", rss <= 8.0),
    ]
    return figures, targets


def pick_name(small_log, scale, head_lines=3, target=300):
    """A file name that the big log holds about target times (the small log is its head) and
    that is not in the head lines the door passes over, so grep and the P scan count alike."""
    counts = {}
    head = set()
    with open(small_log, "rb") as f:
        for number, line in enumerate(f):
            fields = [x for x in line.split(b",") if x]
            if len(fields) < 5:
                continue
            if number < head_lines:
                head.add(fields[4])
            counts[fields[4]] = counts.get(fields[4], 0) + 1
    best = min((abs(c * scale - target), n) for n, c in counts.items() if n not in head)
    return best[1].decode("latin-1")


def fmt(values, unit="s", scale=1.0):
    if not values:
        return "-"
    return "%8.3f %8.3f" % (min(values) * scale, median(values) * scale)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--mkboard", required=True)
    ap.add_argument("--line-count", required=True)
    ap.add_argument("--log", required=True, help="the big transfer log (1 GB)")
    ap.add_argument("--small-log", required=True, help="the 100 MB log for the memory figure")
    ap.add_argument("--stretch-log", required=True, help="the small log with its line ends "
                    "after the head made blanks, for the cost of a stretch without line ends")
    ap.add_argument("--huge-log", help="a log past 4 GiB for one more P scan against grep -c")
    ap.add_argument("--name", help="a file name that occurs a few hundred times (default: one is "
                    "chosen from the small log, which is the big log's head)")
    ap.add_argument("--pick-name", action="store_true", help="print the chosen name and stop")
    ap.add_argument("--work", required=True, help="a scratch folder for the sample boards")
    ap.add_argument("--passes", type=int, default=5)
    # A shared machine runs one scan of the same code at 1.2 s or at 2.4 s: eight rounds let
    # each kind of scan meet a quiet stretch as grep's runs do.
    ap.add_argument("--scan-passes", type=int, default=8)
    ap.add_argument("--idle-seconds", type=float, default=10.0)
    ap.add_argument("--line", default="fd:3", help="the door's TALLYSCOPE_COM1: the caller's "
                    "socket is descriptor 3, options may follow (fd:3,utf8)")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    for tool in ("exe", "mkboard", "line_count"):
        setattr(args, tool, os.path.abspath(getattr(args, tool)))

    size = os.path.getsize(args.log)
    small = os.path.getsize(args.small_log)
    if not args.line.startswith("fd:3"):
        ap.error("--line must name fd:3, the caller's socket")
    if not args.name or args.pick_name:
        args.name = pick_name(args.small_log, size / small)
        if args.pick_name:
            print(args.name)
            return
    print("transfer log %s: %d bytes; name %s; line %s" % (args.log, size, args.name, args.line),
          flush=True)
    warm(args.log)
    warm(args.small_log)
    warm(args.stretch_log)

    grep_command = ["grep", "-c", args.name, args.log]
    grep_times, grep_out = timed_runs(grep_command, args.passes)
    grep_count = int(grep_out.strip() or b"0")

    def grep_again():
        """grep -c once more, beside the door's rounds of scans (its best run counts)."""
        grep_times.extend(timed_runs(grep_command, 1)[0])

    memchr_times, lines = line_count_runs(args, "memchr", args.log, args.passes)
    driver_times, _ = line_count_runs(args, "driver", args.log, args.passes)

    start_times = start_ms(args, args.log, args.passes)
    by_driver = scans_sessions(args, args.log, args.scan_passes, args.idle_seconds,
                               drivers=("I", "B"), between=grep_again)
    big, bios = by_driver["I"], by_driver["B"]
    small_run = scans_sessions(args, args.small_log, 1, 0)["I"]
    # The 100 MB log on a caller line that keeps up, one of 1 MB/s and one of 115,200 bit/s, and
    # the stretch log, in four sessions side by side.
    line_bound = 120
    free_p, stretch_p, mbps_p, modem_p = p_scans_side_by_side(args, [
        (args.small_log, None, None),
        (args.stretch_log, None, None),
        (args.small_log, 1e6, line_bound),
        (args.small_log, 115200 / 10, line_bound),
    ], args.scan_passes)

    rows = [
        ("grep -c NAME | cat", grep_times, "%d lines match" % grep_count),
        ("read()+memchr line count", memchr_times, "%d lines" % lines),
        ("text-file driver line count", driver_times, ""),
    ]
    for mode, label in (("P", "door P scan (file)"), ("Y", "door Y scan (user)"),
                        ("Z", "door Z scan (text)")):
        rows.append((label, big[mode], "%d hits, %d bytes to the caller" % (
            big["hits"].get(mode, 0), big["bytes"].get(mode, 0))))
    for mode in ("P", "Y", "Z"):
        rows.append(("door %s scan, BIOS driver" % mode, bios[mode], "%d hits" % (
            bios["hits"].get(mode, 0))))
    print()
    print("%-30s %8s %8s %9s  %s" % ("1 GB log, seconds", "min", "median", "MB/s", "notes"))
    for label, values, note in rows:
        speed = size / min(values) / 1e6 if values else 0
        print("%-30s %s %9.1f  %s" % (label, fmt(values), speed, note))
    print()
    print("%-30s %8s %8s  %s" % ("%d MB log, P scan, seconds" % (small // 1000000), "min",
                                 "median", "vs. the line that keeps up"))
    for label, values in (("caller keeps up", free_p), ("caller at 1 MB/s", mbps_p),
                          ("caller at 115,200 bit/s", modem_p)):
        note = "%.1f x" % (min(values) / min(free_p))
        if max(values) >= line_bound:
            note += " (stopped at %d s)" % line_bound
        print("%-30s %s  %s" % (label, fmt(values), note))
    stretch_size = os.path.getsize(args.stretch_log)
    # Per byte against the lines round by round, the median of the rounds: the two scans of a
    # round meet the machine alike, where the best run of each may come from a different stretch
    # of it (one scan of ordinary lines runs at 0.16 or at 0.24 s).
    stretch_x = median([(stretch / stretch_size) / (free / small)
                        for stretch, free in zip(stretch_p, free_p)])
    best_x = (min(stretch_p) / stretch_size) / (min(free_p) / small)
    print("%-30s %s  %.2f x per byte, the rounds' median (best against best %.2f; %d bytes "
          "without a line end)" % ("log without line ends", fmt(stretch_p), stretch_x, best_x,
                                   stretch_size))
    print()
    grep_best = min(grep_times)
    ratios = {
        "scan_vs_grep": grep_best / min(big["P"]),
        "user_scan_vs_grep": grep_best / min(big["Y"]),
        "text_scan_vs_grep": grep_best / min(big["Z"]),
        "read_vs_memchr": min(memchr_times) / min(driver_times),
        "bios_scan_vs_grep": grep_best / min(bios["P"]),
        "bios_user_scan_vs_grep": grep_best / min(bios["Y"]),
        "bios_text_scan_vs_grep": grep_best / min(bios["Z"]),
        "slow_line_x": min(mbps_p) / min(free_p),
        "modem_line_x": min(modem_p) / min(free_p),
        "stretch_x": stretch_x,
    }
    for k, v in ratios.items():
        print("%-30s %8.2f" % (k, v))
    rss = big["rss_kib"] / 1024
    rss_small = small_run["rss_kib"] / 1024
    echo = big["echo"]
    print("%-30s %8.1f MiB (1 GB log), %.1f MiB (%d MB log)" % (
        "peak resident memory", rss, rss_small, small // 1000000))
    print("%-30s %8.2f %% of one core over %.0f s" % (
        "CPU idle at the menu", big.get("idle_cpu_pct", float("nan")), args.idle_seconds))
    print("%-30s %s ms" % ("start to first menu byte", fmt(start_times, scale=1.0)))
    print("%-30s %8.1f ms median, %.1f ms worst of %d keys" % (
        "key echo", median(echo), max(echo), len(echo)))
    print("%-30s %s" % ("door exit codes", "%s, %s, %s" % (big["exit"], bios["exit"],
                                                          small_run["exit"])))
    if big["hits"].get("P") != grep_count:
        print("note: the P scan found %s hits, grep %d lines" % (big["hits"].get("P"), grep_count))
    print()
    huge, huge_targets = {}, []
    if args.huge_log:
        huge, huge_targets = huge_figures(args)
        print()
    targets = [
        ("P scan >= 0.5 x grep", ratios["scan_vs_grep"] >= 0.5),
        ("Y scan >= 0.5 x grep", ratios["user_scan_vs_grep"] >= 0.5),
        ("Z scan >= 0.5 x grep", ratios["text_scan_vs_grep"] >= 0.5),
        ("P scan, BIOS driver >= 0.5 x grep", ratios["bios_scan_vs_grep"] >= 0.5),
        ("Y scan, BIOS driver >= 0.5 x grep", ratios["bios_user_scan_vs_grep"] >= 0.5),
        ("Z scan, BIOS driver >= 0.5 x grep", ratios["bios_text_scan_vs_grep"] >= 0.5),
        ("no line ends: per byte <= 1.0 x lines", stretch_x <= 1.0),
        ("P scan at 1 MB/s <= 1.5 x keeping up", ratios["slow_line_x"] <= 1.5),
        ("P scan at 115,200 bit/s <= 3 x keeping up", ratios["modem_line_x"] <= 3.0),
        ("text-file driver >= 0.5 x read()+memchr", ratios["read_vs_memchr"] >= 0.5),
        ("peak memory <= 8 MiB with both logs", max(rss, rss_small) <= 8.0),
        ("peak memory does not grow with the log", rss <= rss_small * 1.1 + 0.5),
        ("idle <= 0.5 % of a core", big.get("idle_cpu_pct", 100.0) <= 0.5),
        ("key echo <= 20 ms", max(echo) <= 20.0),
        ("start to first menu byte <= 20 ms", median(start_times) <= 20.0),
    ] + huge_targets
    for label, met in targets:
        print("%-44s %s" % (label, "met" if met else "MISSED"))
    print()
    print("scan_vs_grep=%.2f user_scan_vs_grep=%.2f text_scan_vs_grep=%.2f read_vs_memchr=%.2f "
          "bios_scan_vs_grep=%.2f bios_user_scan_vs_grep=%.2f bios_text_scan_vs_grep=%.2f "
          "slow_line_x=%.1f modem_line_x=%.1f stretch_x=%.2f "
          "rss_mib=%.1f rss_small_mib=%.1f idle_cpu_pct=%.2f start_ms=%.0f echo_ms=%.1f" % (
              ratios["scan_vs_grep"], ratios["user_scan_vs_grep"], ratios["text_scan_vs_grep"],
              ratios["read_vs_memchr"], ratios["bios_scan_vs_grep"],
              ratios["bios_user_scan_vs_grep"], ratios["bios_text_scan_vs_grep"],
              ratios["slow_line_x"], ratios["modem_line_x"], stretch_x, rss, rss_small, big.get("idle_cpu_pct", float("nan")),
              median(start_times), max(echo)), end="")
    if huge:
        print(" huge_scan_vs_grep=%.2f huge_rss_mib=%.1f huge_hits=%d huge_grep=%d" % (
            huge["huge_scan_vs_grep"], huge["huge_rss_mib"], huge["huge_hits"], huge["huge_grep"]),
            end="")
    print()


if __name__ == "__main__":
    try:
        main()
    except BenchError as e:
        print("door_bench: %s" % e, file=sys.stderr)
        sys.exit(1)
