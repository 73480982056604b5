// A pupil's keys in the real workbench under openbox in Xvfb, at the screen size given (1024 x 768
// by default): Alt+letter opens the menu marked with it in the Latin and the Russian layout alike
// and Alt+Д types nothing; the print window, opened by Ctrl+P after a run with the test server as
// the classroom printer, is painted; a game's Down and Left held during a full-speed run reach
// the program while the speed slider stays where it was; zoom while maximized keeps the window
// maximized within the screen with the register panel and the messages in sight, and the next
// start fits the window to the screen. Exit code 77 (skipped) without Xvfb, openbox or xdotool.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>

#include "XSession.h"
#include "machine/MonitorColors.h"

using namespace e2e;

namespace {

int screenWidth = 1024;
int screenHeight = 768;

void Key(const QString& key) {
  Xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
}

QImage Grab() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The left edge of the menu Alt+Key drops down, -1 for none; the menu is closed again.
int MenuOfKey(const QString& window, const QString& key) {
  const QStringList before = VisibleWindows();
  Key(QStringLiteral("alt+") + key);
  const QString menu = DroppedMenu(before, WindowGeometry(window), 3000);
  if (menu.isEmpty()) return -1;
  const int x = WindowGeometry(menu).x();
  Key(QStringLiteral("Escape"));
  for (QDeadlineTimer t(5000); !t.hasExpired() && VisibleWindows().contains(menu); Pause(50)) {}
  Key(QStringLiteral("Escape"));
  return x;
}

QRgb Rgb(uint32_t bgr) { return 0xFF000000u | tarvel::RgbFromBgr(bgr); }

// The inside of the monitor on screen: the bounding box of its background colour in Area.
QRect MonitorBox(const QImage& shot, const QRect& area) {
  const QRgb background = Rgb(tarvel::ScreenColor);
  QRect box;
  const QRect r = area.intersected(shot.rect());
  for (int y = r.top(); y <= r.bottom(); y += 2)
    for (int x = r.left(); x <= r.right(); x += 2)
      if (shot.pixel(x, y) == background) box |= QRect(x, y, 1, 1);
  return box;
}

// Lit machine pixels on screen in the monitor's pixel row Row (at zoom 1).
int LitInRow(const QImage& shot, const QRect& box, int row) {
  const QRgb lit = Rgb(tarvel::PixelColor);
  int n = 0;
  for (int y = box.top() + 4 * row; y < box.top() + 4 * row + 4; ++y)
    for (int x = box.left(); x <= box.right(); ++x) n += shot.pixel(x, y) == lit;
  return n;
}

// Alt+letter in both layouts: the key of A (Ф) opens "Файл", the key of D (В) opens "Вид",
// whatever the layout types; Alt+Д (no menu's letter) drops nothing and types nothing.
bool AltLetters(const QString& window) {
  Run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us,ru")});
  const int file = MenuOfKey(window, QStringLiteral("a"));
  const int fileRu = MenuOfKey(window, QStringLiteral("Cyrillic_ef"));
  const int view = MenuOfKey(window, QStringLiteral("d"));
  const int viewRu = MenuOfKey(window, QStringLiteral("Cyrillic_ve"));
  Note(QStringLiteral("Alt+A %1, Alt+Ф %2, Alt+D %3, Alt+В %4")
           .arg(file)
           .arg(fileRu)
           .arg(view)
           .arg(viewRu));
  if (file < 0 || view < 0 || fileRu < 0 || viewRu < 0)
    return Fail(QStringLiteral("an Alt+letter dropped no menu"));
  if (std::abs(file - fileRu) > 2 || std::abs(view - viewRu) > 2 || view <= file + 20)
    return Fail(QStringLiteral("Alt+letter opened different menus in the two layouts"));
  if (MenuOfKey(window, QStringLiteral("Cyrillic_de")) >= 0)
    return Fail(QStringLiteral("Alt+Д dropped a menu"));
  Pause(500);
  if (Title(window) != QStringLiteral("Тарвел"))
    return Fail(QStringLiteral("an Alt+letter typed into the program: ") + Title(window));
  return true;
}

// The pupil's way to the print window: a run, then Ctrl+P; it must be painted within seconds.
// The screen is read as Qt reads it (a copy of the root with its inferiors); xwd -root reads a
// Qt dialog under openbox as black even while it is painted on the screen.
bool PrintWindowPainted(const QString& window) {
  Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
       QStringLiteral("MOV [0], 128")});
  Key(QStringLiteral("Return"));
  Key(QStringLiteral("F5"));
  Pause(2000);
  Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  Key(QStringLiteral("ctrl+p"));
  const QString print = FindWindow(QStringLiteral("Настройка печати"));
  if (print.isEmpty()) return Fail(QStringLiteral("Ctrl+P opened no print window"));
  int share = 100;
  for (QDeadlineTimer t(6000); share >= 50 && !t.hasExpired(); Pause(250)) {
    const QRect g = WindowGeometry(print).adjusted(10, 10, -10, -10);
    const QImage shot = Grab();
    int black = 0, total = 0;
    for (int y = g.top(); y <= g.bottom(); y += 4)
      for (int x = g.left(); x <= g.right(); x += 4) {
        ++total;
        black += (shot.pixel(x, y) & 0xFFFFFF) == 0;
      }
    share = 100 * black / std::max(1, total);
  }
  Note(QStringLiteral("print window: %1% black").arg(share));
  Key(QStringLiteral("Escape"));
  Pause(500);
  // "Отменено" is said in a window of its own; Enter closes it.
  if (const QString alert = Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), QStringLiteral("^Предупреждение$")},
                                true);
      !alert.isEmpty()) {
    Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), alert.section('\n', 0, 0)},
        true);
    Key(QStringLiteral("Return"));
  }
  if (share >= 50)
    return Fail(QStringLiteral("the print window stayed unpainted (%1% black)").arg(share));
  return true;
}

// A game's keys: at full speed Down and Left held reach the program (it lights monitor rows 0
// and 1), and the tool bar, the speed slider in it, looks as it did before the keys.
bool GameKeys(const QString& window) {
  Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  Key(QStringLiteral("ctrl+a"));
  Key(QStringLiteral("Delete"));
  for (const char* line : {"L: INT 22", "CMP A, 40", "JNZ N", "MOV [0], 255", "N: CMP A, 37",
                           "JNZ L", "MOV [10], 255", "JP L"}) {
    Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"),
         QString::fromUtf8(line)});
    Key(QStringLiteral("Return"));
  }
  for (int i = 0; i < 10; ++i) Key(QStringLiteral("F6")); // full speed
  Key(QStringLiteral("F5"));
  Pause(800);
  const QRect main = WindowGeometry(window);
  const QRect box = MonitorBox(Grab(), main);
  if (box.width() < 80 * 4 - 8) return Fail(QStringLiteral("no monitor on screen"));
  // The menu and tool bars: everything above the monitor's frame.
  const QRect toolBar(main.x(), std::max(0, main.y() - 30), main.width(),
                      box.top() - 30 - std::max(0, main.y() - 30));
  const QImage before = Grab().copy(toolBar);
  for (const char* key : {"Down", "Left"}) {
    Xdo({QStringLiteral("keydown"), QString::fromLatin1(key)});
    Pause(600);
    Xdo({QStringLiteral("keyup"), QString::fromLatin1(key)});
    Pause(200);
  }
  Pause(400);
  const QImage shot = Grab();
  const int down = LitInRow(shot, box, 0), left = LitInRow(shot, box, 1);
  const bool sameBar = shot.copy(toolBar) == before;
  if (!sameBar) shot.save(QStringLiteral(TARVEL_TEST_TMP "/e2e-keys-game.png")); // to look at
  Note(QStringLiteral("game keys: row 0 %1 lit, row 1 %2 lit, tool bar %3")
           .arg(down)
           .arg(left)
           .arg(sameBar ? QStringLiteral("unchanged") : QStringLiteral("CHANGED")));
  Key(QStringLiteral("shift+F5"));
  Pause(300);
  if (down == 0 || left == 0)
    return Fail(QStringLiteral("the held keys did not reach the program"));
  if (!sameBar) return Fail(QStringLiteral("the keys moved the speed slider"));
  return true;
}

// Maximized by a double click on the title, then zoomed 2x and 4x: still maximized within the
// screen, the register panel and the messages below the monitor in sight.
bool ZoomWhileMaximized(const QString& window) {
  const QRect g = WindowGeometry(window);
  QRect now;
  // xdotool places a framed window a title's height too low or not: the title is tried at both.
  for (int above : {28, 8}) {
    Xdo({QStringLiteral("mousemove"), QString::number(g.x() + g.width() / 2),
         QString::number(std::max(2, g.y() - above))});
    Xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
         QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    for (QDeadlineTimer t(2500); !t.hasExpired(); Pause(100)) {
      now = WindowGeometry(window);
      if (now.width() >= screenWidth - 12) break;
    }
    if (now.width() >= screenWidth - 12) break;
  }
  if (now.width() < screenWidth - 12)
    return Fail(QStringLiteral("the window could not be maximized"));
  Note(QStringLiteral("maximized: %1x%2 at %3,%4")
           .arg(now.width())
           .arg(now.height())
           .arg(now.x())
           .arg(now.y()));
  const QRect maximized = now;
  for (const char* zoom : {"ctrl+alt+2", "ctrl+alt+4", "ctrl+alt+0"}) {
    Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    Key(QString::fromLatin1(zoom));
    Pause(1200);
    now = WindowGeometry(window);
    const QRect box = MonitorBox(Grab(), now);
    Note(QStringLiteral("%1: window %2x%3 at %4,%5, monitor %6x%7 at %8,%9")
             .arg(QString::fromLatin1(zoom))
             .arg(now.width())
             .arg(now.height())
             .arg(now.x())
             .arg(now.y())
             .arg(box.width())
             .arg(box.height())
             .arg(box.x())
             .arg(box.y()));
    if (now != maximized)
      return Fail(QStringLiteral("%1 took the window out of its maximized place")
                      .arg(QString::fromLatin1(zoom)));
    // Below the monitor on the screen: its frame, the register panel (about 130 pixels) and the
    // messages (60).
    if (box.isEmpty() || box.bottom() + 130 + 60 > screenHeight)
      return Fail(QStringLiteral("%1 left the registers or the messages out of sight")
                      .arg(QString::fromLatin1(zoom)));
  }
  return true;
}

bool RunAll(const QString& appDir, const QString& home, const QString& openbox,
            const QString& serverPath) {
  TChild wm;
  if (!StartWindowManager(wm, openbox)) return false;

  TChild server;
  StartChild(server, serverPath,
             {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--folder"),
              home + QStringLiteral("/pages"), QStringLiteral("--paper"),
              QStringLiteral("600;800")});
  QString port;
  for (QDeadlineTimer t(10000); port.isEmpty() && !t.hasExpired();) {
    server.Process.waitForReadyRead(200);
    const QString line = QString::fromUtf8(server.Process.readLine()).trimmed();
    if (line.startsWith(QStringLiteral("LISTENING "))) port = line.section(' ', 1);
  }
  if (port.isEmpty()) return Fail(QStringLiteral("the test server did not start"));
  {
    QFile ini(appDir + QStringLiteral("/tarvel.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(
        QStringLiteral("[Network]\nInternetPageAddress=http://127.0.0.1:9/\n"
                       "MentorixServerAddress=127.0.0.1\nMentorixPort=%1\nMentorixTCPTimeout=5000\n"
                       "[Tasks]\nLetterInAnyCoords=2\n")
            .arg(port)
            .toUtf8());
  }

  TChild app;
  StartChild(app, appDir + QStringLiteral("/tarvel"), {}, home, appDir);
  const QString window = FindWindow(QStringLiteral("^Тарвел$"));
  if (window.isEmpty()) return Fail(QStringLiteral("no main window"));
  Pause(2500); // start-up and the first task
  Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
  const QRect g = WindowGeometry(window);
  Xdo({QStringLiteral("mousemove"), QString::number(g.x() + 120), QString::number(g.y() + 200),
       QStringLiteral("click"), QStringLiteral("1")});
  Xdo({QStringLiteral("mousemove"), QString::number(g.x() + 120),
       QString::number(g.y() + g.height() - 5)});

  const bool ok = AltLetters(window) && PrintWindowPainted(window) && GameKeys(window) &&
                  ZoomWhileMaximized(window);
  if (!ok) return false;

  // The next start: the remembered place fits the screen.
  app.Process.terminate();
  if (!app.Process.waitForFinished(10000))
    return Fail(QStringLiteral("SIGTERM did not close the window"));
  TChild again;
  StartChild(again, appDir + QStringLiteral("/tarvel"), {}, home, appDir);
  const QString next = FindWindow(QStringLiteral("^Тарвел"));
  if (next.isEmpty()) return Fail(QStringLiteral("no main window at the next start"));
  Pause(1500);
  const QRect n = WindowGeometry(next);
  Note(QStringLiteral("next start: %1x%2 at %3,%4")
           .arg(n.width())
           .arg(n.height())
           .arg(n.x())
           .arg(n.y()));
  // (xdotool may report a framed window a title's height, about 20 pixels, too low.)
  if (n.bottom() >= screenHeight + 20 || n.right() >= screenWidth || n.x() < 0 || n.y() < 0 ||
      n.height() > screenHeight)
    return Fail(QStringLiteral("the next start opened the window off the screen"));
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc >= 3) {
    screenWidth = std::atoi(argv[1]);
    screenHeight = std::atoi(argv[2]);
  }
  TXTools tools;
  if (!FindXTools(tools)) return SkipExitCode;
  TChild xserver;
  if (!StartXServer(xserver, tools.Xvfb, screenWidth, screenHeight)) return 1;
  // This process reads the screen through the same X server.
  qputenv("DISPLAY", display.toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication qapp(argc, argv);

  const QString tmpRoot = QStringLiteral(TARVEL_TEST_TMP);
  QDir().mkpath(tmpRoot);
  QTemporaryDir dir(tmpRoot + QStringLiteral("/e2e-keys-XXXXXX"));
  const QString appDir = CopyApp(dir, QStringLiteral(TARVEL_APP_DIR));
  const QString home = dir.filePath(QStringLiteral("home"));
  QDir().mkpath(home);
  const bool ok = RunAll(appDir, home, tools.Openbox, QStringLiteral(TARVEL_CLASSROOM_SERVER));
  std::printf("%s\n", ok ? "PASS" : qPrintable(QStringLiteral("FAIL: ") + failure));
  return ok ? 0 : 1;
}
