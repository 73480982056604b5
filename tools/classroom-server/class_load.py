#!/usr/bin/env python3
"""A lesson's load on tarvel-class: simulated pupils send a status and a monitor picture every
two seconds (each status repeats the pupil's accepted tasks, one more every few messages) to
`tarvel-class --headless`. Reports the messages sent and answered, what the server received, the
journal lines and the server's memory; exits 1 when a message was lost, the journal is not
complete or the memory grew past the bound."""
import argparse
import base64
import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

PREFIX = "1.0;\\;"


def block(payload: bytes) -> bytes:
    return struct.pack("<I", len(payload)) + payload


def escape(value: str) -> str:
    return value.replace("\\", "\\\\").replace("\n", "\\n")


def message(head, fields):
    text = head + "".join("\n%s=%s" % (k, escape(v)) for k, v in fields)
    return (PREFIX + text).encode("utf-8")


def monitor_png(width, height, seed):
    """A 1-bit PNG of the monitor: a few random letters' worth of lit pixels."""
    rnd = random.Random(seed)
    rows = []
    for _ in range(height):
        rows.append(b"\0" + bytes(rnd.choice((0, 0, 0, 0x18, 0x7E)) for _ in range(width // 8)))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", width, height, 1, 3, 0, 0, 0)
    plte = bytes((192, 192, 255, 0, 128, 0))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"PLTE", plte) +
            chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def exchange(port, payload, timeout=5.0, source=None):
    """One block sent and one read back; Source: the pupil's own loopback address."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                  source_address=(source, 0) if source else None) as s:
        s.sendall(block(payload))
        head = b""
        while len(head) < 4:
            part = s.recv(4 - len(head))
            if not part:
                return None
            head += part
        n = struct.unpack("<I", head)[0]
        body = b""
        while len(body) < n:
            part = s.recv(n - len(body))
            if not part:
                return None
            body += part
        return body.decode("utf-8", "replace")


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Pupil(threading.Thread):
    def __init__(self, index, port, seconds, interval, solve_every, stats):
        super().__init__(daemon=True)
        self.index, self.port, self.seconds = index, port, seconds
        self.interval, self.solve_every, self.stats = interval, solve_every, stats
        self.accepted = []  # (number, at)

    def run(self):
        host = "pc%02d" % (self.index + 1)
        ident = [("session", "load-%d" % self.index), ("address", "10.0.0.%d" % (self.index + 1)),
                 ("host", host), ("login", "pupil%d" % (self.index + 1))]
        # Spread the pupils over the interval, as a class does.
        time.sleep(self.interval * self.index / 30.0)
        end = time.monotonic() + self.seconds
        n = 0
        while time.monotonic() < end:
            started = time.monotonic()
            n += 1
            task = len(self.accepted) + 1
            if n % self.solve_every == 0:
                self.accepted.append((task, time.monotonic()))
                task += 1
            accepted = [("accepted", "%d;12;%d;Вычислите значение выражения: %d+%d" %
                         (num, int(time.monotonic() - at), num, self.index))
                        for num, at in self.accepted[-20:]]
            status = message("PupilStatus", ident + [
                ("task", str(task)), ("kind", "12"),
                ("text", "Вычислите значение выражения: %d+%d" % (task, self.index)),
                ("done", str(len(self.accepted))), ("verdict", "refused"),
                ("verdict-task", str(task)), ("reason", "в регистре B число 215, а должно быть 172"),
                ("state", "Ok"), ("message", "Ok")] + accepted)
            png = monitor_png(80, 72, self.index * 100000 + n)
            monitor = message("PupilMonitor", ident + [("width", "80"), ("height", "72"),
                                                       ("png", base64.b64encode(png).decode())])
            for payload in (status, monitor):
                try:
                    reply = exchange(self.port, payload)
                except OSError as e:
                    reply = "error: %s" % e
                with self.stats["lock"]:
                    self.stats["sent"] += 1
                    if reply == "Ok":
                        self.stats["ok"] += 1
                    else:
                        self.stats["bad"].append(reply)
            time.sleep(max(0.0, self.interval - (time.monotonic() - started)))
        with self.stats["lock"]:
            self.stats["accepted"] += len(self.accepted)


def start_class(program, folder, extra):
    """tarvel-class without its window on a free port; the process and its port (None: no start)."""
    server = subprocess.Popen(
        [program, "--headless", "--no-print", "--paper", "600;800", "--host", "127.0.0.1",
         "--port", "0", "--folder", os.path.join(folder, "pages")] + extra,
        stdout=subprocess.PIPE, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    for line in server.stdout:
        if line.startswith("LISTENING "):
            return server, int(line.split()[1])
    return server, None


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--class", dest="server", required=True, help="the tarvel-class program")
    ap.add_argument("--pupils", type=int, default=30)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--interval", type=float, default=2.0)
    ap.add_argument("--solve-every", type=int, default=3)
    ap.add_argument("--max-rss-mb", type=float, default=150)
    args = ap.parse_args()

    folder = tempfile.mkdtemp(prefix="class-load-")
    journal = os.path.join(folder, "journal.csv")
    server, port = start_class(args.server, folder, ["--journal", journal, "--log-pupils"])
    if port is None:
        print("tarvel-class did not start")
        return 1
    received = {"n": 0}

    def read_server():
        for line in server.stdout:
            if line.startswith("PUPIL "):
                received["n"] += 1
    reader = threading.Thread(target=read_server, daemon=True)
    reader.start()

    stats = {"lock": threading.Lock(), "sent": 0, "ok": 0, "bad": [], "accepted": 0}
    rss_start = rss_kb(server.pid)
    pupils = [Pupil(i, port, args.seconds, args.interval, args.solve_every, stats)
              for i in range(args.pupils)]
    began = time.monotonic()
    for p in pupils:
        p.start()
    rss_samples = []
    while any(p.is_alive() for p in pupils):
        time.sleep(1)
        rss_samples.append(rss_kb(server.pid))
    took = time.monotonic() - began
    time.sleep(0.5)
    with open(journal, encoding="utf-8-sig") as f:
        journal_lines = sum(1 for _ in f) - 1
    server.terminate()
    server.wait(10)
    reader.join(5)
    shutil.rmtree(folder, ignore_errors=True)

    half = rss_samples[len(rss_samples) // 2] if rss_samples else 0
    peak = max(rss_samples) if rss_samples else 0
    print("pupils %d, %.1f s, messages sent %d, answered Ok %d, refused or failed %d"
          % (args.pupils, took, stats["sent"], stats["ok"], len(stats["bad"])))
    print("server received %d messages; journal %d lines for %d accepted tasks"
          % (received["n"], journal_lines, stats["accepted"]))
    print("server memory: %.1f MB at start, %.1f MB half-way, %.1f MB at the end, peak %.1f MB"
          % (rss_start / 1024, half / 1024, (rss_samples[-1] if rss_samples else 0) / 1024,
             peak / 1024))
    for reply in stats["bad"][:5]:
        print("  not Ok:", reply)
    ok = (stats["ok"] == stats["sent"] and received["n"] == stats["sent"]
          and journal_lines == stats["accepted"] and peak / 1024 <= args.max_rss_mb)
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
