#!/usr/bin/env python3
"""A full class against tarvel-class with its window: ADDRESSES computers (terminal servers) with
PER_ADDRESS pupils each, every pupil sending a status and a monitor picture every INTERVAL
seconds, as the workbench does. Prints how long the server took to answer (median, 95th
percentile, maximum) over the run after the first round, and the server's memory.

Run under a display (Xvfb) so the window really draws:
    bench/class/window_load.py --class build/app/tarvel-class
The server is pinned to one core (--cpu, default 0) as the other benchmarks are; the pupils run
beside it unpinned, so their own threads do not stand in its queue. The pupils come from 127.0.0.2 … 127.0.0.(ADDRESSES+1): Linux answers every 127/8 address."""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "classroom-server"))
from class_load import exchange, message, monitor_png, rss_kb  # noqa: E402


def pupil(index, address, login, port, until, interval, warm_until, out, lock):
    ident = [("session", "w-%d" % index), ("host", "ts%d" % address), ("login", login)]
    source = "127.0.0.%d" % (address + 2)
    time.sleep(interval * (index % 40) / 40.0)
    n = 0
    while time.monotonic() < until:
        started = time.monotonic()
        n += 1
        status = message("PupilStatus", ident + [
            ("task", str(n // 5 + 1)), ("kind", "5"),
            ("text", "Вычислите значение выражения: %d+%d и запишите ответ в регистр B" % (n, index)),
            ("done", str(n // 5)), ("verdict", "refused"), ("verdict-task", str(n // 5 + 1)),
            ("reason", "в регистре B число 215, а должно быть 172"), ("state", "Ok")])
        monitor = message("PupilMonitor", ident + [
            ("png", __import__("base64").b64encode(monitor_png(80, 72, index * 100000 + n)).decode())])
        for payload in (status, monitor):
            t0 = time.monotonic()
            try:
                reply = exchange(port, payload, 30.0, source)
            except OSError as e:
                reply = "error: %s" % e
            took = time.monotonic() - t0
            with lock:
                if t0 >= warm_until:
                    out["times"].append(took)
                if reply != "Ok":
                    out["bad"].append(reply)
        time.sleep(max(0.0, interval - (time.monotonic() - started)))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--class", dest="server", required=True)
    ap.add_argument("--addresses", type=int, default=5)
    ap.add_argument("--per-address", type=int, default=40)
    ap.add_argument("--seconds", type=float, default=40)
    ap.add_argument("--interval", type=float, default=2.0)
    ap.add_argument("--settle", type=float, default=3.0, help="seconds before the pupils start")
    ap.add_argument("--headless", action="store_true", help="the server without its window, to compare")
    ap.add_argument("--cpu", default="0", help="the core the server is pinned to")
    args = ap.parse_args()

    folder = tempfile.mkdtemp(prefix="window-load-")
    # Below the ephemeral range: the pupils' own connections of an earlier run hold ports there.
    port = __import__("random").randrange(20000, 30000)
    server = subprocess.Popen(
        ["taskset", "-c", args.cpu, args.server, "--no-print", "--paper", "600;800", "--port", str(port),
         "--folder", os.path.join(folder, "pages"), "--journal", os.path.join(folder, "j.csv"),
         "--config", os.path.join(folder, "config"), "--cards-per-address", str(args.per_address)]
        + (["--headless"] if args.headless else []),
        stdout=subprocess.DEVNULL)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.1)
    time.sleep(args.settle)
    if server.poll() is not None:
        print("tarvel-class did not start (exit code %d)" % server.returncode)
        return 1
    out = {"times": [], "bad": []}
    lock = threading.Lock()
    began = time.monotonic()
    until = began + args.seconds
    warm_until = began + args.interval * 2  # the first rounds make the cards
    threads = []
    for a in range(args.addresses):
        for p in range(args.per_address):
            index = a * args.per_address + p
            t = threading.Thread(target=pupil, daemon=True, args=(
                index, a, "pupil%d" % (p + 1), port, until, args.interval, warm_until, out, lock))
            threads.append(t)
            t.start()
    rss = 0
    while any(t.is_alive() for t in threads):
        time.sleep(1)
        rss = max(rss, rss_kb(server.pid))
    server.terminate()
    server.wait(10)
    shutil.rmtree(folder, ignore_errors=True)
    times = sorted(out["times"])
    if not times:
        print("no replies")
        return 1
    p95 = times[min(len(times) - 1, int(len(times) * 0.95))]
    print("pupils %d (%d addresses × %d), %.0f s, replies %d, not Ok %d"
          % (args.addresses * args.per_address, args.addresses, args.per_address, args.seconds,
             len(times), len(out["bad"])))
    print("reply time: median %.3f s, p95 %.3f s, max %.3f s; server memory peak %.1f MB"
          % (statistics.median(times), p95, times[-1], rss / 1024))
    for reply in out["bad"][:3]:
        print("  not Ok:", reply)
    return 0


if __name__ == "__main__":
    sys.exit(main())
