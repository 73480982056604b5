#pragma once
// Talking to the class page as a browser does (plain HTTP requests, a WebSocket viewer) and to
// the roster as a pupil's workbench does, for the page's tests. Every wait has a deadline.
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtTest>
#include <functional>
#include <string>

#include "PupilProtocol.h"

namespace tarvel {

// Runs events until Done or the deadline; whether Done came.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

struct THttpReply {
  int Status = 0; // 0: no answer
  QByteArray Head;
  QByteArray Body;
};

// One raw request (the whole text, up to the blank line) and its answer.
inline THttpReply Http(quint16 port, const QByteArray& request) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  THttpReply reply;
  if (!s.waitForConnected(3000)) return reply;
  s.write(request);
  QByteArray got;
  qsizetype length = -1, headEnd = -1;
  WaitUntil([&] {
    got += s.readAll();
    if (headEnd < 0 && (headEnd = got.indexOf("\r\n\r\n")) >= 0) {
      const QByteArray lower = got.left(headEnd).toLower();
      const qsizetype at = lower.indexOf("content-length:");
      length = at < 0 ? 0 : lower.mid(at + 15, lower.indexOf('\r', at) - at - 15).trimmed().toInt();
    }
    return (headEnd >= 0 && got.size() >= headEnd + 4 + length) ||
           s.state() == QAbstractSocket::UnconnectedState;
  });
  if (headEnd < 0) return reply;
  reply.Head = got.left(headEnd);
  reply.Body = got.mid(headEnd + 4);
  reply.Status = reply.Head.mid(9, 3).toInt();
  return reply;
}

inline THttpReply Get(quint16 port, const QByteArray& path) {
  return Http(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// A page viewer: every message the server pushes, and how the connection ended.
class TViewer : public QObject {
public:
  explicit TViewer(const QString& url) {
    connect(&Socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
      Messages << QJsonDocument::fromJson(text.toUtf8()).object();
    });
    connect(&Socket, &QWebSocket::disconnected, this, [this] {
      Closed = true;
      CloseCode = Socket.closeCode();
    });
    Socket.open(QUrl(url));
  }
  bool Connected() {
    return WaitUntil([this] { return !Messages.isEmpty() || Closed; }) && !Closed;
  }
  QWebSocket Socket;
  QList<QJsonObject> Messages;
  bool Closed = false;
  int CloseCode = 0;
};

inline QByteArray Png(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// A monitor with a letter-sized blot at a place of its own for each Seed.
inline QImage Monitor(int seed) {
  QImage image(80, 72, QImage::Format_Mono);
  image.setColorTable({qRgb(192, 192, 255), qRgb(0, 128, 0)});
  image.fill(0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x + y + seed) % 2 == 0) image.setPixel(8 * (seed % 10) + x, 8 * (seed / 10 % 9) + y, 1);
  return image;
}

// A pupil's status as the workbench sends it after a judged run (Attempt > 0 names the run).
inline std::string PupilStatus(const std::string& host, int task, const std::string& verdict,
                               const std::string& reason = {}, int attempt = 0,
                               const std::string& program = {}) {
  TPupilMessage m;
  m.Head = PupilStatusCommand;
  m.Add("session", "s-" + host);
  m.Add("host", host);
  m.Add("login", "u-" + host);
  m.Add("task", std::to_string(task));
  m.Add("kind", "12");
  m.Add("text", "Вычислите значение выражения: 2+3*4");
  m.Add("done", "0");
  m.Add("verdict", verdict);
  m.Add("verdict-task", std::to_string(task));
  m.Add("reason", reason);
  m.Add("state", "Ok");
  if (attempt > 0) {
    m.Add("attempt", std::to_string(attempt));
    m.Add("attempt-kind", "12");
    m.Add("attempt-spec", "expr:2+3*4->B");
    m.Add("program", program);
  }
  return EncodePupilMessage(m);
}

inline std::string PupilMonitor(const std::string& host, const QImage& image) {
  TPupilMessage m;
  m.Head = PupilMonitorCommand;
  m.Add("host", host);
  m.Add("login", "u-" + host);
  m.Add("png", Base64Encode(Png(image).toStdString()));
  return EncodePupilMessage(m);
}

inline std::string PupilProgram(const std::string& host, const std::string& program) {
  TPupilMessage m;
  m.Head = PupilProgramCommand;
  m.Add("host", host);
  m.Add("login", "u-" + host);
  m.Add("program", program);
  return EncodePupilMessage(m);
}

} // namespace tarvel
