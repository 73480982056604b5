#!/usr/bin/env python3
"""tarvel-run given a named pipe, a terminal or UTF-16 settings: nothing waits."""
import json
import os
import pty
import subprocess
import sys
import tempfile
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


class Terminals(unittest.TestCase):
    def test_a_terminal_as_settings_or_program_is_refused_at_once(self):
        # A fresh terminal has no writer: a read would wait for ever.
        with tempfile.TemporaryDirectory() as tmp:
            prog = write(os.path.join(tmp, "p.asm"), "HLT\n")
            ini = write(os.path.join(tmp, "t.ini"), "[System]\nLogLevel=0\n")
            master, slave = pty.openpty()
            tty = os.ttyname(slave)
            reason = "это устройство, а не обычный файл"
            try:
                for name, args, message in [
                    ("settings", ["--ini", tty, prog],
                     "Не удается прочитать файл настроек %s: %s" % (tty, reason)),
                    ("program", ["--ini", ini, tty], "Не удается прочитать файл %s: %s" % (tty, reason)),
                ]:
                    with self.subTest(name):
                        p = subprocess.run([RUNNER, *args[:-1], "--font", FONT, args[-1]],
                                           stdin=subprocess.DEVNULL, capture_output=True,
                                           timeout=GUARD, cwd=DATA)
                        self.assertEqual(p.returncode, 2)
                        self.assertEqual(p.stderr.decode("utf-8").strip(), message)
            finally:
                os.close(slave)
                os.close(master)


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
