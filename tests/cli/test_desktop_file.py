#!/usr/bin/env python3
"""The launcher that `make app` writes: valid for the desktop, named in Russian, its icon a PNG
beside it, and started in the program's own folder."""
import configparser
import shutil
import subprocess
import sys
from pathlib import Path

app = Path(sys.argv[1])
desktop = app / "tarvel.desktop"
validator = shutil.which("desktop-file-validate")
if not validator:
    sys.exit("desktop-file-validate is missing (package desktop-file-utils)")
result = subprocess.run([validator, str(desktop)], capture_output=True, text=True)
if result.returncode != 0 or result.stdout.strip():
    sys.exit("desktop-file-validate: " + result.stdout + result.stderr)

entry = configparser.ConfigParser(interpolation=None)
entry.optionxform = str
entry.read(desktop, encoding="utf-8")
e = entry["Desktop Entry"]
problems = []
if e.get("Name") != "Тарвел":
    problems.append("Name " + repr(e.get("Name")))
if not any("а" <= ch <= "я" for ch in e.get("Comment", "").lower()):
    problems.append("Comment not in Russian")
if Path(e.get("Path", "")).resolve() != app.resolve():
    problems.append("Path " + repr(e.get("Path")))
icon = Path(e.get("Icon", ""))
if icon.parent.resolve() != app.resolve() or icon.read_bytes()[:8] != b"\x89PNG\r\n\x1a\n":
    problems.append("Icon " + repr(e.get("Icon")))
exe = Path(e.get("Exec", "").strip('"'))
if not exe.is_file() or exe.parent.resolve() != app.resolve():
    problems.append("Exec " + repr(e.get("Exec")))
if problems:
    sys.exit("; ".join(problems))
print("ok")
