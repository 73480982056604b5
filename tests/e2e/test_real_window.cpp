// The workbench end to end in a real X server: the assembled application folder is started under
// its own Xvfb (wide enough for the task window beside the main window); the first assignment's
// window must open by itself, a program drawing the asked
// letter is typed into the editor and started with F5 through synthetic X input, the success is
// announced and the second assignment's window follows, and the virtual monitor on screen must
// show exactly the pixels the program lit, and the teacher's tarvel-class, started beside it,
// must have the solved task in its class journal. Then a click in the editor's gutter sets a
// breakpoint, and F5 must stop a new run before that line: the line highlighted, the picture
// half drawn. F7 then executes that line and Shift+F7 undoes it, and the monitor zoomed to 2×
// shows every machine pixel as a block twice the size. Last, an endless program keeps the
// monitor changing until Shift+F5 stops it, and F6 moves the speed slider.
// Exit code 77 (skipped) when Xvfb or xdotool is not installed.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <tuple>
#include <string>
#include <thread>
#include <utility>

namespace tarvel {
namespace {

constexpr int SkipExitCode = 77;

// The monitor as the workbench draws it: 80 x 72 machine pixels, each a 4 x 4 square.
constexpr int MonitorPixelsX = 80;
constexpr int MonitorPixelsY = 72;
constexpr int PixelSize = 4;
const QRgb MonitorBackground = qRgb(192, 192, 255);
const QRgb LitPixel = qRgb(0, 100, 0); // the monitor's lit pixel

const QRgb MessageGreen = qRgb(0, 128, 0); // the message box's colour for good news
constexpr int MessagePixels = 18;          // bold
constexpr int MonitorWidthBytes = MonitorPixelsX / 8;

// The application's own settings: the address page served by this test, the teacher's server,
// events in the log, and a plan of two letter assignments.
const char* const SettingsText = "[Network]\nInternetPageAddress=http://127.0.0.1:%1/\n"
                                 "MentorixServerAddress=127.0.0.1\nMentorixPort=%2\n"
                                 "[System]\nLogLevel=1\n"
                                 "[Tasks]\nLetterInAnyCoords=2\n";

using TPixels = std::set<std::pair<int, int>>;

// Where in the application window the program editor (the left panel) certainly is.
constexpr int EditorClickX = 130;
constexpr int EditorClickY = 250;
// Within the editor's first gutter column (bookmarks and breakpoints), from the window's left.
constexpr int GutterClickX = 10;
const QRgb CurrentLine = qRgb(0x50, 0xE0, 0x50); // the highlighted line's background

const auto Started = std::chrono::steady_clock::now();

void Note(const QString& text) {
  const double s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
  std::fprintf(stderr, "[%6.2f s] %s\n", s, qPrintable(text));
}

// An Xvfb of this test alone. The server picks a free display number itself (-displayfd) and
// reports it only once it accepts connections, so no display is shared and no polling is needed.
class TXvfb {
public:
  TXvfb() = default;
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;

  ~TXvfb() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 60; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  bool Start(const QString& executable, const QString& logPath, int timeoutMs) {
    int fds[2];
    if (::pipe(fds) != 0) {
      Error = QStringLiteral("pipe failed");
      return false;
    }
    // Everything the child needs is prepared before the fork: only async-signal-safe calls
    // may follow it.
    const std::string exe = executable.toStdString();
    const std::string log = logPath.toStdString();
    const std::string fd = std::to_string(fds[1]);
    const char* const argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                                "2048x1152x24", "-nolisten",  "tcp",      nullptr};
    pid_ = ::fork();
    if (pid_ < 0) {
      Error = QStringLiteral("fork failed");
      return false;
    }
    if (pid_ == 0) {
      // The server must not outlive the test, however the test ends.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(fds[0]);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
      }
      ::execv(exe.c_str(), const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      const int ready = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
      if (ready <= 0) {
        Error = QStringLiteral("Xvfb reported no display within %1 ms").arg(timeoutMs);
        break;
      }
      char c = 0;
      if (::read(fds[0], &c, 1) != 1) {
        Error = QStringLiteral("Xvfb ended before it was ready; see ") + logPath;
        break;
      }
      if (c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!Error.isEmpty()) return false;
    Display = QStringLiteral(":") + QString::fromStdString(number);
    return true;
  }

  QString Display;
  QString Error;

private:
  pid_t pid_ = -1;
};

// The page the workbench fetches at start-up to learn its address: any answer will do. It runs
// on a thread of its own because the workbench waits for it synchronously, while this test may
// be blocked in a child process wait.
class TPageServer {
public:
  TPageServer() = default;
  TPageServer(const TPageServer&) = delete;
  TPageServer& operator=(const TPageServer&) = delete;

  ~TPageServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }

  bool Start() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return false;
    Port = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
    return true;
  }

  int Port = 0;
  std::atomic<int> Requests{0};

private:
  void Serve() {
    static const char reply[] = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // The request head, read with a bound; its content does not matter.
      std::string head;
      QDeadlineTimer deadline(2000);
      while (!stop_ && head.find("\r\n\r\n") == std::string::npos && !deadline.hasExpired()) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 100) <= 0) continue;
        char buf[1024];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, size_t(n));
      }
      ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
      ::close(c);
      ++Requests;
    }
  }

  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The application under test; killed when the test ends, and by the kernel if the test dies.
class TChild {
public:
  TChild() = default;
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  ~TChild() {
    if (Process.state() != QProcess::NotRunning) {
      Process.kill();
      Process.waitForFinished(3000);
    }
  }
  QProcess Process;
};

// The application's state folder (its window place, a kept program) for this run alone.
QString StateHome;

QProcessEnvironment XEnvironment(const QString& display) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!StateHome.isEmpty()) env.insert(QStringLiteral("XDG_STATE_HOME"), StateHome);
  env.insert(QStringLiteral("DISPLAY"), display);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  return env;
}

struct TToolResult {
  bool Ok = false;
  QString Out;
  QString Problem;
};

TToolResult RunTool(const QString& tool, const QString& display, const QStringList& args,
                    int timeoutMs) {
  TToolResult r;
  QProcess p;
  p.setProcessEnvironment(XEnvironment(display));
  p.start(tool, args);
  if (!p.waitForStarted(5000)) {
    r.Problem = tool + QStringLiteral(" did not start");
    return r;
  }
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(1000);
    r.Problem = QStringLiteral("xdotool %1 timed out after %2 ms")
                    .arg(args.join(QLatin1Char(' ')))
                    .arg(timeoutMs);
    return r;
  }
  r.Out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  r.Ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (!r.Ok)
    r.Problem = QStringLiteral("xdotool %1 failed: %2")
                    .arg(args.join(QLatin1Char(' ')),
                         QString::fromUtf8(p.readAllStandardError()).trimmed());
  return r;
}

// What the screen shows of the virtual monitor.
struct TMonitorCheck {
  bool Found = false;   // the monitor's background is on screen
  QRect Area;           // the background's extent on screen
  QStringList Problems; // empty: exactly the expected machine pixels are lit
};

// Expected: the machine pixels that must be lit (all others dark), each a Side x Side block.
TMonitorCheck CheckMonitor(const QImage& shot, const TPixels& expectedLit = {},
                           int pixelSize = PixelSize) {
  TMonitorCheck r;
  const QImage img = shot.convertToFormat(QImage::Format_RGB32);
  // The background's bounding box is the monitor: a lit pixel in a corner still leaves the
  // background on the corner's row and column.
  int left = img.width(), top = img.height(), right = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if ((row[x] & 0xFFFFFF) != (MonitorBackground & 0xFFFFFF)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return r;
  r.Found = true;
  r.Area = QRect(QPoint(left, top), QPoint(right, bottom));
  // Inside its outline the monitor is exactly the pixel grid.
  const int gridW = MonitorPixelsX * pixelSize, gridH = MonitorPixelsY * pixelSize;
  if (r.Area.width() != gridW || r.Area.height() != gridH) {
    r.Problems << QStringLiteral("monitor background spans %1x%2 at (%3,%4), expected %5x%6")
                      .arg(r.Area.width())
                      .arg(r.Area.height())
                      .arg(left)
                      .arg(top)
                      .arg(gridW)
                      .arg(gridH);
    return r;
  }
  for (int py = 0; py < MonitorPixelsY; ++py) {
    for (int px = 0; px < MonitorPixelsX; ++px) {
      int lit = 0, background = 0;
      for (int dy = 0; dy < pixelSize; ++dy) {
        for (int dx = 0; dx < pixelSize; ++dx) {
          const QRgb c =
              img.pixel(left + px * pixelSize + dx, top + py * pixelSize + dy) & 0xFFFFFF;
          lit += c == (LitPixel & 0xFFFFFF);
          background += c == (MonitorBackground & 0xFFFFFF);
        }
      }
      const bool expected = expectedLit.count({px, py}) > 0;
      const int want = pixelSize * pixelSize;
      if ((expected && lit != want) || (!expected && background != want)) {
        r.Problems << QStringLiteral("machine pixel (%1,%2): expected %3, found %4 lit, %5 "
                                     "background, %6 other screen pixels")
                          .arg(px)
                          .arg(py)
                          .arg(expected ? QStringLiteral("lit") : QStringLiteral("dark"))
                          .arg(lit)
                          .arg(background)
                          .arg(want - lit - background);
      }
    }
  }
  return r;
}

QImage GrabScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->grabWindow(0).toImage() : QImage();
}

// Everything this run of the application has logged so far.
QString ReadLog(const QString& folder) {
  const QStringList logs =
      QDir(folder).entryList({QStringLiteral("tarvel *.log")}, QDir::Files, QDir::Name);
  if (logs.isEmpty()) return {};
  QFile file(QDir(folder).filePath(logs.last()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The 8 rows of a capital letter's glyph in the application's font (code page 1251: А is 192).
bool LetterGlyph(const QString& fontFile, QChar letter, std::array<uint8_t, 8>& rows) {
  if (letter < QChar(0x0410) || letter > QChar(0x042F)) return false;
  QFile file(fontFile);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray font = file.readAll();
  const int glyph = 192 + (letter.unicode() - 0x0410);
  if (font.size() < (glyph + 1) * 8) return false;
  for (int row = 0; row < 8; ++row) rows[size_t(row)] = uint8_t(font[glyph * 8 + row]);
  return true;
}

// Columns spanned by the message box's green text, which is the only green below the monitor.
std::pair<int, int> GreenTextSpan(const QImage& shot, int belowY) {
  const QImage img = shot.convertToFormat(QImage::Format_RGB32);
  int left = img.width(), right = -1;
  for (int y = std::max(0, belowY); y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if ((row[x] & 0xFFFFFF) != (MessageGreen & 0xFFFFFF)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return {left, right};
}

// The extent of one colour left of Right (the editor's side of the window); empty when absent.
QRect ColourSpan(const QImage& shot, QRgb colour, int right) {
  const QImage img = shot.convertToFormat(QImage::Format_RGB32);
  QRect span;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < std::min(right, img.width()); ++x)
      if ((row[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) span |= QRect(x, y, 1, 1);
  }
  return span;
}

// Lets the clock run without starving this process's own event loop.
void Pause(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

int Fail(const QString& why, QTemporaryDir& dir, TChild* app) {
  Note(QStringLiteral("FAIL: ") + why);
  dir.setAutoRemove(false);
  Note(QStringLiteral("application folder kept: ") + dir.path());
  if (app) {
    const QByteArray out = app->Process.readAllStandardError();
    if (!out.isEmpty()) Note(QStringLiteral("application stderr:\n") + QString::fromLocal8Bit(out));
  }
  return 1;
}

int Run(int argc, char** argv) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xvfb.isEmpty() || xdotool.isEmpty()) {
    std::printf("SKIPPED: the real-window test needs Xvfb and xdotool on PATH (missing: %s)\n",
                xvfb.isEmpty() ? "Xvfb" : "xdotool");
    return SkipExitCode;
  }

  const QString appDir = QStringLiteral(TARVEL_APP_DIR);
  const QString tmpRoot = QStringLiteral(TARVEL_TEST_TMP);
  const QString shotPath = tmpRoot + QStringLiteral("/e2e_real_window.png");
  QDir().mkpath(tmpRoot);
  QTemporaryDir dir(tmpRoot + QStringLiteral("/e2e-XXXXXX"));
  if (!dir.isValid()) {
    Note(QStringLiteral("FAIL: cannot create a folder under ") + tmpRoot);
    return 1;
  }
  StateHome = dir.filePath(QStringLiteral("state"));
  if (!QFileInfo(appDir + QStringLiteral("/tarvel")).isExecutable())
    return Fail(QStringLiteral("no application in ") + appDir + QStringLiteral(" (build 'app')"),
                dir, nullptr);

  // A copy of the application folder with settings of its own: the address page is served
  // here, and the log records application events.
  for (const QFileInfo& f : QDir(appDir).entryInfoList(QDir::Files)) {
    if (f.suffix() == QStringLiteral("log") || f.fileName() == QStringLiteral("tarvel.ini"))
      continue;
    if (!QFile::copy(f.filePath(), dir.filePath(f.fileName())))
      return Fail(QStringLiteral("cannot copy ") + f.filePath(), dir, nullptr);
  }

  TXvfb server;
  if (!server.Start(xvfb, dir.filePath(QStringLiteral("xvfb.log")), 10000))
    return Fail(server.Error, dir, nullptr);
  Note(QStringLiteral("Xvfb on ") + server.Display);

  TPageServer page;
  if (!page.Start()) return Fail(QStringLiteral("cannot listen on 127.0.0.1"), dir, nullptr);
  // The teacher's server on a free port, without a window; its journal is checked below.
  const QString journal = dir.filePath(QStringLiteral("journal.csv"));
  TChild teacher;
  teacher.Process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  teacher.Process.start(
      dir.filePath(QStringLiteral("tarvel-class")),
      {QStringLiteral("--headless"), QStringLiteral("--no-print"), QStringLiteral("--paper"),
       QStringLiteral("600;800"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
       QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--folder"),
       dir.filePath(QStringLiteral("class")), QStringLiteral("--journal"), journal});
  QString teacherPort;
  for (QDeadlineTimer up(10000); teacherPort.isEmpty() && !up.hasExpired();) {
    if (!teacher.Process.canReadLine()) teacher.Process.waitForReadyRead(100);
    const QString line = QString::fromUtf8(teacher.Process.readLine()).trimmed();
    if (line.startsWith(QStringLiteral("LISTENING "))) teacherPort = line.mid(10);
  }
  if (teacherPort.isEmpty())
    return Fail(QStringLiteral("tarvel-class did not start listening"), dir, nullptr);
  Note(QStringLiteral("tarvel-class on port ") + teacherPort);
  {
    QFile ini(dir.filePath(QStringLiteral("tarvel.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Text))
      return Fail(QStringLiteral("cannot write tarvel.ini"), dir, nullptr);
    ini.write(QString::fromUtf8(SettingsText).arg(page.Port).arg(teacherPort).toUtf8());
  }

  // This process reads the screen through the same X server.
  qputenv("DISPLAY", server.Display.toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication qapp(argc, argv);

  TChild app;
  app.Process.setProcessEnvironment(XEnvironment(server.Display));
  app.Process.setWorkingDirectory(dir.path());
  app.Process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  app.Process.start(dir.filePath(QStringLiteral("tarvel")), {});
  if (!app.Process.waitForStarted(10000))
    return Fail(QStringLiteral("the application did not start"), dir, &app);

  const TToolResult search =
      RunTool(xdotool, server.Display,
              {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
               QStringLiteral("--name"), QStringLiteral("^Тарвел$")},
              20000);
  if (!search.Ok)
    return Fail(QStringLiteral("the window did not appear: ") + search.Problem, dir, &app);
  const QString window = search.Out.section(QLatin1Char('\n'), 0, 0).trimmed();
  Note(QStringLiteral("window ") + window);

  // Start-up is over once the address page was fetched and the monitor is drawn.
  QDeadlineTimer ready(15000);
  TMonitorCheck check;
  while (!ready.hasExpired()) {
    if (page.Requests > 0 && (check = CheckMonitor(GrabScreen())).Found) break;
    Pause(100);
  }
  if (page.Requests == 0)
    return Fail(QStringLiteral("the application never fetched its address page"), dir, &app);
  if (!check.Found) return Fail(QStringLiteral("the monitor never appeared on screen"), dir, &app);
  Note(QStringLiteral("monitor at (%1,%2)").arg(check.Area.x()).arg(check.Area.y()));

  // About a second after start-up the first assignment opens by itself.
  const int step = 5000;
  const TToolResult first =
      RunTool(xdotool, server.Display,
              {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
               QStringLiteral("--name"), QStringLiteral("^Задание 1$")},
              20000);
  if (!first.Ok)
    return Fail(QStringLiteral("the first assignment's window did not appear: ") + first.Problem,
                dir, &app);
  Note(QStringLiteral("window \"Задание 1\" is on screen"));

  // The letter asked for, as the log records it.
  QString letter;
  const QRegularExpression asked(QStringLiteral("Задана буква (\\S)"));
  for (QDeadlineTimer logged(5000); letter.isEmpty() && !logged.hasExpired(); Pause(100)) {
    const QRegularExpressionMatch m = asked.match(ReadLog(dir.path()));
    if (m.hasMatch()) letter = m.captured(1);
  }
  std::array<uint8_t, 8> glyph{};
  if (letter.isEmpty() ||
      !LetterGlyph(dir.filePath(QStringLiteral("8X8WIN1251.FNT")), letter[0], glyph))
    return Fail(QStringLiteral("the log names no letter of the first assignment"), dir, &app);
  Note(QStringLiteral("the first assignment asks for the letter ") + letter);

  // The letter at the top left, one byte per pixel row, and the last pixel of video memory.
  QStringList program;
  TPixels expectedLit = {{MonitorPixelsX - 1, MonitorPixelsY - 1}};
  for (int row = 0; row < 8; ++row) {
    program << QStringLiteral("MOV [%1], %2").arg(row * MonitorWidthBytes).arg(glyph[size_t(row)]);
    for (int bit = 0; bit < 8; ++bit)
      if (glyph[size_t(row)] & (0x80 >> bit)) expectedLit.insert({bit, row});
  }
  program << QStringLiteral("MOV [%1], 1").arg(MonitorWidthBytes * MonitorPixelsY - 1);

  // Escape hides an assignment's window (it would cover part of the monitor).
  auto hideTaskWindow = [&](const QString& title) -> QString {
    const TToolResult found =
        RunTool(xdotool, server.Display,
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^") + title + QStringLiteral("$")},
                step);
    if (!found.Ok) return found.Problem;
    const QString id = found.Out.section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const QStringList& args :
         QList<QStringList>{{QStringLiteral("windowfocus"), QStringLiteral("--sync"), id},
                            {QStringLiteral("key"), QStringLiteral("Escape")}}) {
      const TToolResult r = RunTool(xdotool, server.Display, args, step);
      if (!r.Ok) return r.Problem;
      Pause(100);
    }
    for (QDeadlineTimer hidden(5000); !hidden.hasExpired(); Pause(100)) {
      const TToolResult still =
          RunTool(xdotool, server.Display,
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--name"), QStringLiteral("^") + title + QStringLiteral("$")},
                  step);
      if (!still.Ok && still.Out.isEmpty()) return {};
    }
    return title + QStringLiteral(" is still on screen after Escape");
  };
  QString problem = hideTaskWindow(QStringLiteral("Задание 1"));
  if (!problem.isEmpty()) return Fail(problem, dir, &app);
  Note(QStringLiteral("Escape hid it"));

  // No window manager: focus the window directly, then click into the editor so the keys go
  // to it.
  QList<QStringList> input = {
      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window},
      {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
       QString::number(EditorClickX), QString::number(EditorClickY), QStringLiteral("click"),
       QStringLiteral("1")},
  };
  for (const QString& line : program) {
    if (line != program.first())
      input << QStringList{QStringLiteral("key"), QStringLiteral("Return")};
    input << QStringList{QStringLiteral("type"), line};
  }
  input << QStringList{QStringLiteral("key"), QStringLiteral("F5")};
  for (const QStringList& args : input) {
    const TToolResult r = RunTool(xdotool, server.Display, args, step);
    if (!r.Ok) return Fail(r.Problem, dir, &app);
    Pause(100);
  }
  Note(QStringLiteral("program typed, F5 pressed"));

  // A line per program-timer tick, then the judgement, the pause and the next assignment.
  const TToolResult second =
      RunTool(xdotool, server.Display,
              {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
               QStringLiteral("--name"), QStringLiteral("^Задание 2$")},
              30000);
  if (!second.Ok)
    return Fail(QStringLiteral("the second assignment's window did not appear: ") + second.Problem,
                dir, &app);
  Note(QStringLiteral("window \"Задание 2\" is on screen"));
  // Logged once its window has finished opening.
  bool logged = false;
  for (QDeadlineTimer opened(5000); !logged && !opened.hasExpired(); Pause(100))
    logged = ReadLog(dir.path()).contains(QStringLiteral("Задание 2 сформировано"));
  if (!logged)
    return Fail(QStringLiteral("the log does not record the second assignment"), dir, &app);
  problem = hideTaskWindow(QStringLiteral("Задание 2"));
  if (!problem.isEmpty()) return Fail(problem, dir, &app);

  // The workbench told the teacher's server: task 1 (kind 1, the letter) is in the journal.
  // The journal's fields are separated by ";"; the text holds a comma, so the field is quoted.
  const QString solved =
      QStringLiteral(";1;Буква в любом месте;\"Напишите программу, изображающую букву ") + letter + QLatin1Char('"');
  QString journalText;
  for (QDeadlineTimer told(10000); !journalText.contains(solved) && !told.hasExpired();
       Pause(200)) {
    QFile f(journal);
    if (f.open(QIODevice::ReadOnly)) journalText = QString::fromUtf8(f.readAll());
  }
  if (!journalText.contains(solved))
    return Fail(QStringLiteral("the teacher's journal has no solved task 1:\n") + journalText, dir,
                &app);
  Note(QStringLiteral("PASS: the teacher's journal records task 1 (letter %1)").arg(letter));

  // Wait, bounded, for the picture to settle on the expected one.
  QImage shot;
  QDeadlineTimer done(10000);
  do {
    Pause(200);
    shot = GrabScreen();
    check = CheckMonitor(shot, expectedLit);
  } while (!done.hasExpired() && !(check.Found && check.Problems.isEmpty()));
  // Shown for a second longer, the picture must not change (no stray pixels from a late paint).
  if (check.Found && check.Problems.isEmpty()) {
    Pause(1000);
    shot = GrabScreen();
    check = CheckMonitor(shot, expectedLit);
  }
  if (shot.save(shotPath)) Note(QStringLiteral("screen saved to ") + shotPath);

  if (app.Process.state() != QProcess::Running)
    return Fail(QStringLiteral("the application ended during the test"), dir, &app);
  if (!check.Found)
    return Fail(QStringLiteral("the monitor is not on screen after the run"), dir, &app);
  if (!check.Problems.isEmpty()) {
    const QStringList shown = check.Problems.mid(0, 12);
    return Fail(QStringLiteral("the monitor does not show the program's pixels (%1 wrong):\n  ")
                        .arg(check.Problems.size()) +
                    shown.join(QStringLiteral("\n  ")),
                dir, &app);
  }
  Note(QStringLiteral("PASS: exactly the letter's pixels and (79,71) are lit"));

  // The announcement stays in the message box: green, and as wide as its text in the box's
  // font (a plain "Ok" or "Выполнение..." is far narrower).
  const QString announcement = QStringLiteral("Задание №1 выполнено!");
  QFont messageFont;
  messageFont.setBold(true);
  messageFont.setPixelSize(MessagePixels);
  const int expectedWidth = QFontMetrics(messageFont).boundingRect(announcement).width();
  const auto [left, right] = GreenTextSpan(shot, check.Area.bottom() + 4);
  const int width = right - left + 1;
  if (right < 0 || std::abs(width - expectedWidth) > expectedWidth / 8)
    return Fail(QStringLiteral("the message box shows no \"%1\": green text %2 pixels wide, "
                               "expected about %3")
                    .arg(announcement)
                    .arg(right < 0 ? 0 : width)
                    .arg(expectedWidth),
                dir, &app);
  Note(QStringLiteral("PASS: \"%1\" announced (%2 pixels of green text, %3 expected)")
           .arg(announcement)
           .arg(width)
           .arg(expectedWidth));

  // A breakpoint set by a click in the gutter: F7 once marks line 2, which gives the rows; the
  // click puts a breakpoint on line BreakLine, and F5 runs the program anew up to it.
  const TToolResult geometry =
      RunTool(xdotool, server.Display,
              {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, step);
  const QRegularExpression position(QStringLiteral("X=(\\d+)\\s+Y=(\\d+)"));
  const QRegularExpressionMatch at = position.match(geometry.Out);
  if (!geometry.Ok || !at.hasMatch())
    return Fail(QStringLiteral("no window position: ") + geometry.Problem + geometry.Out, dir,
                &app);
  const int windowX = at.captured(1).toInt(), windowY = at.captured(2).toInt();
  for (const QStringList& args :
       QList<QStringList>{{QStringLiteral("windowfocus"), QStringLiteral("--sync"), window},
                          {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                           QString::number(EditorClickX), QString::number(EditorClickY),
                           QStringLiteral("click"), QStringLiteral("1")},
                          {QStringLiteral("key"), QStringLiteral("F7")}}) {
    const TToolResult r = RunTool(xdotool, server.Display, args, step);
    if (!r.Ok) return Fail(r.Problem, dir, &app);
    Pause(100);
  }
  QRect band;
  for (QDeadlineTimer marked(5000); band.isEmpty() && !marked.hasExpired(); Pause(100))
    band = ColourSpan(GrabScreen(), CurrentLine, check.Area.left());
  if (band.isEmpty()) return Fail(QStringLiteral("F7 highlights no line"), dir, &app);
  const int rowHeight = band.height();
  constexpr int BreakLine = 5;
  const int clickY = band.top() + (BreakLine - 2) * rowHeight + rowHeight / 2;
  for (const QStringList& args :
       QList<QStringList>{{QStringLiteral("mousemove"), QString::number(windowX + GutterClickX),
                           QString::number(clickY), QStringLiteral("click"), QStringLiteral("1")},
                          {QStringLiteral("key"), QStringLiteral("F5")}}) {
    const TToolResult r = RunTool(xdotool, server.Display, args, step);
    if (!r.Ok) return Fail(r.Problem, dir, &app);
    Pause(100);
  }
  Note(QStringLiteral("gutter clicked at line %1 (window at %2,%3), F5 pressed")
           .arg(BreakLine)
           .arg(windowX)
           .arg(windowY));
  // The stop: the line highlighted, and only the rows of the lines before it drawn.
  TPixels drawn;
  for (int row = 0; row < BreakLine - 1; ++row)
    for (int bit = 0; bit < 8; ++bit)
      if (glyph[size_t(row)] & (0x80 >> bit)) drawn.insert({bit, row});
  const int monitorLeft = check.Area.left();
  auto onBreakLine = [&] {
    return !band.isEmpty() && std::abs(band.center().y() - clickY) <= rowHeight / 2;
  };
  QDeadlineTimer stopped(15000);
  do {
    Pause(200);
    shot = GrabScreen();
    band = ColourSpan(shot, CurrentLine, monitorLeft);
    check = CheckMonitor(shot, drawn);
  } while (!stopped.hasExpired() && !(onBreakLine() && check.Problems.isEmpty()));
  shot.save(shotPath);
  if (!onBreakLine())
    return Fail(QStringLiteral("no stop highlighted at line %1 (highlight %2..%3, click at %4)")
                    .arg(BreakLine)
                    .arg(band.top())
                    .arg(band.bottom())
                    .arg(clickY),
                dir, &app);
  if (!check.Problems.isEmpty())
    return Fail(QStringLiteral("the monitor at the breakpoint is wrong:\n  ") +
                    check.Problems.mid(0, 12).join(QStringLiteral("\n  ")),
                dir, &app);
  Pause(1500); // stopped, not merely slow: nothing more is drawn
  shot = GrabScreen();
  check = CheckMonitor(shot, drawn);
  if (!check.Problems.isEmpty())
    return Fail(QStringLiteral("the run went on past the breakpoint"), dir, &app);
  const QString stopText = QStringLiteral("Точка останова в строке %1").arg(BreakLine);
  const int stopWidth = QFontMetrics(messageFont).boundingRect(stopText).width();
  const auto [stopLeft, stopRight] = GreenTextSpan(shot, check.Area.bottom() + 4);
  if (stopRight < 0 || std::abs(stopRight - stopLeft + 1 - stopWidth) > stopWidth / 8)
    return Fail(QStringLiteral("the message box shows no \"%1\"").arg(stopText), dir, &app);
  Note(QStringLiteral("PASS: the run stopped before line %1 with its line highlighted")
           .arg(BreakLine));

  // F7 executes the stopped line; Shift+F7, Shift pressed first as by hand, undoes it.
  TPixels stepped = drawn;
  for (int bit = 0; bit < 8; ++bit)
    if (glyph[size_t(BreakLine - 1)] & (0x80 >> bit)) stepped.insert({bit, BreakLine - 1});
  auto settles = [&](int line, const TPixels& lit, int pixelSize) {
    const int y = clickY + (line - BreakLine) * rowHeight;
    QDeadlineTimer settled(5000);
    do {
      Pause(200);
      shot = GrabScreen();
      check = CheckMonitor(shot, lit, pixelSize);
      band = ColourSpan(shot, CurrentLine, check.Found ? check.Area.left() : shot.width());
    } while (!settled.hasExpired() && !(check.Problems.isEmpty() && !band.isEmpty() &&
                                        std::abs(band.center().y() - y) <= rowHeight / 2));
    shot.save(shotPath);
    return check.Found && check.Problems.isEmpty() && !band.isEmpty() &&
           std::abs(band.center().y() - y) <= rowHeight / 2;
  };
  for (const auto& [keys, line, lit, what] :
       {std::tuple{QStringLiteral("F7"), BreakLine + 1, stepped, "F7 executes the line"},
        std::tuple{QStringLiteral("shift+F7"), BreakLine, drawn, "Shift+F7 undoes the step"}}) {
    const TToolResult r = RunTool(xdotool, server.Display, {QStringLiteral("key"), keys}, step);
    if (!r.Ok) return Fail(r.Problem, dir, &app);
    if (!settles(line, lit, PixelSize))
      return Fail(QStringLiteral("%1: expected line %2 highlighted and its picture, found %3")
                      .arg(QString::fromUtf8(what))
                      .arg(line)
                      .arg(check.Problems.mid(0, 6).join(QStringLiteral("; "))),
                  dir, &app);
    Note(QStringLiteral("PASS: ") + QString::fromUtf8(what));
  }

  // Zoomed to 2× from the View menu's shortcut: the same picture in blocks twice the size.
  const TToolResult zoom =
      RunTool(xdotool, server.Display, {QStringLiteral("key"), QStringLiteral("ctrl+alt+2")}, step);
  if (!zoom.Ok) return Fail(zoom.Problem, dir, &app);
  QDeadlineTimer zoomed(5000);
  do {
    Pause(200);
    shot = GrabScreen();
    check = CheckMonitor(shot, drawn, 2 * PixelSize);
  } while (!zoomed.hasExpired() && !(check.Found && check.Problems.isEmpty()));
  shot.save(shotPath);
  if (!check.Found || !check.Problems.isEmpty())
    return Fail(QStringLiteral("the monitor at 2× is wrong:\n  ") +
                    check.Problems.mid(0, 12).join(QStringLiteral("\n  ")),
                dir, &app);
  Note(QStringLiteral("PASS: at 2× every lit machine pixel is an 8 x 8 block"));

  // Stop and speed by their keys: an endless program keeps the monitor changing until
  // Shift+F5; F6 then visibly moves the speed slider.
  for (const QStringList& args : QList<QStringList>{{QStringLiteral("key"), QStringLiteral("ctrl+a")},
                                                    {QStringLiteral("type"), QStringLiteral("l: NOT [0]")},
                                                    {QStringLiteral("key"), QStringLiteral("Return")},
                                                    {QStringLiteral("type"), QStringLiteral("JP l")},
                                                    {QStringLiteral("key"), QStringLiteral("F5")}}) {
    const TToolResult r = RunTool(xdotool, server.Display, args, step);
    if (!r.Ok) return Fail(r.Problem, dir, &app);
    Pause(100);
  }
  const QRect monitor = check.Area;
  auto monitorNow = [&] { return GrabScreen().copy(monitor); };
  bool changing = false;
  QImage last = monitorNow();
  for (QDeadlineTimer running(10000); !changing && !running.hasExpired(); Pause(150)) {
    const QImage now = monitorNow();
    changing = now != last;
    last = now;
  }
  if (!changing) return Fail(QStringLiteral("the endless program leaves the monitor still"), dir, &app);
  const TToolResult stop =
      RunTool(xdotool, server.Display, {QStringLiteral("key"), QStringLiteral("shift+F5")}, step);
  if (!stop.Ok) return Fail(stop.Problem, dir, &app);
  bool still = false;
  for (QDeadlineTimer stopping(10000); !still && !stopping.hasExpired();) {
    const QImage before = monitorNow();
    Pause(1000);
    still = monitorNow() == before;
  }
  if (!still) return Fail(QStringLiteral("Shift+F5 did not stop the program"), dir, &app);
  Note(QStringLiteral("PASS: Shift+F5 stops an endless program"));
  // The menu bar and the tool bar, where nothing blinks (the editor's caret does).
  const QRect bars(windowX, windowY, 700, 70);
  const QImage calm = GrabScreen().copy(bars);
  const TToolResult faster =
      RunTool(xdotool, server.Display, {QStringLiteral("key"), QStringLiteral("F6")}, step);
  if (!faster.Ok) return Fail(faster.Problem, dir, &app);
  bool moved = false;
  for (QDeadlineTimer sliding(5000); !moved && !sliding.hasExpired(); Pause(150))
    moved = GrabScreen().copy(bars) != calm;
  if (!moved) return Fail(QStringLiteral("F6 changed nothing on the screen"), dir, &app);
  Note(QStringLiteral("PASS: F6 moves the speed slider"));
  return 0;
}

} // namespace
} // namespace tarvel

int main(int argc, char** argv) { return tarvel::Run(argc, argv); }
