// The progress reporter against servers that answer in every way: a refusal for now is tried
// again after a pause, only a server that does not know the commands stops the messages.
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "ClassroomProtocol.h"
#include "ProgressReporter.h"

namespace tarvel {

namespace {

// Answers every connection with the next of Replies; the last one repeats.
struct TScriptedServer {
  explicit TScriptedServer(QStringList replies) : replies_(std::move(replies)) {
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        const QString reply = replies_.size() > 1 ? replies_.takeFirst() : replies_.first();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, reply] {
          socket->readAll();
          socket->write(QByteArray::fromStdString(EncodeBlock(reply.toStdString())));
          socket->disconnectFromHost();
        });
        ++connections;
      }
    });
  }
  QTcpServer server;
  int connections = 0;

private:
  QStringList replies_;
};

} // namespace

class TestProgressReporter : public QObject {
  Q_OBJECT
private slots:
  void refusalsAreTriedAgainUnknownCommandsStop() {
    const struct {
      const char* name;
      QStringList replies;
      bool stops;
      int refused;
    } cases[] = {
        {"accepts", {"Ok"}, false, 0},
        {"refuses once, then accepts",
         {"Слишком много учеников: сервер показывает не более 200 компьютеров", "Ok"},
         false,
         1},
        {"refuses twice, then accepts",
         {"Решённое задание старше 12 часов в сообщении ученика", "Занят", "Ok"},
         false,
         2},
        {"prints only", {"Неизвестная команда"}, true, 0},
        {"prints only, older version", {"Неизвестная версия протокола или команда"}, true, 0},
    };
    for (const auto& c : cases) {
      TScriptedServer server(c.replies);
      TProgressReporter reporter;
      reporter.RetryPauseMs = 50;
      reporter.Post(TProgressReporter::slStatus, "127.0.0.1", server.server.serverPort(),
                    [] { return std::string("PupilStatus\nhost=pc01"); });
      if (c.stops) {
        QTRY_VERIFY2_WITH_TIMEOUT(reporter.Stopped(), c.name, 5000);
        QCOMPARE(reporter.Sent(), 0);
        continue;
      }
      // The same message goes again after each refusal, until the server takes it.
      QTRY_VERIFY2_WITH_TIMEOUT(reporter.Sent() == 1, c.name, 5000);
      QCOMPARE(reporter.Refused(), c.refused);
      QCOMPARE(server.connections, c.refused + 1);
      QVERIFY(!reporter.Stopped());
    }
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestProgressReporter)
#include "test_progress_reporter.moc"
