#!/usr/bin/env python3
"""A published lesson's record under load: simulated pupils, each from an address of its own,
ask `tarvel-class --headless --lesson` for the lesson (getting a token and a seed), make three
attempts at each task of the plan (two refused, the third accepted) and claim the accepted ones
with their programs, as the workbench does. Some pupils claim with endless programs. Reports the
honest pupils' confirmation times (from the status that claimed a task to its journal line), the
lines journaled, the attempts kept and the server's memory; exits 1 when an honest task was not
confirmed or the bounds given are passed."""
import argparse
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from class_load import PREFIX, exchange, message, rss_kb, start_class  # noqa: E402


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def solve(spec):
    m = re.match(r"^expr:(\d+)\+(\d+)->(\w+)$", spec)
    return "MOV %s, %s\nADD %s, %s" % (m.group(3), m.group(1), m.group(3), m.group(2))


ENDLESS = "again: MOV A, 1\nJP again"


class Pupil(threading.Thread):
    def __init__(self, index, port, grant, specs, endless, interval, shared):
        super().__init__(daemon=True)
        self.index, self.port, self.grant, self.specs = index, port, grant, specs
        self.endless, self.interval, self.shared = endless, interval, shared
        self.source = "127.0.0.%d" % (10 + index)

    def run(self):
        lesson, token = self.grant["lesson"], self.grant["token"]
        ident = [("session", "s%d" % self.index), ("token", token), ("lesson", lesson),
                 ("address", "10.0.0.%d" % (self.index + 1)), ("host", "pc%02d" % (self.index + 1)),
                 ("login", "pupil%d" % (self.index + 1))]
        accepted = []  # (place, at)
        attempt = 0
        time.sleep(self.interval * self.index / 30.0)
        for place, spec in enumerate(self.specs, start=1):
            for k in range(3):
                started = time.monotonic()
                attempt += 1
                passed = k == 2
                program = (ENDLESS if self.endless else solve(spec)) if passed else "MOV A, %d" % k
                if passed:
                    accepted.append((place, time.monotonic()))
                fields = ident + [
                    ("task", str(place + (1 if passed else 0))), ("kind", "5"), ("text", "Вычислите"),
                    ("done", str(len(accepted))), ("verdict", "accepted" if passed else "refused"),
                    ("verdict-task", str(place)), ("reason", "" if passed else "другое число"),
                    ("attempt", str(attempt)), ("attempt-kind", "5"), ("attempt-spec", spec),
                    ("program", program), ("state", "Ok"), ("message", "Ok")]
                recent = accepted[-20:]
                fields += [("accepted", "%d;5;%d;Вычислите" % (p, int(time.monotonic() - at)))
                           for p, at in recent]
                fields += [("accepted-lesson", lesson) for _ in recent]
                fields += [("accepted-check", "%d\n%s\n%s" % (
                    p, self.specs[p - 1], ENDLESS if self.endless else solve(self.specs[p - 1])))
                           for p, _ in recent]
                try:
                    reply = exchange(self.port, message("PupilStatus", fields), 10.0, self.source)
                except OSError as e:
                    reply = "error: %s" % e
                with self.shared["lock"]:
                    self.shared["sent"] += 1
                    if reply != "Ok":
                        self.shared["bad"].append(reply)
                    if passed:
                        self.shared["claimed"][(token, place)] = time.monotonic()
                time.sleep(max(0.0, self.interval - (time.monotonic() - started)))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--class", dest="server", required=True, help="the tarvel-class program")
    ap.add_argument("--lesson-task", required=True, help="the tarvel-lesson-task program")
    ap.add_argument("--pupils", type=int, default=30)
    ap.add_argument("--endless", type=int, default=10, help="pupils claiming endless programs")
    ap.add_argument("--tasks", type=int, default=40)
    ap.add_argument("--interval", type=float, default=0.5, help="seconds between attempts")
    ap.add_argument("--max-p95", type=float, default=5.0)
    ap.add_argument("--max-rss-mb", type=float, default=100)
    args = ap.parse_args()

    folder = tempfile.mkdtemp(prefix="record-load-")
    lesson_file = os.path.join(folder, "lesson.ini")
    with open(lesson_file, "w") as f:
        f.write("[Tasks]\nLetterInAnyCoords=0\nAdd=%d\n" % args.tasks)
    server, port = start_class(args.server, folder, ["--lesson", lesson_file])
    if port is None:
        print("tarvel-class did not start")
        return 1
    try:
        return run(args, server, port, folder, lesson_file)
    finally:
        server.kill()
        server.wait(10)
        shutil.rmtree(folder, ignore_errors=True)


def run(args, server, port, folder, lesson_file):
    journal = {}  # (token, place) -> (check, at)
    kept = {"n": 0, "not": 0}

    def read_server():
        for line in server.stdout:
            if line.startswith("JOURNAL "):
                fields = next(csv.reader([line[8:].rstrip("\n")], delimiter=";"))
                journal[(fields[11], int(fields[4]))] = (fields[9], time.monotonic())
            elif line.startswith("KEPT "):
                kept["n"] += 1
            elif line.startswith("NOT-KEPT "):
                kept["not"] += 1
    threading.Thread(target=read_server, daemon=True).start()

    grants = []
    for i in range(args.pupils):
        reply = exchange(port, (PREFIX + "GetLesson\nhave=\ntoken=").encode(), 10.0,
                         "127.0.0.%d" % (10 + i))
        grants.append(dict(line.split("=", 1) for line in reply.split("\n")[1:5]))
    pairs = "".join("%s %d\n" % (g["seed"], p) for g in grants for p in range(1, args.tasks + 1))
    specs = subprocess.run([args.lesson_task, args.server, lesson_file], input=pairs,
                           capture_output=True, text=True, check=True).stdout.split("\n")
    shared = {"lock": threading.Lock(), "sent": 0, "bad": [], "claimed": {}}
    pupils = [Pupil(i, port, grants[i], specs[i * args.tasks:(i + 1) * args.tasks],
                    i < args.endless, args.interval, shared) for i in range(args.pupils)]
    rss_start = rss_kb(server.pid)
    began = time.monotonic()
    for p in pupils:
        p.start()
    rss = []
    while any(p.is_alive() for p in pupils):
        time.sleep(1)
        rss.append(rss_kb(server.pid))
    honest = [(g["token"], p) for g in grants[args.endless:] for p in range(1, args.tasks + 1)]
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and any(k not in journal for k in honest):
        time.sleep(0.5)
        rss.append(rss_kb(server.pid))
    took = time.monotonic() - began
    cpu = cpu_seconds(server.pid)
    load = os.getloadavg()[0]
    attempt_files = sum(len([n for n in files if n.endswith(".asm")])
                        for _, _, files in os.walk(os.path.join(folder, "pages")))

    waits = sorted(journal[k][1] - shared["claimed"][k] for k in honest
                   if k in journal and k in shared["claimed"])
    confirmed = sum(1 for k in honest if k in journal and journal[k][0] == "подтверждено")
    endless_lines = len(journal) - sum(1 for k in honest if k in journal)

    def pct(q):
        return waits[min(len(waits) - 1, int(q * len(waits)))] if waits else float("nan")
    print("pupils %d (%d endless), %d tasks x 3 attempts, %.1f s; statuses %d, not Ok %d"
          % (args.pupils, args.endless, args.tasks, took, shared["sent"], len(shared["bad"])))
    print("honest tasks confirmed %d of %d; endless pupils' lines %d" %
          (confirmed, len(honest), endless_lines))
    print("confirmation of an honest task: median %.2f s, p95 %.2f s, max %.2f s"
          % (pct(0.5), pct(0.95), waits[-1] if waits else float("nan")))
    print("attempts kept %d (KEPT lines %d, NOT-KEPT %d)" % (attempt_files, kept["n"], kept["not"]))
    print("server memory: %.1f MB at start, peak %.1f MB, at the end %.1f MB"
          % (rss_start / 1024, max(rss) / 1024, rss[-1] / 1024))
    print("server CPU %.1f s (checks included); load average at the end %.1f" % (cpu, load))
    for reply in shared["bad"][:5]:
        print("  not Ok:", reply)
    ok = (confirmed == len(honest) and pct(0.95) <= args.max_p95
          and max(rss) / 1024 <= args.max_rss_mb)
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
