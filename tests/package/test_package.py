#!/usr/bin/env python3
"""The Debian package as a school gets it: built with CPack, clean for lintian, valid desktop
entries and AppStream data, and, unpacked into a temporary root, the runner and the window
started from there find their data, read that root's /etc/tarvel/tarvel.ini and log into a
temporary home's state folder while the folder of the executables is read-only. Nothing is
installed on this machine; everything lives in one temporary folder that is removed."""
import glob
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = sys.argv.pop(1)
VERSION = sys.argv.pop(1)
TOOLS = ("cpack", "lintian", "dpkg-deb", "dpkg-shlibdeps", "file", "desktop-file-validate",
         "appstreamcli")

# The root's settings: a changed machine and a word as the first assignment, so a run shows
# the settings were read and the first task shows the dictionary and the font were found.
SETTINGS = """[VirtualHardware]
MemorySize=2000
[Registers]
X=16:Из настроек школы
[Network]
InternetPageAddress=http://127.0.0.1:1/
[Tasks]
LetterInAnyCoords=0
WordInAnyCoords=1
"""

EXPECTED_FILES = [
    "usr/bin/tarvel", "usr/bin/tarvel-run", "usr/bin/tarvel-class",
    "usr/share/tarvel/8X8WIN1251.FNT", "usr/share/tarvel/words.dat",
    "usr/share/tarvel/game1.asm", "usr/share/tarvel/help.htm",
    "usr/share/applications/tarvel.desktop", "usr/share/applications/tarvel-class.desktop",
    "usr/share/metainfo/ru.tarvel.Tarvel.metainfo.xml",
    "usr/share/man/ru/man1/tarvel-run.1.gz", "usr/share/man/ru/man1/tarvel-class.1.gz",
    "usr/lib/systemd/user/tarvel-class.service", "etc/tarvel/tarvel.ini",
    "usr/share/doc/tarvel/copyright", "usr/share/doc/tarvel/changelog.gz",
] + [f"usr/share/icons/hicolor/{s}x{s}/apps/tarvel.png" for s in (16, 32, 48, 64, 128, 256)]


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=kw.pop("timeout", 600),
                          **kw)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(os.path.join(BUILD, "testtmp"), exist_ok=True)
        cls.tmp = tempfile.mkdtemp(prefix="package.", dir=os.path.join(BUILD, "testtmp"))
        cls.home = os.path.join(cls.tmp, "home")
        os.makedirs(cls.home)
        # The tools and the programs see only the temporary home.
        cls.env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        cls.env["HOME"] = cls.home
        out = os.path.join(cls.tmp, "out")
        p = run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out],
                env=cls.env)
        cls.deb = os.path.join(out, f"tarvel_{VERSION}_amd64.deb")
        if p.returncode != 0 or not os.path.isfile(cls.deb):
            shutil.rmtree(cls.tmp)
            raise AssertionError("cpack failed:\n" + p.stdout + p.stderr)
        cls.root = os.path.join(cls.tmp, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        bindir = os.path.join(cls.root, "usr", "bin")
        if os.path.isdir(bindir):
            os.chmod(bindir, 0o755)
        shutil.rmtree(cls.tmp)

    def test_metadata_dependencies_and_conffile(self):
        fields = run(["dpkg-deb", "-f", self.deb, "Package", "Version", "Depends"]).stdout
        self.assertIn("Package: tarvel", fields)
        self.assertIn("Version: " + VERSION, fields)
        # From the binaries (shlibdeps), not typed by hand.
        for lib in ("libqt6widgets6", "libcurl4", "libutf8proc", "libqscintilla2-qt6",
                    "libqt6httpserver6", "libqt6websockets6", "libqrencode4"):
            self.assertIn(lib, fields)
        control = os.path.join(self.tmp, "control")
        subprocess.run(["dpkg-deb", "-e", self.deb, control], check=True)
        with open(os.path.join(control, "conffiles"), encoding="utf-8") as f:
            self.assertEqual(f.read().split(), ["/etc/tarvel/tarvel.ini"])
        missing = [f for f in EXPECTED_FILES if not os.path.isfile(os.path.join(self.root, f))]
        self.assertEqual(missing, [])

    def test_lintian_reports_no_error(self):
        p = run(["lintian", "--fail-on", "error", self.deb], env=self.env, timeout=900)
        errors = [line for line in p.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], p.stdout + p.stderr)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)

    def test_desktop_entries_and_appstream_data_validate(self):
        for entry in glob.glob(os.path.join(self.root, "usr/share/applications/*.desktop")):
            p = run(["desktop-file-validate", entry])
            self.assertEqual((p.returncode, p.stdout.strip()), (0, ""), entry + p.stderr)
            with open(entry, encoding="utf-8") as f:
                text = f.read()
            self.assertIn("Categories=Education;", text)
            self.assertRegex(text, r"\nName=[^\n]*[а-яА-Я]")
            self.assertRegex(text, r"\nComment=[^\n]*[а-яА-Я]")
        metainfo = os.path.join(self.root, "usr/share/metainfo/ru.tarvel.Tarvel.metainfo.xml")
        p = run(["appstreamcli", "validate", "--no-net", metainfo], env=self.env)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)

    def start_environment(self, name):
        """A working folder of its own, the root's settings, a read-only bin folder."""
        work = os.path.join(self.tmp, "work-" + name)
        os.makedirs(work)
        with open(os.path.join(self.root, "etc/tarvel/tarvel.ini"), "w", encoding="utf-8") as f:
            f.write(SETTINGS)
        os.chmod(os.path.join(self.root, "usr/bin"), 0o555)
        return work

    def state_logs(self, program):
        return glob.glob(os.path.join(self.home, ".local/state/tarvel", program + " *.log"))

    def assert_bin_untouched(self):
        names = sorted(os.listdir(os.path.join(self.root, "usr/bin")))
        self.assertEqual(names, ["tarvel", "tarvel-class", "tarvel-run"])

    def test_runner_from_the_unpacked_root(self):
        work = self.start_environment("runner")
        with open(os.path.join(work, "p.asm"), "w", encoding="utf-8") as f:
            f.write("MOV [1999], 7\nHLT\n")
        runner = os.path.join(self.root, "usr/bin/tarvel-run")
        p = run([runner, "--json", "--no-delay", "p.asm"], cwd=work, env=self.env, timeout=60)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        report = json.loads(p.stdout)
        self.assertIn("X", report["registers"])  # a register of the root's settings
        self.assertEqual(len(report["memory"]), 2000)
        self.assertEqual(report["memory"][1999], 7)
        self.assertEqual(len(self.state_logs("tarvel-run")), 1)
        self.assert_bin_untouched()

    def test_window_from_the_unpacked_root(self):
        work = self.start_environment("window")
        env = dict(self.env, QT_QPA_PLATFORM="offscreen")
        window = subprocess.Popen([os.path.join(self.root, "usr/bin/tarvel")], cwd=work, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        log = ""
        try:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and window.poll() is None:
                logs = self.state_logs("tarvel")
                if logs:
                    with open(logs[0], encoding="utf-8") as f:
                        log = f.read()
                    if "Задано слово" in log:
                        break
                time.sleep(0.2)
        finally:
            window.send_signal(signal.SIGTERM)
            output = window.communicate(timeout=30)[0].decode("utf-8", "replace")
        self.assertIn("Application Started", log, output)
        self.assertIn("Задано слово", log, output)  # dictionary and font from usr/share/tarvel
        self.assert_bin_untouched()


if __name__ == "__main__":
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:  # scripts/install-deps.sh installs them
        print("SKIPPED: missing " + " ".join(missing))
        sys.exit(77)
    unittest.main(verbosity=2)
