#!/usr/bin/env python3
"""Whole programs through tarvel-run --json: outcome, exit codes, registers, screen, statistics."""
import html
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

RUNNER = sys.argv.pop(1)
SOURCE = sys.argv.pop(1)
SAMPLE_SETTINGS = sys.argv.pop(1)  # generated from the template in data/
FONT = os.path.join(SOURCE, "data", "8X8WIN1251.FNT")


def run(program_text=None, path=None, args=(), ini=None):
    with tempfile.TemporaryDirectory() as tmp:
        if path is None:
            path = os.path.join(tmp, "p.asm")
            with open(path, "w", encoding="utf-8") as f:
                f.write(program_text)
        ini_path = os.path.join(tmp, "t.ini")
        with open(ini_path, "w", encoding="utf-8") as f:
            f.write(ini or "[System]\nLogLevel=0\n")
        cmd = [RUNNER, "--ini", ini_path, "--font", FONT, "--no-delay", "--json", *args, path]
        p = subprocess.run(cmd, capture_output=True, timeout=120)
        out = json.loads(p.stdout.decode("utf-8")) if p.stdout.strip() else None
        return p.returncode, out, p.stderr.decode("utf-8", "replace")


def wait_until_waiting_with_ctrl_c_taken(pid, limit=30):
    """Returns once the runner catches SIGINT and sleeps (in a delay), or after Limit seconds."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/status", encoding="ascii") as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            return  # ended already: the assertions say why
        caught = int(status.get("SigCgt", "0").strip(), 16) & (1 << (signal.SIGINT - 1))
        if caught and status.get("State", "").strip().startswith("S"):
            return
        time.sleep(0.01)


class Outcomes(unittest.TestCase):
    def test_finished_error_limit_and_init_failure(self):
        cases = [
            # program, exit code, state, status, line
            ("MOV A, 5\nHLT\nMOV A, 6", 0, "finished", "Ok", None),
            ("MOV A, 1\nFOO 2", 1, "error", "Неизвестная команда FOO в строке 2", 2),
            ("l: JP l", 3, "limit", None, None),
            ("x: NOP\nX: NOP", 1, "error", "Повторное объявление метки X в строке 2", None),
            ("", 0, "finished", "Ok", None),
        ]
        for text, code, state, status, line in cases:
            with self.subTest(text=text):
                rc, out, _ = run(text, args=["--max-lines", "1000"])
                self.assertEqual(rc, code)
                self.assertEqual(out["state"], state)
                if status:
                    self.assertEqual(out["status"], status)
                self.assertEqual(out["line"], line)

    def test_report_content(self):
        rc, out, _ = run("MOV A, 5\nMOV [0], 80H\nCMP A, 5\nHLT")
        self.assertEqual(rc, 0)
        self.assertEqual(out["registers"], {"A": 5, "B": 0, "C": 0, "D": 0, "SP": 1000})
        self.assertEqual(out["flags"], {"Z": 1, "C": 0})
        self.assertEqual(len(out["memory"]), 1000)
        self.assertEqual(out["memory"][0], 0x80)
        self.assertEqual(len(out["screen"]), 72)
        self.assertEqual(out["screen"][0], "#" + "." * 79)
        self.assertEqual(out["statistics"][0], ["число", "5", 2, ""])
        self.assertEqual(out["statistics"][1], ["команда", "MOV", 2, ""])
        self.assertEqual(out["lines_executed"], 4)

    def test_settings_change_the_machine_and_bad_settings_exit_2(self):
        ini = "[VirtualHardware]\nMemorySize=2000\n[Registers]\nX=12:Extra\n[System]\nLogLevel=0\n"
        rc, out, _ = run("MOV [1999], 1", ini=ini)
        self.assertEqual(rc, 0)
        self.assertEqual(len(out["memory"]), 2000)
        self.assertIn("X", out["registers"])
        rc, out, err = run("NOP", ini="[Registers]\nX=40\n")
        self.assertEqual(rc, 2)
        self.assertIn("ПРевышение максимального размера для регистра X", err)
        rc, out, err = run("NOP", ini="[RegistersRoles]\nStackPointer=Q\n")
        self.assertEqual((rc, err.strip()), (2, "StackPointer Q не найден"))

    def test_zero_and_negative_register_widths_are_accepted_and_hold_nothing(self):
        # What the sample tarvel.ini says about widths.
        rc, out, err = run("NOP", ini="[Registers]\nW=0\nN=-3\n[System]\nLogLevel=0\n")
        self.assertEqual(rc, 0, err)
        self.assertEqual((out["registers"]["W"], out["registers"]["N"]), (0, 0))
        with open(SAMPLE_SETTINGS, encoding="utf-8") as f:
            sample = f.read()
        self.assertNotIn("1..32", sample)
        self.assertIn("0 and negative widths", sample)

    def test_oversized_settings_and_dictionaries_are_refused_before_being_read(self):
        # /dev/zero would grow without end: no device is read; a file past the limit is
        # refused by its size.
        with tempfile.TemporaryDirectory() as tmp:
            big = os.path.join(tmp, "big.dat")
            with open(big, "wb") as f:
                f.truncate(4 * 1024 * 1024 + 1)
            too_big = "файл слишком большой (допускается не больше 4 МБ)"
            device = "это устройство, а не обычный файл"
            cases = [
                (["--ini", "/dev/zero"], "Не удается прочитать файл настроек /dev/zero: " + device),
                (["--ini", big], too_big),
            ]
            for n, (words, reason) in enumerate((("/dev/zero", device), (big, too_big))):
                ini = os.path.join(tmp, "w%d.ini" % n)
                with open(ini, "w", encoding="utf-8") as f:
                    f.write("[System]\nLogLevel=0\n[Tasks]\nWordInAnyCoords=1\n"
                            "WordInAnyCoordsFile=%s\n" % words)
                cases.append((["--ini", ini], "Не удается прочитать словарь для задания 3 из "
                              "файла %s - %s" % (words, reason)))
            prog = os.path.join(tmp, "p.asm")
            with open(prog, "w") as f:
                f.write("NOP")
            for args, message in cases:
                with self.subTest(args=args):
                    start = time.monotonic()
                    p = subprocess.run([RUNNER, *args, "--font", FONT, prog],
                                       capture_output=True, timeout=60)
                    self.assertEqual(p.returncode, 2)
                    self.assertIn(message, p.stderr.decode("utf-8"))
                    self.assertLess(time.monotonic() - start, 30)

    def test_memory_running_out_at_start_up_is_a_russian_message_and_exit_2(self):
        import resource

        def limit():  # room for the program, not for 64 MB of machine memory
            resource.setrlimit(resource.RLIMIT_AS, (60 << 20, 60 << 20))
        with tempfile.TemporaryDirectory() as tmp:
            prog = os.path.join(tmp, "p.asm")
            with open(prog, "w") as f:
                f.write("NOP")
            results = []
            for hardware in ("", "[VirtualHardware]\nMemorySize=67108864\n"):
                ini = os.path.join(tmp, "m.ini")
                with open(ini, "w") as f:
                    f.write("[System]\nLogLevel=0\n" + hardware)
                p = subprocess.run([RUNNER, "--ini", ini, "--font", FONT, prog],
                                   capture_output=True, timeout=60, preexec_fn=limit)
                results.append((p.returncode, p.stderr.decode("utf-8").strip()))
        self.assertEqual(results, [(0, ""), (2, "Не хватает памяти для работы программы")])

    def test_keys_and_port(self):
        prog = "w: IN A, 3DAH\nCMP A, 0\nJZ w\nINT 22\nHLT"
        rc, out, _ = run(prog, args=["--port-every", "7", "--keys", "0:39"])
        self.assertEqual(rc, 0)
        self.assertEqual(out["registers"]["A"], 39)
        self.assertGreaterEqual(out["lines_executed"], 7)

    def test_break_stops_at_the_first_listed_line_reached(self):
        prog = "MOV C, 3\nl: ADD B, 1\n; note\nSUB C, 1\nJNZ l\nMOV A, 9"
        cases = [
            # --break, exit code, state, line, B
            ("2", 5, "breakpoint", 2, 0),
            ("6,4", 5, "breakpoint", 4, 1),
            ("3", 5, "breakpoint", 4, 1),   # a comment: the next executable line
            ("40", 0, "finished", None, 3),  # never reached
        ]
        for lines, code, state, line, b in cases:
            with self.subTest(lines=lines):
                rc, out, _ = run(prog, args=["--break", lines])
                self.assertEqual(rc, code)
                self.assertEqual(out["state"], state)
                self.assertEqual(out["line"], line)
                self.assertEqual(out["registers"]["B"], b)
                if line:
                    self.assertEqual(out["status"], "Точка останова в строке %d" % line)
        for bad in ("0", "x", "2,", ""):
            with self.subTest(bad=bad):
                rc, _, err = run(prog, args=["--break", bad])
                self.assertEqual(rc, 2)
                self.assertIn("--break", err)

    def test_bad_usage(self):
        p = subprocess.run([RUNNER, "--bogus"], capture_output=True)
        self.assertEqual(p.returncode, 2)
        p = subprocess.run([RUNNER, "/nonexistent/x.asm", "--font", FONT], capture_output=True)
        self.assertEqual(p.returncode, 2)

    def test_program_files_are_read_as_the_window_reads_them(self):
        with tempfile.TemporaryDirectory() as tmp:
            cases = [
                # saved as, encoded text, register A afterwards
                ("notepad-utf8.asm", "\ufeffMOV A, 7\r\nHLT\r\n".encode("utf-8"), 7),
                ("notepad-unicode.asm", "MOV A, 9\r\n".encode("utf-16"), 9),
                ("old-editor.asm", "метка: MOV A, 5\r\n".encode("cp1251"), 5),
            ]
            for name, data, a in cases:
                path = os.path.join(tmp, name)
                with open(path, "wb") as f:
                    f.write(data)
                rc, out, err = run(path=path)
                self.assertEqual((rc, out["status"], out["registers"]["A"]), (0, "Ok", a), name + err)
            for path, reason in [(tmp, "это папка"), ("/dev/zero", "это устройство")]:
                rc, out, err = run(path=path)
                self.assertEqual((rc, out), (2, None), path)
                self.assertIn(reason, err)

    def test_ctrl_c_ends_an_endless_delay_loop_with_a_report(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "wait.asm")
            with open(path, "w", encoding="utf-8") as f:
                f.write("l: MOV A, 86H\nMOV C, 0FFH\nINT 21\nJP l\n")
            ini = os.path.join(tmp, "t.ini")
            with open(ini, "w", encoding="utf-8") as f:
                f.write("[System]\nLogLevel=0\n")
            p = subprocess.Popen([RUNNER, "--ini", ini, "--font", FONT, "--json", path],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            wait_until_waiting_with_ctrl_c_taken(p.pid)
            p.send_signal(signal.SIGINT)
            out, _ = p.communicate(timeout=60)  # only a guard against a hang
            self.assertEqual(p.returncode, 130)
            report = json.loads(out.decode("utf-8"))
            self.assertEqual((report["state"], report["status"]), ("stopped", "Остановлено"))

    def test_invalid_utf8_still_gives_json(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "bad.asm")
            with open(path, "wb") as f:
                f.write(b"\xff\xfe MOV\r\nHLT\r\n")
            rc, out, _ = run(path=path)
            self.assertEqual(rc, 1)
            self.assertIn("Неизвестная команда", out["status"])


def help_examples():
    """The example programs of the help document, by number, as a pupil would copy them."""
    with open(os.path.join(SOURCE, "data", "help.htm"), encoding="utf-8") as f:
        page = f.read()
    found = re.findall(r'<h3 id="ex(\d+)">.*?<pre><code>(.*?)</code></pre>', page, re.S)
    return {int(n): html.unescape(code) for n, code in found}


class HelpExamples(unittest.TestCase):
    """The examples of the help document run and leave what the help says they leave."""

    EXPECT = {
        1: {"A": 10, "B": 192, "D": 0},
        2: {"A": 16},
        3: {"C": 0, "D": 370},
        4: {"A": 55, "C": 0},
        5: {"B": 25, "A": 16, "C": 4, "SP": 1000},
        6: {"B": 0, "D": 264},
        7: {"D": 163},
        8: {"A": 7, "B": 5, "SP": 1000},
        9: {"A": 48, "B": 6, "C": 3},
        10: {"B": 47, "C": 100},
    }

    @classmethod
    def setUpClass(cls):
        cls.examples = help_examples()

    def test_every_example_is_checked(self):
        self.assertEqual(sorted(self.examples), list(range(1, 12)))

    def test_examples(self):
        for n, regs in self.EXPECT.items():
            with self.subTest(example=n):
                rc, out, _ = run(self.examples[n])
                self.assertEqual((rc, out["status"]), (0, "Ok"))
                for name, value in regs.items():
                    self.assertEqual(out["registers"][name], value, name)

    def test_line_example_draws_a_full_row(self):
        _, out, _ = run(self.examples[3])
        self.assertEqual(out["screen"][36], "#" * 80)
        self.assertEqual(sum(row.count("#") for row in out["screen"]), 80)

    def test_arrow_keys_move_the_dot_until_esc(self):
        # Right arrow held for a while, then Esc ends the program with HLT.
        rc, out, _ = run(self.examples[11], args=["--keys", "0:39,3000:0,4000:27"])
        self.assertEqual((rc, out["state"]), (0, "finished"))
        lit = [(y, row.index("#")) for y, row in enumerate(out["screen"]) if "#" in row]
        self.assertEqual(len(lit), 1)
        self.assertEqual(lit[0][0], 36)
        self.assertGreater(lit[0][1], 40)


class GameProgram(unittest.TestCase):
    """The game program of the installation: arrows move the hero, a catch is counted at 904."""

    def test_catching_the_first_butterfly(self):
        # One frame per 1000 lines: Right five frames, Down four, then Esc.
        rc, out, _ = run(path=os.path.join(SOURCE, "data", "game1.asm"),
                         args=["--port-every", "1000", "--keys", "0:39,5500:40,9500:0,12000:27"])
        self.assertEqual((rc, out["state"]), (0, "finished"))
        self.assertEqual(out["memory"][900:905], [5, 4, 8, 3, 1])

        def cell_lit(cx, cy):
            return any("#" in row[cx * 8:cx * 8 + 8] for row in out["screen"][cy * 8:cy * 8 + 8])

        self.assertTrue(cell_lit(5, 4))  # the hero
        self.assertTrue(cell_lit(8, 3))  # the butterfly in its new place
        self.assertEqual(sum(cell_lit(x, y) for x in range(10) for y in range(9)), 2)


ALPHABET = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
with open(FONT, "rb") as _f:
    FONT_BYTES = _f.read()


def draw(letters, x, pixel_y, width_bytes=10):
    """Program lines writing the letters' font patterns side by side into video memory."""
    lines = []
    for k, letter in enumerate(letters):
        code = 0xC0 + ALPHABET.index(letter)
        for i in range(8):
            lines.append(f"MOV [{(pixel_y + i) * width_bytes + x + k}], {FONT_BYTES[code * 8 + i]}")
    return "\n".join(lines) + "\n"


def run_files(files, args=(), ini=None):
    """Runs tarvel-run over several program texts (None: a file that does not exist)."""
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, text in enumerate(files):
            path = os.path.join(tmp, f"p{i}.asm")
            if text is not None:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            paths.append(path)
        ini_path = os.path.join(tmp, "t.ini")
        with open(ini_path, "w", encoding="utf-8") as f:
            f.write(ini or "[System]\nLogLevel=0\n")
        cmd = [RUNNER, "--ini", ini_path, "--font", FONT, "--no-delay", *args, *paths]
        p = subprocess.run(cmd, capture_output=True, timeout=120)
        return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8", "replace")


class TaskChecking(unittest.TestCase):
    """--task judges a finished run as the workbench does; --new-task hands a task out."""

    SMILE = [0x3C, 0x42, 0x81, 0xA5, 0x81, 0x99, 0x42, 0x3C]

    def effect_inversion(self):
        rows = lambda pattern: "".join(f"MOV [{(16 + i) * 10 + 4}], {v}\n" for i, v in enumerate(pattern))
        return rows(self.SMILE) + rows([255 - v for v in self.SMILE]) + rows(self.SMILE)

    def test_every_spec_form_judges_a_correct_and_a_wrong_program(self):
        cases = [
            # spec, a program meeting it, one that does not
            ("letter:Ж", draw("Ж", 2, 5), draw("Ж", 2, 5) + "MOV A, 0\nINT 16"),
            ("letter-at:Ж,3,1", draw("Ж", 3, 8), draw("Ж", 3, 9)),
            ("word:КОТ", draw("КОТ", 0, 30), draw("КО", 0, 30)),
            ("word-at:КОТ,2,1", draw("КОТ", 2, 8), draw("КОТ", 1, 8)),
            ("expr:12+7->A", "MOV A, 12\nADD A, 7", "MOV A, 19"),
            ("expr:152+30-(47+254)->B;subs=2",
             "MOV B, 152\nCALL s1\nMOV A, 47\nCALL s2\nSUB B, A\nHLT\n"
             "s1: ADD B, 30\nRET\ns2: ADD A, 254\nRET",
             "MOV B, 152\nADD B, 30\nMOV A, 47\nADD A, 254\nSUB B, A"),
            ("expr:¬200->C", "MOV C, 200\nNOT C", "MOV C, 200\nNOT C\nNOT C\nNOT C"),
            ("game1", "MOV [904], 10", "MOV [904], 9"),
            ("game2:Ж", "MOV A, 10\nMOV B, 0C6H\nINT 16", "MOV A, 10\nMOV B, 0DFH\nINT 16"),
            ("game3:Ж,Ф", "MOV A, 10\nMOV B, 0C6H\nINT 16\nMOV A, 2\nMOV D, 0304H\nINT 16\n"
                          "MOV A, 10\nMOV B, 0D4H\nINT 16",
             "MOV A, 10\nMOV B, 0C6H\nINT 16"),
            ("effect:0", self.effect_inversion(), draw("Ж", 4, 16)),
        ]
        for spec, good, bad in cases:
            with self.subTest(spec=spec):
                rc, out, err = run(good, args=["--task", spec])
                self.assertEqual((rc, out["task"]["passed"]), (0, True), err)
                rc, out, err = run(bad, args=["--task", spec])
                self.assertEqual((rc, out["state"], out["task"]["passed"]), (4, "finished", False), err)

    def test_task_object_text_output_and_a_run_that_stops(self):
        rc, out, _ = run("MOV A, 12\nADD A, 7", args=["--task", "expr:12+7->A"])
        self.assertEqual(out["task"], {
            "kind": 5, "passed": True, "reason": "",
            "text": ["Вычислите значение выражения:", "12+7", "Можно использовать регистры A, B, C.",
                     "Результат поместите в регистр A.", ""]})
        rc, out, _ = run("MOV A, 12\nADD A, 7\nFOO", args=["--task", "expr:12+7->A"])
        self.assertEqual((rc, out["state"], out["task"]["passed"]), (1, "error", False))
        self.assertEqual(out["task"]["reason"],
                         "задание не проверялось: программа не завершилась нормально")
        rc, out, _ = run("MOV A, 20", args=["--task", "expr:12+7->A"])
        self.assertEqual((rc, out["task"]["reason"]), (4, "в регистре A число 20, а должно быть 19"))
        for text, last in (("MOV A, 12\nADD A, 7", "Задание выполнено"),
                           ("MOV A, 19", "Задание не выполнено: команда ADD выполнена 0 раз, а нужно 1 раз")):
            rc, out, _ = run_files([text], args=["--task", "expr:12+7->A"])
            self.assertEqual(out.splitlines()[-1], last)

    def test_bad_specs_are_usage_errors(self):
        for spec in ("expr:12+->A", "letter:Q", "effect:9", "tetris", "expr:1+2->Q"):
            with self.subTest(spec=spec):
                rc, out, err = run("MOV A, 1", args=["--task", spec])
                self.assertEqual((rc, out), (2, None))
                self.assertTrue(err.strip())

    def test_several_programs(self):
        files = ["MOV A, 12\nADD A, 7", "MOV A, 19", None, "FOO"]
        rc, out, _ = run_files(files, args=["--task", "expr:12+7->A"])
        lines = out.splitlines()
        self.assertEqual(rc, 2)  # the unreadable file is the worst
        self.assertEqual(len(lines), 5)
        self.assertTrue(lines[0].endswith("\tOk\tвыполнено"))
        self.assertTrue(lines[1].endswith("\tOk\tне выполнено: команда ADD выполнена 0 раз, а нужно 1 раз"))
        self.assertIn("Не удается прочитать файл", lines[2])
        self.assertIn("Неизвестная команда FOO в строке 1", lines[3])
        self.assertEqual(lines[4], "Выполнено: 1 из 4")
        rc, out, _ = run_files(files[:2], args=["--json", "--task", "expr:12+7->A"])
        objs = json.loads(out)
        self.assertEqual(rc, 4)
        self.assertEqual([o["task"]["passed"] for o in objs], [True, False])
        self.assertTrue(objs[1]["file"].endswith("p1.asm"))
        # Each program on a fresh machine: the second does not see the first one's registers.
        rc, out, _ = run_files(["MOV A, 12\nADD A, 7", "ADD A, 0"], args=["--json"])
        self.assertEqual([o["registers"]["A"] for o in json.loads(out)], [19, 0])

    def test_new_task_hands_out_a_spec_that_checks(self):
        first = run_files([], args=["--new-task", "2", "--seed", "7"])
        self.assertEqual(first, run_files([], args=["--new-task", "2", "--seed", "7"]))
        rc, out, _ = first
        self.assertEqual(rc, 0)
        self.assertTrue(out.startswith("Напишите программу, изображающую букву "))
        spec = out.splitlines()[-1].removeprefix("--task ")
        letter, x, y = spec.removeprefix("letter-at:").split(",")
        rc, out, _ = run(draw(letter, int(x), int(y) * 8), args=["--task", spec])
        self.assertEqual((rc, out["task"]["passed"]), (0, True))

        rc, out, _ = run_files([], args=["--json", "--new-task", "19", "--seed", "1"])
        obj = json.loads(out)
        self.assertEqual(obj["kind"], 19)
        self.assertRegex(obj["spec"], r"^expr:¬\d+->[ABC]$")
        # Tasks bound to computers: the address decides.
        ini = "[System]\nLogLevel=0\n[Tasks]\nLetterInAnyCoords=10.0.0.5:Ы;10.0.0.6:Ф\n"
        rc, out, _ = run_files([], args=["--new-task", "1", "--client-ip", "10.0.0.6"], ini=ini)
        self.assertEqual(out.splitlines()[-1], "--task letter:Ф")
        rc, out, err = run_files([], args=["--new-task", "16"])
        self.assertEqual(rc, 1)
        self.assertIn("Game1Program", err)

    def test_new_task_gives_the_answer_and_a_spec_that_accepts_it(self):
        for seed in (1, 2, 3, 1244):
            with self.subTest(seed=seed):
                rc, out, _ = run_files([], args=["--new-task", "5", "--seed", str(seed)])
                lines = out.splitlines()
                self.assertEqual(rc, 0)
                answer = int(lines[-2].removeprefix("Ответ: "))
                spec = lines[-1].removeprefix("--task ")
                a, b, reg = re.fullmatch(r"expr:(\d+)\+(\d+)->([ABCD])", spec).groups()
                self.assertEqual(int(a) + int(b), answer)
                rc, out, _ = run(f"MOV A, {a}\nADD A, {b}\nMOV {reg}, A", args=["--task", spec])
                self.assertEqual((rc, out["task"]["passed"]), (0, True))
                rc, out, _ = run_files([], args=["--json", "--new-task", "14", "--seed", str(seed)])
                obj = json.loads(out)
                expression = obj["spec"].removeprefix("expr:").split("->")[0]
                self.assertEqual(obj["text"][1], expression)
                # Read as written, the expression gives the answer.
                self.assertEqual(eval(expression.replace("/", "//")), obj["answer"])
        rc, out, _ = run_files([], args=["--json", "--new-task", "1", "--seed", "1"])
        self.assertNotIn("answer", json.loads(out))

    def test_a_game_at_the_line_limit_is_judged_as_a_stopped_run(self):
        loop = "MOV [904], {}\nl: JP l"
        rc, out, _ = run(loop.format(10), args=["--task", "game1", "--max-lines", "100"])
        self.assertEqual((rc, out["state"], out["task"]["passed"]), (0, "limit", True))
        rc, out, _ = run(loop.format(3), args=["--task", "game1", "--max-lines", "100"])
        self.assertEqual((rc, out["task"]["reason"]), (4, "поймано бабочек: 3, а нужно 10"))
        rc, out, _ = run("MOV A, 12\nl: JP l", args=["--task", "expr:12+7->A", "--max-lines", "100"])
        self.assertEqual((rc, out["state"], out["task"]["passed"]), (3, "limit", False))

    def test_without_ini_the_workbench_settings_beside_the_runner_are_read(self):
        with tempfile.TemporaryDirectory() as tmp:
            runner = os.path.join(tmp, "tarvel-run")
            with open(RUNNER, "rb") as src, open(runner, "wb") as dst:
                dst.write(src.read())
            os.chmod(runner, 0o755)
            program = os.path.join(tmp, "p.asm")
            with open(program, "w", encoding="utf-8") as f:
                f.write("MOV A, 1")

            def registers():
                p = subprocess.run([runner, "--font", FONT, "--json", program],
                                   capture_output=True, timeout=60, cwd=tmp)
                self.assertEqual(p.returncode, 0, p.stderr.decode("utf-8", "replace"))
                return sorted(json.loads(p.stdout.decode("utf-8"))["registers"])

            settings = "[System]\nLogLevel=0\n[Tasks]\nWordInAnyCoordsFile=\n[Registers]\n{}=8\n"
            with open(os.path.join(tmp, "tarvel-run.ini"), "w", encoding="utf-8") as f:
                f.write(settings.format("R"))
            self.assertIn("R", registers())  # the runner's own file when it is the only one
            with open(os.path.join(tmp, "tarvel.ini"), "w", encoding="utf-8") as f:
                f.write(settings.format("E"))
            self.assertIn("E", registers())
            self.assertNotIn("R", registers())

    def test_the_sample_settings_hand_out_every_kind(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("game1.asm", "words.dat"):
                with open(os.path.join(SOURCE, "data", name), "rb") as src, \
                        open(os.path.join(tmp, name), "wb") as dst:
                    dst.write(src.read())
            with open(SAMPLE_SETTINGS, encoding="utf-8") as f:
                ini = f.read().replace(";LogLevel=1", "LogLevel=0")
            ini_path = os.path.join(tmp, "tarvel.ini")
            with open(ini_path, "w", encoding="utf-8") as f:
                f.write(ini)
            # The runner names the range of kinds its table has.
            p = subprocess.run([RUNNER, "--new-task", "0"], capture_output=True, timeout=60)
            last = int(re.search(r"--new-task \(1\.\.(\d+)\)",
                                 p.stderr.decode("utf-8")).group(1))
            self.assertGreaterEqual(last, 22)
            empty = os.path.join(tmp, "empty.asm")
            with open(empty, "w", encoding="utf-8") as f:
                f.write("NOP\n")
            for kind in range(1, last + 1):
                with self.subTest(kind=kind):
                    p = subprocess.run([RUNNER, "--ini", ini_path, "--font", FONT, "--json",
                                        "--new-task", str(kind), "--seed", "5"],
                                       capture_output=True, timeout=60)
                    self.assertEqual(p.returncode, 0, p.stderr.decode("utf-8", "replace"))
                    obj = json.loads(p.stdout.decode("utf-8"))
                    self.assertEqual(obj["kind"], kind)
                    # The SPEC it hands out checks a program: one that does nothing is refused
                    # with a reason.
                    p = subprocess.run([RUNNER, "--ini", ini_path, "--font", FONT, "--json",
                                        "--task", obj["spec"], empty],
                                       capture_output=True, timeout=60)
                    self.assertEqual(p.returncode, 4, p.stderr.decode("utf-8", "replace"))
                    task = json.loads(p.stdout.decode("utf-8"))["task"]
                    self.assertEqual((task["passed"], task["text"]), (False, obj["text"]))
                    self.assertNotEqual(task["reason"], "")


if __name__ == "__main__":
    unittest.main(verbosity=1)
