#pragma once
// What the tests of the workbench under a window manager share: the X server and openbox they
// start, the application folder they copy, and xdotool to drive and read the windows. The first
// failure is kept to be printed at the end.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>

namespace e2e {

constexpr int SkipExitCode = 77;

inline QString xdotool;
inline QString display;
inline QString failure;

inline QProcessEnvironment Environment(const QString& home) {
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

inline bool Fail(const QString& text) {
  std::fprintf(stderr, "problem: %s\n", qPrintable(text));
  if (failure.isEmpty()) failure = text;
  return false;
}

inline void Note(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

// Waits with this process's events served (a test that reads the screen needs them).
inline void Pause(int ms) {
  for (QDeadlineTimer t(ms); !t.hasExpired(); QThread::msleep(20))
    QCoreApplication::processEvents();
}

// A tool with a deadline: its output, or empty with the failure noted unless Quiet.
inline QString Run(const QString& program, const QStringList& args, bool quiet = false,
                   int timeoutMs = 20000) {
  QProcess p;
  p.setProcessEnvironment(Environment({}));
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished(1000);
    if (!quiet) Fail(program + ' ' + args.join(' ') + QStringLiteral(" failed"));
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QString Xdo(const QStringList& args, bool quiet = false) {
  return Run(xdotool, args, quiet);
}

// The visible window whose title matches, waited for.
inline QString FindWindow(const QString& titlePattern) {
  return Xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--name"), titlePattern})
      .section('\n', 0, 0);
}

// The application's windows mapped now (its menus among them once they drop down).
inline QStringList VisibleWindows() {
  return Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--classname"), QStringLiteral("tarvel")},
             true)
      .split('\n', Qt::SkipEmptyParts);
}

inline QRect WindowGeometry(const QString& window) {
  int x = -1, y = -1, w = 0, h = 0;
  for (const QString& line :
       Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split('\n')) {
    const int value = line.section('=', 1).toInt();
    if (line.startsWith("X=")) x = value;
    if (line.startsWith("Y=")) y = value;
    if (line.startsWith("WIDTH=")) w = value;
    if (line.startsWith("HEIGHT=")) h = value;
  }
  return QRect(x, y, w, h);
}

inline QString Title(const QString& window) {
  return Xdo({QStringLiteral("getwindowname"), window});
}

// The popup a key drops down (a new window of the application just below the main window's
// top), or empty when none comes within the time.
inline QString DroppedMenu(const QStringList& before, const QRect& main, int waitMs) {
  for (QDeadlineTimer t(waitMs); !t.hasExpired(); Pause(50))
    for (const QString& id : VisibleWindows())
      if (!before.contains(id) && !Title(id).startsWith(QStringLiteral("Задание"))) {
        const QRect g = WindowGeometry(id);
        if (g.height() > 40 && g.width() > 60 && g.y() >= main.y() - 40 && g.y() <= main.y() + 120)
          return id;
      }
  return {};
}

// A program that dies with this test, and is killed when the test is done with it.
struct TChild {
  ~TChild() {
    if (Process.state() != QProcess::NotRunning) {
      Process.kill();
      Process.waitForFinished(3000);
    }
  }
  QProcess Process;
};

inline void StartChild(TChild& child, const QString& program, const QStringList& args,
                       const QString& home = {}, const QString& dir = {}) {
  child.Process.setProcessEnvironment(Environment(home));
  if (!dir.isEmpty()) child.Process.setWorkingDirectory(dir);
  child.Process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  child.Process.start(program, args);
}

// Xvfb, openbox and xdotool; false (the test is skipped) when one is not on PATH.
struct TXTools {
  QString Xvfb, Openbox;
};
inline bool FindXTools(TXTools& tools) {
  tools.Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  tools.Openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (!tools.Xvfb.isEmpty() && !tools.Openbox.isEmpty() && !xdotool.isEmpty()) return true;
  std::printf("SKIPPED: needs Xvfb, openbox and xdotool on PATH\n");
  return false;
}

// An X server with one Width x Height screen; its display goes into `display`.
inline bool StartXServer(TChild& server, const QString& xvfb, int width, int height) {
  // -displayfd 1: the server writes its display number to this process once it accepts.
  StartChild(server, xvfb,
             {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
              QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  for (QDeadlineTimer t(10000); display.isEmpty() && !t.hasExpired();) {
    server.Process.waitForReadyRead(200);
    const QString line = QString::fromUtf8(server.Process.readLine()).trimmed();
    if (!line.isEmpty()) display = QLatin1Char(':') + line;
  }
  if (display.isEmpty()) std::printf("FAIL: Xvfb did not report a display\n");
  return !display.isEmpty();
}

// openbox, waited for until it manages the screen (it then names its desktops): a window mapped
// while it is still starting can stay hidden.
inline bool StartWindowManager(TChild& wm, const QString& openbox) {
  StartChild(wm, openbox, {QStringLiteral("--sm-disable")});
  if (!wm.Process.waitForStarted(5000)) return Fail(QStringLiteral("openbox did not start"));
  for (QDeadlineTimer t(10000); !t.hasExpired(); Pause(50))
    if (!Xdo({QStringLiteral("get_num_desktops")}, true).isEmpty()) return true;
  return Fail(QStringLiteral("openbox does not manage the screen"));
}

// The assembled application folder copied into Dir/app, without its logs and its settings.
inline QString CopyApp(const QTemporaryDir& dir, const QString& appDir) {
  const QString copy = dir.filePath(QStringLiteral("app"));
  QDir().mkpath(copy);
  for (const QFileInfo& f : QDir(appDir).entryInfoList(QDir::Files)) {
    if (f.suffix() == QStringLiteral("log") || f.fileName() == QStringLiteral("tarvel.ini"))
      continue;
    QFile::copy(f.filePath(), copy + '/' + f.fileName());
  }
  return copy;
}

} // namespace e2e
