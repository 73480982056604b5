#!/usr/bin/python3
"""The workbench as a screen reader finds it: the tree read through AT-SPI, a letter task and an
expression task solved by what the tree says alone, the messages heard as notifications.

Run inside its own D-Bus session (dbus-run-session) by screen_reader.sh; it starts Xvfb and the
workbench itself. Exit code 77 (skipped) without Xvfb or pyatspi."""
import os
import re
import shutil
import random
import signal
import subprocess
import sys
import tempfile
import time
import functools

print = functools.partial(print, flush=True)  # noqa: A001 - lines in order with the children's

SKIP = 77
try:
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import pyatspi
except Exception as e:  # noqa: BLE001 - any missing piece means the test cannot run here
    print(f"SKIPPED: no pyatspi ({e})")
    sys.exit(SKIP)

APP_DIR, TMP = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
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
    """Xvfb on a free display picked at random, away from the low numbers other tests take."""
    for _ in range(5):
        number = random.randrange(300, 900)
        if os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1366x768x24",
                                 "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and xvfb.poll() is None and \
                not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            time.sleep(0.1)
        # Under load the server takes a while to answer after its socket appears.
        while time.monotonic() < deadline and xvfb.poll() is None and shutil.which("xdotool") \
                and subprocess.run(["xdotool", "getmouselocation"], env=dict(
                    os.environ, DISPLAY=f":{number}"), capture_output=True).returncode != 0:
            time.sleep(0.2)
        time.sleep(0.3)
        if xvfb.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return xvfb, f":{number}"
        xvfb.kill()
        xvfb.wait()
    return None, None


def set_program(editor, text):
    editable = editor.queryEditableText()
    editable.setTextContents(text)


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            return action.doAction(i)
    return action.doAction(0)


def key_f5():
    """F5 as a pupil presses it, into the main window (its title starts with "Тарвел")."""
    found = subprocess.run(["xdotool", "search", "--name", "^Тарвел"], capture_output=True,
                           text=True, timeout=10).stdout.split()
    if not found:
        return False
    subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], timeout=10, check=False)
    return subprocess.run(["xdotool", "key", "F5"], timeout=10).returncode == 0


def run_and_hear(start, what, seconds=15):
    before = len(heard)
    if not (shutil.which("xdotool") and key_f5()):
        try:
            press(start)
        except GLib.Error:
            pass  # a fast run answers the action only once it and its verdict are over
    spin(seconds, lambda: any(what in h for h in heard[before:]))
    return heard[before:]


def task_lines(root):
    task = named(root, "Текст задания")
    if task is None:
        return []
    return [n.name for n in walk(task) if role(n) == "label" and n.name]


def main():
    # A hang fails the test instead of holding it: an AT-SPI call into a stuck window waits long.
    signal.signal(signal.SIGALRM, lambda *_: (print("FAIL: no end after 150 s", flush=True), os._exit(1)))
    signal.alarm(150)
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
    if xvfb is None:
        print("FAIL: Xvfb did not start")
        return 1
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=home,
               XDG_STATE_HOME=os.path.join(home, "state"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1", NO_AT_BRIDGE="0")
    env.pop("WAYLAND_DISPLAY", None)
    os.environ["DISPLAY"] = display
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env)
    time.sleep(1)
    workbench = subprocess.Popen([os.path.join(app, "tarvel")], cwd=app, env=env)
    time.sleep(3)
    if workbench.poll() is not None:  # the display refused it once under load: once more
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
            chain, p = [], n.parent
            while p is not None and len(chain) < 6:
                chain.append(f"{role(p)}:{p.name}")
                p = p.parent
            check(False, f"unnamed {role(n)} in {' < '.join(chain)}")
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
    # Full speed: a timed run is not what is tried here.
    speed = named(root, "Скорость выполнения", "slider")
    if check(speed is not None, "no speed slider"):
        value = speed.queryValue()
        value.currentValue = value.maximumValue
    editor = named(root, "Программа", "text")
    start = named(root, "Пуск или стоп", "push button")
    # An error first: it is heard with its line.
    set_program(editor, "MOV A, 1\nFOO\n")
    said = run_and_hear(start, "в строке 2", 30)
    check(any("в строке 2" in s for s in said), f"the error was not heard: {said}")
    program = "".join(f"MOV [{row * 10}], {v}\n" for row, v in enumerate(values))
    set_program(editor, program)
    said = run_and_hear(start, "выполнено!", 40)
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
        said = run_and_hear(start, "не выполнено", 30)
        check(any("должно быть" in s for s in said), f"the refusal was not heard: {said}")
        set_program(editor, f"MOV {reg}, {a}\nADD {reg}, {b}\n")
        said = run_and_hear(start, "выполнено!", 40)
        check(any("выполнено!" in s for s in said), f"the expression verdict was not heard: {said}")
        value = int(a) + int(b)
        spin(5, lambda: named(root, f"Регистр {reg}: {value}") is not None)
        check(named(root, f"Регистр {reg}: {value}") is not None,
              f"register {reg} does not read {value}")
    print("heard:", heard)
    memo = named(root, "Сообщения", "text")
    if memo is not None:
        text = memo.queryText()
        print("message box:", repr(text.getText(0, text.characterCount)))
    print("roles:", sorted({role(n) for n in walk(root)}))
    if failures:
        print("FAIL:", failures[0])
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
