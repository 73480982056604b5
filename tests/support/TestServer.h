#pragma once
// A classroom server (the test server or tarvel-class) as a child process on 127.0.0.1 and a free
// port, its folder a fresh temporary one; its report lines are collected as they come.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace tarvel {

class TTestServer {
public:
  // ChildSetup runs in the child before the program starts (a lower descriptor limit, say).
  explicit TTestServer(const QStringList& args = {},
                       const QString& program = QStringLiteral(TARVEL_CLASSROOM_SERVER),
                       std::function<void()> childSetup = {},
                       std::unique_ptr<QTemporaryDir> useFolder = {}) {
    QDir().mkpath(TARVEL_TEST_TMP);
    folder =
        useFolder
            ? std::move(useFolder)
            : std::make_unique<QTemporaryDir>(QStringLiteral(TARVEL_TEST_TMP "/server-XXXXXX"));
    if (childSetup) process.setChildProcessModifier(childSetup);
    process.start(program,
                  QStringList{"--host", "127.0.0.1", "--port", "0", "--folder", Folder()} + args);
    const QString line = WaitFor(QStringLiteral("LISTENING "));
    port = line.mid(10).toUShort();
  }
  ~TTestServer() {
    process.kill();
    process.waitForFinished(5000);
  }

  QString Folder() const { return folder->path(); }
  QString Port() const { return QString::number(port); }

  // The first report line starting with Prefix not yet taken; empty after the time limit.
  QString WaitFor(const QString& prefix, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix)) return lines.takeAt(i);
      if (t.elapsed() > ms) return {};
      process.waitForReadyRead(50);
      pending += process.readAllStandardOutput();
      while (pending.contains('\n')) {
        const qsizetype n = pending.indexOf('\n');
        lines << QString::fromUtf8(pending.left(n));
        pending.remove(0, n + 1);
      }
    }
  }
  // Everything reported so far, after a short quiet time.
  QStringList Drain(int ms = 300) {
    WaitFor(QStringLiteral("\x01never"), ms);
    return lines;
  }

  QProcess process;
  quint16 port = 0;
  QStringList lines;

private:
  std::unique_ptr<QTemporaryDir> folder;
  QByteArray pending;
};

} // namespace tarvel
