#!/usr/bin/python3
"""The workbench as a screen reader finds it: the tree read through AT-SPI, a letter task and an
expression task solved by what the tree says alone, the messages heard as notifications.

Run inside its own D-Bus session (dbus-run-session) by screen_reader.sh; it starts Xvfb and the
workbench itself. Exit code 77 (skipped) without Xvfb or pyatspi."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import pyatspi
except Exception as e:  # noqa: BLE001 - any missing piece means the test cannot run here
    print(f"SKIPPED: no pyatspi ({e})")
    sys.exit(SKIP)

APP_DIR, TMP = sys.argv[1], sys.argv[2]
failures = []
heard = []  # the notifications, in order


def check(ok, what):
    if not ok:
        failures.append(what)
        print("problem:", what, file=sys.stderr)
    return ok


def spin(seconds, until=lambda: False):
    """Runs the event loop for up to Seconds, or until Until holds."""
    deadline = time.monotonic() + seconds
    ctx = GLib.MainContext.default()
    while time.monotonic() < deadline and not until():
        while ctx.pending():
            ctx.iteration(False)
        time.sleep(0.02)
    return until()


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    if node is None or depth > 40:
        return out
    out.append(node)
    try:
        count = node.childCount
    except Exception:  # noqa: BLE001 - a node gone while walking
        return out
    for i in range(count):
        try:
            walk(node.getChildAtIndex(i), depth + 1, out)
        except Exception:  # noqa: BLE001
            pass
    return out


def role(node):
    try:
        return node.getRoleName()
    except Exception:  # noqa: BLE001
        return ""


def find(root, pred):
    return [n for n in walk(root) if pred(n)]


def named(root, name, role_name=None):
    found = find(root, lambda n: n.name == name and (role_name is None or role(n) == role_name))
    return found[0] if found else None


def on_event(event):
    if event.type.startswith("object:state-changed:showing") and event.detail1 and \
            role(event.source) == "notification":
        heard.append(event.source.name)


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1366x768x24",
                             "-nolisten", "tcp"], pass_fds=(w,))
    os.close(w)
    number = b""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    return xvfb, ":" + number.decode().strip()


def set_program(editor, text):
    editable = editor.queryEditableText()
    editable.setTextContents(text)


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            return action.doAction(i)
    return action.doAction(0)


def run_and_hear(start, what, seconds=15):
    before = len(heard)
    press(start)
    spin(seconds, lambda: any(what in h for h in heard[before:]))
    return heard[before:]


def task_lines(root):
    task = named(root, "Текст задания")
    if task is None:
        return []
    return [n.name for n in walk(task) if role(n) == "label" and n.name]


def main():
    if not shutil.which("Xvfb"):
        print("SKIPPED: needs Xvfb")
        return SKIP
    os.makedirs(TMP, exist_ok=True)
    work = tempfile.mkdtemp(prefix="e2e-reader-", dir=TMP)
    app = os.path.join(work, "app")
    os.makedirs(app)
    for f in os.listdir(APP_DIR):
        p = os.path.join(APP_DIR, f)
        if os.path.isfile(p) and not f.endswith(".log") and f != "tarvel.ini":
            shutil.copy(p, app)
    with open(os.path.join(app, "tarvel.ini"), "w", encoding="utf-8") as ini:
        ini.write("[Tasks]\nLetterInAnyCoords=1\nAdd=1\n")
    home = os.path.join(work, "home")
    os.makedirs(home)

    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home,
               XDG_STATE_HOME=os.path.join(home, "state"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1", NO_AT_BRIDGE="0")
    env.pop("WAYLAND_DISPLAY", None)
    os.environ["DISPLAY"] = display
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env)
    time.sleep(1)
    workbench = subprocess.Popen([os.path.join(app, "tarvel")], cwd=app, env=env)
    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing")
    try:
        return scenario()
    finally:
        for p in (workbench, bus, xvfb):
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(work, ignore_errors=True)


def the_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "tarvel":
            return a
    return None


def scenario():
    if not spin(20, lambda: the_app() is not None and named(the_app(), "Программа", "text")):
        print("FAIL: the workbench never showed in the accessibility tree")
        return 1
    root = the_app()
    # The first task is shown after start-up: wait for its text.
    spin(15, lambda: any("букв" in line.lower() for line in task_lines(root)))

    nodes = walk(root)
    print(f"objects in the tree: {len(nodes)}")
    # Every control and drawn widget is named.
    controls = {"push button", "text", "slider", "spin button", "combo box", "table",
                "tool bar", "menu bar", "panel", "image", "label", "notification", "check box",
                "radio button", "page tab", "scroll bar"}
    for n in nodes:
        if role(n) in controls and role(n) not in ("label", "scroll bar") and n.name == "":
            # A plain container holding only named children says nothing itself; anything a
            # pupil can reach must.
            if role(n) == "panel" and n.childCount > 0:
                continue
            check(False, f"unnamed {role(n)}")
    for name, r in [("Программа", "text"), ("Сообщения", "text"), ("Скорость выполнения", "slider"),
                    ("Панель инструментов", "tool bar"), ("Монитор и регистры", None),
                    ("Монитор", "image"), ("Регистр A: 0", "label"), ("Флаг Z: 0", "label"),
                    ("Пуск или стоп", "push button"), ("Образец", None)]:
        check(named(root, name, r) is not None, f"no {r or 'object'} named {name!r}")
    monitor = named(root, "Монитор", "image")
    if monitor is not None:
        check(re.search(r"80 на 72 точек, светятся: 0", monitor.description or ""),
              f"monitor described as {monitor.description!r}")

    # --- the letter task, from the tree alone ---
    lines = task_lines(root)
    print("task:", " / ".join(lines))
    grid = named(root, "Образец")
    rows = []
    if check(grid is not None, "no letter grid"):
        rows = [grid.getChildAtIndex(i).name for i in range(grid.childCount)]
    print("grid:", rows)
    values = [int(m.group(1)) for m in (re.search(r"= (\d+)$", r) for r in rows) if m]
    check(len(values) == 8, f"grid rows give {len(values)} bytes")
    editor = named(root, "Программа", "text")
    start = named(root, "Пуск или стоп", "push button")
    # An error first: it is heard with its line.
    set_program(editor, "MOV A, 1\nFOO\n")
    said = run_and_hear(start, "в строке 2")
    check(any("в строке 2" in s for s in said), f"the error was not heard: {said}")
    program = "".join(f"MOV [{row * 10}], {v}\n" for row, v in enumerate(values))
    set_program(editor, program)
    said = run_and_hear(start, "выполнено!", 20)
    check(any("выполнено!" in s for s in said), f"the letter task's verdict was not heard: {said}")
    spin(5, lambda: named(root, "Регистр A: 0") is not None)
    monitor = named(root, "Монитор", "image")
    lit = sum(bin(v).count("1") for v in values)
    check(monitor is not None and f"светятся: {lit}" in (monitor.description or ""),
          f"monitor after the letter: {monitor.description if monitor else None!r}")

    # --- the expression task ---
    spin(15, lambda: any("выражения" in line for line in task_lines(root)))
    lines = task_lines(root)
    print("task:", " / ".join(lines))
    expr = next((line for line in lines if re.fullmatch(r"\d+\+\d+", line)), None)
    reg = next((m.group(1) for m in (re.search(r"в регистр (\w+)", line) for line in lines) if m), None)
    if check(expr is not None and reg is not None, f"the expression task reads {lines}"):
        a, b = expr.split("+")
        set_program(editor, f"MOV {reg}, {a}\n")
        said = run_and_hear(start, "не выполнено", 15)
        check(any("должно быть" in s for s in said), f"the refusal was not heard: {said}")
        set_program(editor, f"MOV {reg}, {a}\nADD {reg}, {b}\n")
        said = run_and_hear(start, "выполнено!", 20)
        check(any("выполнено!" in s for s in said), f"the expression verdict was not heard: {said}")
        value = int(a) + int(b)
        spin(5, lambda: named(root, f"Регистр {reg}: {value}") is not None)
        check(named(root, f"Регистр {reg}: {value}") is not None,
              f"register {reg} does not read {value}")
    print("heard:", heard)
    if failures:
        print("FAIL:", failures[0])
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
