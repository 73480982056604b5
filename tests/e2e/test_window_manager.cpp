// The workbench under a real window manager (openbox in Xvfb) on a 1024 x 768 projector screen:
// the main window opens within the screen; a program typed and then lost to SIGKILL is offered
// back at the next start ("Да" by default, Enter), and SIGTERM closes the window without a
// question, keeping the program. F10 and a bare Alt visibly drop a menu down; zoom 4x then 1x
// by keys gives the window's size back. Exit code 77 (skipped) without Xvfb, openbox or xdotool.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int SkipExitCode = 77;
constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

QString xdotool;
QString display;
QString failure;

QProcessEnvironment Environment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  if (!home.isEmpty()) {
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
  }
  return env;
}

bool Fail(const QString& text) {
  std::fprintf(stderr, "problem: %s\n", qPrintable(text));
  if (failure.isEmpty()) failure = text;
  return false;
}

// xdotool with a deadline; its output, or empty with the failure noted.
QString Xdo(const QStringList& args, int timeoutMs = 20000) {
  QProcess p;
  p.setProcessEnvironment(Environment({}));
  p.start(xdotool, args);
  if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished(1000);
    Fail(QStringLiteral("xdotool ") + args.join(' ') + QStringLiteral(" failed"));
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible window with this exact title, waited for.
QString FindWindow(const QString& titlePattern) {
  return Xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--name"), titlePattern})
      .section('\n', 0, 0);
}

// The application's windows that are mapped now (its menus among them once they drop down).
QStringList VisibleWindows() {
  QProcess p;
  p.setProcessEnvironment(Environment({}));
  p.start(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--classname"), QStringLiteral("tarvel")});
  p.waitForFinished(10000);
  return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

struct TGeometry {
  int X = -1, Y = -1, Width = 0, Height = 0;
};

TGeometry WindowGeometry(const QString& window) {
  TGeometry g;
  const QString shell =
      Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
  for (const QString& line : shell.split('\n')) {
    const int value = line.section('=', 1).toInt();
    if (line.startsWith("X=")) g.X = value;
    if (line.startsWith("Y=")) g.Y = value;
    if (line.startsWith("WIDTH=")) g.Width = value;
    if (line.startsWith("HEIGHT=")) g.Height = value;
  }
  return g;
}

// A key pressed in the main window drops a menu down: a new window of the application appears
// just below the top of the main window; Esc closes it, a second Esc leaves the menu bar, and
// the keys are the editor's again (the typing that follows shows it).
bool KeyDropsMenu(const TGeometry& main, const QString& key) {
  const QStringList before = VisibleWindows();
  Xdo({QStringLiteral("key"), key});
  QString menu;
  for (QDeadlineTimer t(10000); menu.isEmpty() && !t.hasExpired(); QThread::msleep(50))
    for (const QString& id : VisibleWindows())
      if (!before.contains(id) &&
          !Xdo({QStringLiteral("getwindowname"), id}).startsWith(QStringLiteral("Задание"))) {
        // A popup of some items, below the menu bar (xdotool reports a framed window's place
        // a little off, so within a margin).
        const TGeometry g = WindowGeometry(id);
        if (g.Height > 40 && g.Width > 60 && g.Y >= main.Y - 40 && g.Y <= main.Y + 120)
          menu = id;
      }
  if (menu.isEmpty()) return Fail(key + QStringLiteral(" dropped no menu down"));
  const TGeometry g = WindowGeometry(menu);
  std::fprintf(stderr, "%s: a menu %dx%d at %d,%d\n", qPrintable(key), g.Width, g.Height, g.X,
               g.Y);
  Xdo({QStringLiteral("key"), QStringLiteral("Escape")});
  for (QDeadlineTimer t(10000); !t.hasExpired(); QThread::msleep(50))
    if (!VisibleWindows().contains(menu)) {
      // The second Esc leaves the menu bar (after a bare Alt it has the keys).
      Xdo({QStringLiteral("key"), QStringLiteral("Escape")});
      return true;
    }
  return Fail(key + QStringLiteral(": Esc left the menu open"));
}

struct TChild {
  ~TChild() {
    if (Process.state() != QProcess::NotRunning) {
      Process.kill();
      Process.waitForFinished(3000);
    }
  }
  QProcess Process;
};

void StartChild(TChild& child, const QString& program, const QStringList& args,
                const QString& home = {}) {
  child.Process.setProcessEnvironment(Environment(home));
  child.Process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  child.Process.start(program, args);
}

bool WaitForFile(const QString& path, bool exists, int timeoutMs) {
  for (QDeadlineTimer t(timeoutMs); !t.hasExpired(); QThread::msleep(50))
    if (QFileInfo::exists(path) == exists) return true;
  return false;
}

bool Run(const QString& appDir, const QString& home, const QString& openbox) {
  const QString kept = home + QStringLiteral("/state/tarvel/unsaved.ini");
  TChild wm;
  StartChild(wm, openbox, {QStringLiteral("--sm-disable")});
  if (!wm.Process.waitForStarted(5000)) return Fail(QStringLiteral("openbox did not start"));
  // A window mapped while openbox is still starting can stay hidden: wait until it manages the
  // screen (it then names its desktops), as a session's window manager does before any program.
  bool managing = false;
  for (QDeadlineTimer t(10000); !managing && !t.hasExpired(); QThread::msleep(50)) {
    QProcess p;
    p.setProcessEnvironment(Environment({}));
    p.start(xdotool, {QStringLiteral("get_num_desktops")});
    managing = p.waitForFinished(5000) && p.exitCode() == 0;
  }
  if (!managing) return Fail(QStringLiteral("openbox does not manage the screen"));

  TChild app;
  StartChild(app, appDir + QStringLiteral("/tarvel"), {}, home);
  QString window = FindWindow(QStringLiteral("^Тарвел$"));
  if (window.isEmpty()) return false;
  Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});

  // The whole window (its frame included) within the 1024 x 768 screen at 1x.
  const QString geometry = Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
  int x = -1, y = -1, w = 0, h = 0;
  for (const QString& line : geometry.split('\n')) {
    const QString value = line.section('=', 1);
    if (line.startsWith("X=")) x = value.toInt();
    if (line.startsWith("Y=")) y = value.toInt();
    if (line.startsWith("WIDTH=")) w = value.toInt();
    if (line.startsWith("HEIGHT=")) h = value.toInt();
  }
  std::fprintf(stderr, "main window %dx%d at %d,%d\n", w, h, x, y);
  if (x < 0 || y < 0 || x + w > ScreenWidth || y + h > ScreenHeight || w < ScreenWidth / 2)
    return Fail(QStringLiteral("the window %1x%2 at %3,%4 does not use or fit the 1024x768 screen")
                    .arg(w).arg(h).arg(x).arg(y));

  // F10 and a bare Alt drop the first menu down, to be seen; Esc gives the keys back (the
  // typing below reaches the editor).
  const TGeometry main = WindowGeometry(window);
  if (!KeyDropsMenu(main, QStringLiteral("F10"))) return false;
  if (!KeyDropsMenu(main, QStringLiteral("Alt_L"))) return false;

  // A program typed, then the process killed: the program is kept.
  Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("MOV A, 7")});
  if (FindWindow(QStringLiteral("^Тарвел\\*$")).isEmpty()) return false;
  if (!WaitForFile(kept, true, 15000)) return Fail(QStringLiteral("the program was not kept"));
  app.Process.kill();
  app.Process.waitForFinished(5000);

  // The next start asks; Enter is "Да"; the restored program is unsaved again.
  TChild again;
  StartChild(again, appDir + QStringLiteral("/tarvel"), {}, home);
  if (FindWindow(QStringLiteral("^Тарвел$")).isEmpty()) return false;
  const QString question = FindWindow(QStringLiteral("^Восстановление$"));
  if (question.isEmpty()) return Fail(QStringLiteral("no question about the kept program"));
  Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), question});
  Xdo({QStringLiteral("key"), QStringLiteral("--window"), question, QStringLiteral("Return")});
  if (FindWindow(QStringLiteral("^Тарвел\\*$")).isEmpty())
    return Fail(QStringLiteral("the kept program was not offered back"));

  // Zoom by keys: 4x grows the window, 1x gives the size it had back.
  const QString restored = FindWindow(QStringLiteral("^Тарвел\\*$"));
  Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), restored});
  const TGeometry before = WindowGeometry(restored);
  auto settles = [&](const QString& key, auto done) {
    Xdo({QStringLiteral("key"), QStringLiteral("--window"), restored, key});
    TGeometry now;
    for (QDeadlineTimer t(10000); !t.hasExpired(); QThread::msleep(100)) {
      now = WindowGeometry(restored);
      if (done(now)) return true;
    }
    return Fail(QStringLiteral("%1: the window is %2x%3 (it was %4x%5)")
                    .arg(key).arg(now.Width).arg(now.Height).arg(before.Width).arg(before.Height));
  };
  if (!settles(QStringLiteral("ctrl+alt+4"), [&](const TGeometry& g) {
        return g.Width > before.Width || g.Height > before.Height;
      }))
    return false;
  if (!settles(QStringLiteral("ctrl+alt+1"), [&](const TGeometry& g) {
        return std::abs(g.Width - before.Width) <= 2 && std::abs(g.Height - before.Height) <= 2;
      }))
    return false;
  std::fprintf(stderr, "zoom 4x then 1x: %dx%d again\n", before.Width, before.Height);

  // SIGTERM: the window closes without a question and the program stays kept.
  again.Process.terminate();
  if (!again.Process.waitForFinished(10000))
    return Fail(QStringLiteral("SIGTERM did not close the window (a question left open?)"));
  if (!QFileInfo::exists(kept)) return Fail(QStringLiteral("SIGTERM lost the kept program"));
  return true;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xvfb.isEmpty() || openbox.isEmpty() || xdotool.isEmpty()) {
    std::printf("SKIPPED: needs Xvfb, openbox and xdotool on PATH\n");
    return SkipExitCode;
  }
  const QString tmpRoot = QStringLiteral(TARVEL_TEST_TMP);
  QDir().mkpath(tmpRoot);
  QTemporaryDir dir(tmpRoot + QStringLiteral("/e2e-wm-XXXXXX"));
  const QString appDir = dir.filePath(QStringLiteral("app"));
  QDir().mkpath(appDir);
  for (const QFileInfo& f : QDir(QStringLiteral(TARVEL_APP_DIR)).entryInfoList(QDir::Files)) {
    if (f.suffix() == QStringLiteral("log") || f.fileName() == QStringLiteral("tarvel.ini")) continue;
    QFile::copy(f.filePath(), appDir + '/' + f.fileName());
  }
  {
    QFile ini(appDir + QStringLiteral("/tarvel.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Tasks]\nLetterInAnyCoords=2\n");
  }
  const QString home = dir.filePath(QStringLiteral("home"));
  QDir().mkpath(home);

  // -displayfd 1: the server writes its display number to this process once it accepts.
  TChild server;
  StartChild(server, xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight),
                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  for (QDeadlineTimer t(10000); display.isEmpty() && !t.hasExpired();) {
    server.Process.waitForReadyRead(200);
    const QString line = QString::fromUtf8(server.Process.readLine()).trimmed();
    if (!line.isEmpty()) display = QLatin1Char(':') + line;
  }
  if (display.isEmpty()) {
    std::printf("FAIL: Xvfb did not report a display\n");
    return 1;
  }
  const bool ok = Run(appDir, home, openbox);
  std::printf("%s\n", ok ? "PASS" : qPrintable(QStringLiteral("FAIL: ") + failure));
  return ok ? 0 : 1;
}
