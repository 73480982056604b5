#!/usr/bin/env python3
"""A forged acceptance against `tarvel-class --headless`: one status under another pupil's login
claims 20 solved tasks, sent without programs, with wrong programs, with endless loops and (for
the check time) with right programs. Prints what the journal gets and how long the server's
checks took. With --lesson the server publishes an addition lesson and the forger, holding a
token of its own, claims places 1..50 with an easy SPEC of its own and one program, a kind not in
the lesson, and a claim without a token: the journal tells what the server made of each."""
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


def lesson_claims(port, lines, arrived):
    """Claims in a published lesson by a workbench with a token of its own."""
    reply = exchange(port, "1.0;\\;GetLesson\nhave=\ntoken=".encode())
    grant = dict(l.split("=", 1) for l in reply.split("\n")[1:5])
    ident = [("session", "forger"), ("token", grant["token"]), ("lesson", grant["lesson"]),
             ("host", "pc07"), ("login", "ivanov"), ("task", "1"), ("kind", "5")]
    cases = [
        ("own easy SPEC, places 1..50", [(n, 5, "expr:1+1->A", "MOV A, 1\nADD A, 1")
                                         for n in range(1, 51)]),
        ("a kind not in the lesson", [(1, 1, "letter:Ж", "MOV A, 1")]),
    ]
    for name, claims in cases:
        fields = list(ident)
        for n, kind, spec, program in claims[:20]:
            fields.append(("accepted", "%d;%d;0;forged" % (n, kind)))
        for n, kind, spec, program in claims[:20]:
            fields.append(("accepted-lesson", grant["lesson"]))
        for n, kind, spec, program in claims[:20]:
            fields.append(("accepted-check", "%d\n%s\n%s" % (n, spec, program)))
        with arrived:
            before = len(lines)
        print("%-30s reply %s" % (name, exchange(port, message("PupilStatus", fields))))
        rest = claims[20:]
        while rest:
            part, rest = rest[:20], rest[20:]
            more = list(ident)
            more += [("accepted", "%d;%d;0;forged" % (n, k)) for n, k, _, _ in part]
            more += [("accepted-lesson", grant["lesson"]) for _ in part]
            more += [("accepted-check", "%d\n%s\n%s" % (n, sp, pr)) for n, _, sp, pr in part]
            exchange(port, message("PupilStatus", more))
        time.sleep(2)
        with arrived:
            got = [l for l in lines[before:] if l.startswith("JOURNAL ")]
        print("    %d journal lines" % len(got))
        for line in got[:3]:
            print("   ", line)
    without = [("session", "no-token"), ("lesson", grant["lesson"]), ("host", "pc08"),
               ("login", "petrov"), ("accepted", "1;5;0;forged"),
               ("accepted-check", "1\nexpr:1+1->A\nMOV A, 1\nADD A, 1")]
    with arrived:
        before = len(lines)
    print("%-30s reply %s" % ("a lesson's claim, no token", exchange(port, message("PupilStatus", without))))
    time.sleep(1)
    with arrived:
        print("    %d journal lines" % len([l for l in lines[before:] if l.startswith("JOURNAL ")]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--class", dest="cls", required=True, help="tarvel-class")
    parser.add_argument("--lesson", action="store_true", help="forge in a published lesson")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="forge-")
    journal = os.path.join(folder, "journal.csv")
    extra = []
    if args.lesson:
        with open(os.path.join(folder, "lesson.ini"), "w") as f:
            f.write("[Tasks]\nLetterInAnyCoords=0\nAdd=30\n")
        extra = ["--lesson", os.path.join(folder, "lesson.ini")]
    server = subprocess.Popen([args.cls, "--headless", "--no-print", "--port", "0", "--folder",
                               folder, "--journal", journal] + extra, stdout=subprocess.PIPE,
                              text=True)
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
    if args.lesson:
        try:
            lesson_claims(port, lines, arrived)
        finally:
            server.terminate()
            server.wait()
        print("journal:", journal)
        return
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
                    mine = lambda: [l for l in lines[before:] if ";forged-%s;" % kind in l]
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
