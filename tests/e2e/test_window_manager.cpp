// The workbench under a real window manager (openbox in Xvfb) on a 1024 x 768 projector screen:
// the main window opens within the screen; a program typed and then lost to SIGKILL is offered
// back at the next start ("Да" by default, Enter), and SIGTERM closes the window without a
// question, keeping the program. F10 and a bare Alt visibly drop a menu down; zoom 4x then 1x
// by keys gives the window's size back. Exit code 77 (skipped) without Xvfb, openbox or xdotool.
#include <QCoreApplication>
#include <QFile>

#include <cstdlib>

#include "XSession.h"

using namespace e2e;

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

// A key pressed in the main window drops a menu down: a new window of the application appears
// just below the top of the main window; Esc closes it, a second Esc leaves the menu bar, and
// the keys are the editor's again (the typing that follows shows it).
bool KeyDropsMenu(const QRect& main, const QString& key) {
  const QStringList before = VisibleWindows();
  Xdo({QStringLiteral("key"), key});
  const QString menu = DroppedMenu(before, main, 10000);
  if (menu.isEmpty()) return Fail(key + QStringLiteral(" dropped no menu down"));
  const QRect g = WindowGeometry(menu);
  std::fprintf(stderr, "%s: a menu %dx%d at %d,%d\n", qPrintable(key), g.width(), g.height(), g.x(),
               g.y());
  Xdo({QStringLiteral("key"), QStringLiteral("Escape")});
  for (QDeadlineTimer t(10000); !t.hasExpired(); QThread::msleep(50))
    if (!VisibleWindows().contains(menu)) {
      // The second Esc leaves the menu bar (after a bare Alt it has the keys).
      Xdo({QStringLiteral("key"), QStringLiteral("Escape")});
      return true;
    }
  return Fail(key + QStringLiteral(": Esc left the menu open"));
}

bool WaitForFile(const QString& path, bool exists, int timeoutMs) {
  for (QDeadlineTimer t(timeoutMs); !t.hasExpired(); QThread::msleep(50))
    if (QFileInfo::exists(path) == exists) return true;
  return false;
}

bool RunAll(const QString& appDir, const QString& home, const QString& openbox) {
  const QString kept = home + QStringLiteral("/state/tarvel/unsaved.ini");
  TChild wm;
  if (!StartWindowManager(wm, openbox)) return false;

  TChild app;
  StartChild(app, appDir + QStringLiteral("/tarvel"), {}, home);
  QString window = FindWindow(QStringLiteral("^Тарвел$"));
  if (window.isEmpty()) return false;
  Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});

  // The whole window (its frame included) within the 1024 x 768 screen at 1x.
  const QString geometry =
      Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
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
                    .arg(w)
                    .arg(h)
                    .arg(x)
                    .arg(y));

  // F10 and a bare Alt drop the first menu down, to be seen; Esc gives the keys back (the
  // typing below reaches the editor).
  const QRect main = WindowGeometry(window);
  if (!KeyDropsMenu(main, QStringLiteral("F10"))) return false;
  if (!KeyDropsMenu(main, QStringLiteral("Alt_L"))) return false;

  // A program typed, then the process killed: the program is kept.
  Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
       QStringLiteral("MOV A, 7")});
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
  const QRect before = WindowGeometry(restored);
  auto settles = [&](const QString& key, auto done) {
    Xdo({QStringLiteral("key"), QStringLiteral("--window"), restored, key});
    QRect now;
    for (QDeadlineTimer t(10000); !t.hasExpired(); QThread::msleep(100)) {
      now = WindowGeometry(restored);
      if (done(now)) return true;
    }
    return Fail(QStringLiteral("%1: the window is %2x%3 (it was %4x%5)")
                    .arg(key)
                    .arg(now.width())
                    .arg(now.height())
                    .arg(before.width())
                    .arg(before.height()));
  };
  if (!settles(QStringLiteral("ctrl+alt+4"), [&](const QRect& g) {
        return g.width() > before.width() || g.height() > before.height();
      }))
    return false;
  if (!settles(QStringLiteral("ctrl+alt+1"), [&](const QRect& g) {
        return std::abs(g.width() - before.width()) <= 2 &&
               std::abs(g.height() - before.height()) <= 2;
      }))
    return false;
  std::fprintf(stderr, "zoom 4x then 1x: %dx%d again\n", before.width(), before.height());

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
  TXTools tools;
  if (!FindXTools(tools)) return SkipExitCode;
  const QString tmpRoot = QStringLiteral(TARVEL_TEST_TMP);
  QDir().mkpath(tmpRoot);
  QTemporaryDir dir(tmpRoot + QStringLiteral("/e2e-wm-XXXXXX"));
  const QString appDir = CopyApp(dir, QStringLiteral(TARVEL_APP_DIR));
  {
    QFile ini(appDir + QStringLiteral("/tarvel.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Tasks]\nLetterInAnyCoords=2\n");
  }
  const QString home = dir.filePath(QStringLiteral("home"));
  QDir().mkpath(home);

  TChild server;
  if (!StartXServer(server, tools.Xvfb, ScreenWidth, ScreenHeight)) return 1;
  const bool ok = RunAll(appDir, home, tools.Openbox);
  std::printf("%s\n", ok ? "PASS" : qPrintable(QStringLiteral("FAIL: ") + failure));
  return ok ? 0 : 1;
}
