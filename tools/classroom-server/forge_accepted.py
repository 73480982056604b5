#!/usr/bin/env python3
"""A forged acceptance against `tarvel-class --headless`: one status under another pupil's login
claims 20 solved tasks, sent without programs, with wrong programs, with endless loops and (for
the check time) with right programs. Prints what the journal gets and how long the server's
checks took."""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from class_load import exchange, message  # noqa: E402

TEXT = "Вычислите значение выражения: 12+7"
SPEC = "expr:12+7->A"
PROGRAMS = {
    "right": "MOV A, 12\nADD A, 7",
    "wrong": "MOV A, 19",
    "endless": "again: MOV A, 19\nJP again",
    "none": None,  # after 60 lines in a minute: waits for the flood bound
}


def status(session, kind_of_program, tasks=20):
    fields = [("session", session), ("host", "pc07"), ("login", "ivanov"),
              ("task", str(tasks + 1)), ("kind", "5"), ("verdict", "accepted"),
              ("verdict-task", str(tasks)), ("done", str(tasks))]
    for n in range(1, tasks + 1):
        fields.append(("accepted", "%d;5;%d;%s" % (n, tasks - n, TEXT)))
        program = PROGRAMS[kind_of_program]
        if program is not None:
            fields.append(("accepted-check", "%d\n%s\n%s" % (n, SPEC, program)))
    return message("PupilStatus", fields)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--class", dest="cls", required=True, help="tarvel-class")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="forge-")
    journal = os.path.join(folder, "journal.csv")
    server = subprocess.Popen([args.cls, "--headless", "--no-print", "--port", "0", "--folder",
                               folder, "--journal", journal], stdout=subprocess.PIPE, text=True)
    port = None
    lines = []
    arrived = threading.Condition()
    for line in server.stdout:
        if line.startswith("LISTENING "):
            port = int(line.split()[1])
            break
        print(line.rstrip())

    def read():
        for line in server.stdout:
            with arrived:
                lines.append(line.rstrip())
                arrived.notify_all()
    threading.Thread(target=read, daemon=True).start()
    try:
        for kind in PROGRAMS:
            with arrived:
                before = len(lines)
            started = time.monotonic()
            # Repeated as a workbench repeats its status: the server takes a few checks of one
            # address at a time, the rest from a later status.
            while True:
                reply = exchange(port, status("forged-" + kind, kind))
                with arrived:
                    mine = lambda: [l for l in lines[before:] if ",forged-%s," % kind in l]
                    if arrived.wait_for(lambda: len(mine()) >= 20, timeout=0.2) or \
                            time.monotonic() - started > 120:
                        got = mine()
                        break
            seconds = time.monotonic() - started
            print("%-8s reply %s, %d lines in %.2f s (%.3f s per task)"
                  % (kind, reply, len(got), seconds, seconds / max(1, len(got))))
            for line in got[:2]:
                print("   ", line)
    finally:
        server.terminate()
        server.wait()
    print("journal:", journal)


if __name__ == "__main__":
    main()
