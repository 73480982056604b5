#!/usr/bin/env python3
"""The class page under a lesson's load: thirty simulated pupils (as class_load.py sends them:
a status and a monitor picture every two seconds) and page viewers on WebSockets, against
`tarvel-class --headless --page-port`. A probe pupil's status carries its sending time, so each
viewer measures how long a message takes to reach the page. Prints the server's memory, the
viewers' traffic and the delays; exits 1 when the memory passes the bound, a viewer lost its
connection or a probe came later than 2 s."""
import argparse
import base64
import hashlib
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "classroom-server"))
import class_load  # noqa: E402  (the pupils and their messages)


class Viewer(threading.Thread):
    """A page viewer: the WebSocket handshake, then every frame read and counted."""

    def __init__(self, url):
        super().__init__(daemon=True)
        rest = url[len("http://"):]
        hostport, path = rest.split("/", 1)
        self.host, port = hostport.rsplit(":", 1)
        self.port, self.path = int(port), "/" + path + "ws"
        self.messages = self.bytes = 0
        self.delays = []
        self.closed = None
        self.sock = None

    def connect(self):
        self.sock = socket.create_connection((self.host, self.port), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n"
                           % (self.path, self.host, self.port, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            part = self.sock.recv(1)
            if not part:
                raise OSError("closed during the handshake")
            head += part
        if not head.startswith(b"HTTP/1.1 101"):
            raise OSError("refused: " + head.split(b"\r\n")[0].decode())
        accept = base64.b64encode(hashlib.sha1(
            (key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()).decode()
        if accept.encode() not in head:
            raise OSError("bad handshake")

    def read(self, n):
        data = b""
        while len(data) < n:
            part = self.sock.recv(n - len(data))
            if not part:
                raise OSError("closed")
            data += part
        return data

    def run(self):
        self.sock.settimeout(None)
        try:
            while True:
                b0, b1 = self.read(2)
                n = b1 & 0x7F
                if n == 126:
                    n = struct.unpack(">H", self.read(2))[0]
                elif n == 127:
                    n = struct.unpack(">Q", self.read(8))[0]
                payload = self.read(n)
                if b0 & 0x0F == 8:
                    self.closed = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0
                    return
                self.messages += 1
                self.bytes += n + 2
                got = time.time()
                message = json.loads(payload)
                for card in message.get("cards", []) if message["t"] == "cards" else []:
                    if card.get("text", "").startswith("probe "):
                        self.delays.append(got - float(card["text"].split()[1]))
        except OSError:
            if self.closed is None:
                self.closed = -1


def probe(port, stop):
    ident = [("session", "probe"), ("host", "probe"), ("login", "teacher")]
    while not stop.is_set():
        status = class_load.message("PupilStatus", ident + [
            ("task", "1"), ("kind", "12"), ("text", "probe %.6f" % time.time()), ("done", "0"),
            ("verdict", "refused"), ("verdict-task", "1"), ("reason", "проба"), ("state", "Ok")])
        class_load.exchange(port, status)
        stop.wait(1.0)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--class", dest="server", required=True, help="the tarvel-class program")
    ap.add_argument("--pupils", type=int, default=30)
    ap.add_argument("--viewers", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--max-rss-mb", type=float, default=120)
    args = ap.parse_args()

    folder = tempfile.mkdtemp(prefix="page-load-")
    probe_socket = socket.socket()
    probe_socket.bind(("127.0.0.1", 0))
    page_port = probe_socket.getsockname()[1]
    probe_socket.close()
    server = subprocess.Popen(
        [args.server, "--headless", "--no-print", "--paper", "600;800", "--host", "127.0.0.1",
         "--port", "0", "--page-port", str(page_port), "--folder", os.path.join(folder, "pages"),
         "--config", os.path.join(folder, "config")],
        stdout=subprocess.PIPE, text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    port = url = None
    for line in server.stdout:
        if line.startswith("PAGE "):
            url = line.split()[1]
        if line.startswith("LISTENING "):
            port = int(line.split()[1])
            break
    if port is None or url is None:
        print("tarvel-class did not start with its page")
        server.kill()
        return 1
    threading.Thread(target=lambda: [None for _ in server.stdout], daemon=True).start()

    viewers = [Viewer(url) for _ in range(args.viewers)]
    for v in viewers:
        v.connect()
        v.start()
    rss_start = class_load.rss_kb(server.pid)
    stats = {"lock": threading.Lock(), "sent": 0, "ok": 0, "bad": [], "accepted": 0}
    pupils = [class_load.Pupil(i, port, args.seconds, 2.0, 3, stats) for i in range(args.pupils)]
    stop = threading.Event()
    prober = threading.Thread(target=probe, args=(port, stop), daemon=True)
    for p in pupils:
        p.start()
    prober.start()
    samples = []
    while any(p.is_alive() for p in pupils):
        time.sleep(1)
        samples.append(class_load.rss_kb(server.pid))
    stop.set()
    prober.join(5)
    time.sleep(0.5)
    kept = [v.closed is None for v in viewers]  # before the server goes
    server.terminate()
    server.wait(10)
    shutil.rmtree(folder, ignore_errors=True)

    peak = max(samples) / 1024 if samples else 0
    delays = sorted(d for v in viewers for d in v.delays)
    print("pupils %d, viewers %d, %.0f s; messages sent %d, answered Ok %d"
          % (args.pupils, args.viewers, args.seconds, stats["sent"], stats["ok"]))
    print("server memory: %.1f MB with the viewers connected, peak %.1f MB (bound %.0f MB)"
          % (rss_start / 1024, peak, args.max_rss_mb))
    for i, v in enumerate(viewers):
        print("viewer %d: %d messages, %.1f KB/s, %s" % (
            i + 1, v.messages, v.bytes / 1024 / args.seconds,
            "connected to the end" if kept[i] else "closed (%s)" % v.closed))
    if delays:
        print("delay from a pupil's message to the page: median %.0f ms, 95%% %.0f ms, max %.0f ms"
              % (1000 * delays[len(delays) // 2], 1000 * delays[int(len(delays) * 0.95)],
                 1000 * delays[-1]))
    ok = (peak <= args.max_rss_mb and all(kept) and delays
          and delays[-1] < 2.0 and stats["ok"] == stats["sent"])
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
