// tarvel-class's page options as a teacher meets them: --page-port (a wrong one refused, a busy
// one reported while the rest goes on, off with the pupils' port 0), and --allow applied to the
// page as to the pupils.
#include <QTcpServer>
#include <QtTest>

#include "ClassTalk.h"
#include "PageTalk.h"

namespace tarvel {

namespace {
quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}
} // namespace

class TestPageOptions : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  void wrongPortIsRefused() {
    QProcess p;
    p.start(QStringLiteral(TARVEL_CLASS), {"--headless", "--page-port", "70000"});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(QString::fromUtf8(p.readAllStandardError())
                .contains(QStringLiteral("неверный порт страницы 70000")));
  }

  void pageFollowsThePortOptions() {
    QTemporaryDir config(QStringLiteral(TARVEL_TEST_TMP "/page-options-XXXXXX"));
    {
      // Any free port for the pupils: no page unless asked for.
      std::unique_ptr<TTestServer> s(
          StartClass({"--no-print", "--paper", "600;800", "--config", config.path()}));
      QVERIFY(s->port > 0);
      for (const QString& line : s->Drain()) QVERIFY2(!line.startsWith("PAGE"), qPrintable(line));
    }
    {
      // The page's port taken: said, and the pupils are served all the same.
      QTcpServer busy;
      QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
      std::unique_ptr<TTestServer> s(
          StartClass({"--no-print", "--paper", "600;800", "--config", config.path(), "--page-port",
                      QString::number(busy.serverPort())}));
      QVERIFY(s->port > 0);
      QVERIFY(s->WaitFor(QStringLiteral("PAGE-ERROR ")).contains(QStringLiteral("порт уже занят")));
      QCOMPARE(Talk(s->port, Command(PupilStatus("pc01", 1, "")), 1).value(0),
               QStringLiteral("Ok"));
    }
  }

  void allowListAppliesToThePage() {
    QTemporaryDir config(QStringLiteral(TARVEL_TEST_TMP "/page-options-XXXXXX"));
    for (const auto& [allow, status] :
         {std::pair{"10.0.0.0/8", 403}, std::pair{"10.0.0.0/8,127.0.0.1", 200}}) {
      std::unique_ptr<TTestServer> s(
          StartClass({"--no-print", "--paper", "600;800", "--config", config.path(), "--page-port",
                      QString::number(FreePort()), "--allow", allow}));
      const QString page = s->WaitFor(QStringLiteral("PAGE ")).mid(5);
      QVERIFY(!page.isEmpty());
      const QUrl url(page);
      QCOMPARE(Get(quint16(url.port()), url.path().toLatin1()).Status, status);
    }
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestPageOptions)
#include "test_page_options.moc"
