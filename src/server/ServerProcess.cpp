/*
 * Builds the servers' usage text from their options, checks a port argument, turns SIGTERM and
 * SIGINT into a quit of the Qt event loop through a socket pair watched by a notifier, and probes
 * a teacher's file before another library opens it.
 */
#include "ServerProcess.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "lib/FileRead.h"

namespace tarvel {

namespace {
int SignalPipe[2] = {-1, -1};
// Set by the handler and cleared only when the loop reads the byte, so a set flag means the loop
// has not run since.
volatile sig_atomic_t SignalsPending = 0;

void OnSignal(int sig) {
  // A signal the loop has not taken yet means the loop is not turning: end now.
  if (SignalsPending) ::_exit(128 + sig);
  // For example SIGINT (2) ends with status 130.
  SignalsPending = 1;
  const char byte = 1;
  // Only async-signal-safe calls here; the event loop does the rest.
  [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &byte, 1);
}
} // namespace

QString UsageText(const TServerCommandLine& c) {
  QString text = QStringLiteral("Использование: %1 [параметры]\n%2\n\nПараметры:\n")
                     .arg(c.Program, c.Description);
  for (const QCommandLineOption& o : c.Options) {
    QStringList names;
    // One-letter names take one dash and longer names two: "p" becomes "-p", "port" becomes
    // "--port".
    for (const QString& n : o.names()) names << (n.size() == 1 ? "-" : "--") + n;
    QString line = QStringLiteral("  ") + names.join(QStringLiteral(", "));
    if (!o.valueName().isEmpty()) line += QStringLiteral(" <%1>").arg(o.valueName());
    line += QStringLiteral("\n      ") + o.description();
    if (!o.defaultValues().isEmpty())
      line += QStringLiteral(" По умолчанию: %1.").arg(o.defaultValues().join(", "));
    text += line + QLatin1Char('\n');
  }
  return text;
}

bool ParsePort(const QString& text, quint16& port) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 10);
  // 65536 and above fail the range check; a leading plus sign is refused as well.
  if (!ok || value > 65535 || text.startsWith(QLatin1Char('+'))) return false;
  port = quint16(value);
  return true;
}

void QuitOnTerminationSignals() {
  // If the pair cannot be made, no handler is installed and both signals keep their default
  // action.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, SignalPipe) != 0) return;
  auto* notifier =
      new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(SignalPipe[0], &byte, 1);
    SignalsPending = 0;
    // Quit is requested once; bytes from later signals stay unread.
    notifier->setEnabled(false);
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Calls interrupted by the handler resume rather than fail with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

QString TeacherFileProblem(const QString& path, qint64 maxBytes) {
  const TFileRead probe = ProbeFile(path.toStdString(), size_t(std::max<qint64>(maxBytes, 0)));
  // A file that does not exist yet is acceptable.
  if (probe.Ok() || probe.Err == ENOENT) return {};
  return QStringLiteral("Не удается прочитать файл %1: %2")
      .arg(path, QString::fromStdString(FileReadReason(probe, size_t(maxBytes))));
}

} // namespace tarvel
