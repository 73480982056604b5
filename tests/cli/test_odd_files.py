#!/usr/bin/env python3
"""tarvel-run given a named pipe, a terminal or UTF-16 settings: nothing waits, Ctrl+C ends a wait."""
import json
import os
import pty
import signal
import subprocess
import sys
import tempfile
import time
import unittest

RUNNER = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)
FONT = os.path.join(SOURCE, "data", "8X8WIN1251.FNT")
DATA = os.path.join(SOURCE, "data")  # the working folder: the dictionary is found there
GUARD = 60  # seconds: only a guard against a hang


def write(path, text, encoding="utf-8"):
    with open(path, "w", encoding=encoding, newline="") as f:
        f.write(text)
    return path


def waiting_in_read(pid):
    """The process sits in read(2) (syscall 0 on x86-64, 63 on arm64)."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            return f.read().split()[0] in ("0", "63")
    except (OSError, IndexError):
        return False


class NamedPipes(unittest.TestCase):
    def test_a_pipe_as_settings_program_or_dictionary_is_refused_at_once(self):
        with tempfile.TemporaryDirectory() as tmp:
            fifo = os.path.join(tmp, "fifo")
            os.mkfifo(fifo)
            plain_ini = write(os.path.join(tmp, "t.ini"), "[System]\nLogLevel=0\n")
            words_ini = write(os.path.join(tmp, "w.ini"), "[System]\nLogLevel=0\n[Tasks]\n"
                              "WordInAnyCoords=1\nWordInAnyCoordsFile=%s\n" % fifo)
            prog = write(os.path.join(tmp, "p.asm"), "HLT\n")
            reason = "это канал (FIFO), а не обычный файл"
            cases = [
                ("settings", fifo, prog, "Не удается прочитать файл настроек %s: %s" % (fifo, reason)),
                ("program", plain_ini, fifo, "Не удается прочитать файл %s: %s" % (fifo, reason)),
                ("dictionary", words_ini, prog,
                 "Не удается прочитать словарь для задания 3 из файла %s - %s" % (fifo, reason)),
            ]
            for name, ini, program, message in cases:
                with self.subTest(name):
                    p = subprocess.run([RUNNER, "--ini", ini, "--font", FONT, program],
                                       capture_output=True, timeout=GUARD, cwd=DATA)
                    self.assertEqual(p.returncode, 2)
                    self.assertEqual(p.stderr.decode("utf-8").strip(), message)


class WaitingOnATerminal(unittest.TestCase):
    def test_ctrl_c_or_sigterm_ends_a_runner_reading_a_terminal(self):
        with tempfile.TemporaryDirectory() as tmp:
            prog = write(os.path.join(tmp, "p.asm"), "HLT\n")
            for sig in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(signal=sig.name):
                    master, slave = pty.openpty()
                    tty = os.ttyname(slave)
                    try:
                        p = subprocess.Popen([RUNNER, "--ini", tty, "--font", FONT, prog],
                                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                             stderr=subprocess.PIPE, cwd=DATA)
                        deadline = time.monotonic() + GUARD
                        while not waiting_in_read(p.pid) and time.monotonic() < deadline:
                            time.sleep(0.01)
                        p.send_signal(sig)
                        _, err = p.communicate(timeout=GUARD)
                    finally:
                        os.close(slave)
                        os.close(master)
                    self.assertEqual(p.returncode, 130)
                    self.assertEqual(err.decode("utf-8").strip(),
                                     "Не удается прочитать файл настроек %s: чтение прервано" % tty)


class Utf16Settings(unittest.TestCase):
    def test_notepad_utf16_settings_with_or_without_a_mark_are_read(self):
        text = "[System]\r\nLogLevel=0\r\n[VirtualHardware]\r\nMemorySize=500\r\n"
        with tempfile.TemporaryDirectory() as tmp:
            prog = write(os.path.join(tmp, "p.asm"), "HLT\n")
            for encoding in ("utf-16", "utf-16-le", "utf-16-be"):
                with self.subTest(encoding):
                    ini = write(os.path.join(tmp, "t.ini"), text, encoding)
                    p = subprocess.run([RUNNER, "--ini", ini, "--font", FONT, "--json", prog],
                                       capture_output=True, timeout=GUARD, cwd=DATA)
                    self.assertEqual(p.returncode, 0, p.stderr.decode("utf-8"))
                    self.assertEqual(len(json.loads(p.stdout)["memory"]), 500)


if __name__ == "__main__":
    unittest.main(verbosity=2)
