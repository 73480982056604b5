// tarvel-class against what a careless or hostile peer does: files that are no pages, a flood of
// idle connections under a low descriptor limit, termination in the middle of a transfer, bad
// options, and no display.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <vector>

#include "ClassTalk.h"
#include "ClassroomClient.h"
#include "app/Startup.h"
#include "lib/FileLock.h"

namespace tarvel {

namespace {

// The exact refusal text the server sends for a file that is not a PNG or BMP image; it is
// compared whole, so any change to the server's wording must be made here too.
const QString NotAPage =
    QStringLiteral("Сервер принимает только изображения PNG или BMP, файл не принят");

// One pupil's print of a small page; its status.
QString PrintPage(quint16 port) {
  // The pupil's files go to a fresh folder under the test tmp, which is removed when this returns;
  // the client is destroyed first, since it was declared after it.
  QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/pupil-XXXXXX"));
  TNetworkSettings settings;
  settings.MentorixServerAddress = "127.0.0.1";
  settings.MentorixPort = std::to_string(port);
  settings.MentorixTCPTimeout = 5000;
  TFileLock lock;
  TClassroomClient client(settings, lock, nullptr);
  client.PupilsDir = (dir.path() + "/").toStdString();
  // A 60 × 80 page goes through the real client path, and the status string it returns is handed
  // back; the tests expect "Ok".
  return QString::fromStdString(client.SendPNGToClassPrinter(Page(60, 80, 1)));
}

// Removing all three variables leaves Qt no display to find and no forced platform, as on a
// machine without a screen.
QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  return env;
}

} // namespace

class TestClassGuard : public QObject {
  Q_OBJECT

private slots:
  // QTemporaryDir cannot create its folder under a missing parent, so the base tmp folder must
  // exist before any test runs.
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  // A client that closes its sending side after the command still reads the reply.
  void halfClosedClientGetsItsReply() {
    // --log-pupils makes the server print the PUPIL line that the end of this test waits for.
    std::unique_ptr<TTestServer> server(StartClass({"--no-print", "--log-pupils"}));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server->port);
    QVERIFY(s.waitForConnected(3000));
    s.write(Command("PupilStatus\nlogin=a\ntask=1"));
    QVERIFY(s.waitForBytesWritten(3000));
    // SHUT_WR sends end-of-stream to the server while reading stays open, so the server must still
    // answer a peer that has stopped sending.
    QCOMPARE(::shutdown(int(s.socketDescriptor()), SHUT_WR), 0);
    QByteArray reply;
    while (reply.size() < 6 && s.waitForReadyRead(3000)) reply += s.readAll();
    // A four-byte length field holding 2, followed by the two bytes "Ok".
    QCOMPARE(reply, QByteArray("\x02\0\0\0Ok", 6));
    QVERIFY(!server->WaitFor(QStringLiteral("PUPIL PupilStatus 127.0.0.1/a")).isEmpty());
  }

  // Once stored and listed as pages: evil.desktop, page.html, run.sh.
  void onlyImagesAreTakenAndStoredUnderTheServersOwnName() {
    std::unique_ptr<TTestServer> server(StartClass({"--no-print"}));
    struct Case {
      const char* name;
      QByteArray data;
      QString second;
    };
    // Each transfer gets two replies: "Ok" for the transfer, then the verdict. The first four
    // cases are refused. The last two reuse the names page.html and run.sh with real images and
    // are taken, so the name a pupil sends never decides acceptance.
    const QList<Case> cases = {
        {"evil.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'rm -rf ~'\n", NotAPage},
        {"run.sh", "#!/bin/sh\necho hello\n", NotAPage},
        {"page.html", "<html><script>alert(1)</script></html>", NotAPage},
        {"broken.png", ImageBytes("PNG").left(8) + QByteArray(300, 'x'), NotAPage},
        {"page.html", ImageBytes("PNG"), "Ok"},
        {"run.sh", ImageBytes("BMP"), "Ok"},
    };
    for (const Case& c : cases)
      QCOMPARE(Talk(server->port, FileTransfer(c.name, c.data), 2), (QStringList{"Ok", c.second}));
    QStringList files = Files(server->Folder());
    files.sort();
    QCOMPARE(files.size(), 2);
    // The server names each file itself: eight, six and three digits, the sender's address, an
    // optional _N, and an extension taken from the content.
    const QRegularExpression own(
        QStringLiteral("^\\d{8}-\\d{6}-\\d{3}-127\\.0\\.0\\.1(_\\d+)?\\.(png|bmp)$"));
    for (const QString& f : files) QVERIFY2(own.match(f).hasMatch(), qPrintable(f));
    // Exactly one of the two stored files is a BMP, so the extension follows the bytes: the BMP
    // arrived as run.sh.
    QVERIFY(files[0].endsWith(".bmp") != files[1].endsWith(".bmp"));
    const QStringList stored = {StoredPath(server->WaitFor("STORED ")),
                                StoredPath(server->WaitFor("STORED "))};
    // A third STORED line within 300 would mean a refused file was kept anyway.
    QVERIFY(server->WaitFor("STORED ", 300).isEmpty());
    for (const QString& path : stored) QVERIFY(!QImage(path).isNull());
  }

  // 140 idle connections under "ulimit -n 128": the server once spun on failing accept calls
  // and served nobody. The idle ones longest silent make room; pupils are served.
  void idleFloodUnderALowDescriptorLimit() {
    // Sets both the soft and the hard descriptor limit to 128 for the server, so it cannot lift
    // the limit itself.
    auto lowLimit = [] {
      const rlimit limit{128, 128};
      setrlimit(RLIMIT_NOFILE, &limit);
    };
    std::unique_ptr<TTestServer> server(
        new TTestServer({"--headless", "--no-print", "--paper", "600;800"},
                        QStringLiteral(TARVEL_CLASS), lowLimit));
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    // 140 connections exceed the 128 descriptors, so the server has to give some up to accept
    // pupils.
    for (int i = 0; i < 140; ++i) {
      idle.push_back(std::make_unique<QTcpSocket>());
      idle.back()->connectToHost(QHostAddress::LocalHost, server->port);
      QVERIFY(idle.back()->waitForConnected(3000));
    }
    // The times are only printed, not asserted; the check is that every print answers "Ok".
    QElapsedTimer t;
    t.start();
    QCOMPARE(PrintPage(server->port), QStringLiteral("Ok"));
    const qint64 first = t.elapsed();
    for (int i = 0; i < 5; ++i) QCOMPARE(PrintPage(server->port), QStringLiteral("Ok"));
    qInfo("under ulimit -n 128 with 140 idle connections: first print %lld ms, six in %lld ms",
          first, t.elapsed());
    // The oldest idle connections were closed by the server, the newest are still open.
    QTRY_VERIFY(idle.front()->state() == QAbstractSocket::UnconnectedState ||
                idle.front()->waitForDisconnected(100));
    // The newest idle socket stays open, so the server closed the longest silent connections
    // first, not all of them.
    QCOMPARE(idle.back()->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(server->process.state(), QProcess::Running);
  }

  void terminationMidTransferLeavesNoHalfFile() {
    // The folder is made before the server starts so that leftover files are already in it; its
    // ownership moves to the server.
    auto folder = std::make_unique<QTemporaryDir>(QStringLiteral(TARVEL_TEST_TMP "/server-XXXXXX"));
    // A half file of its own left by a run that was killed, and a file that is not its own.
    for (const char* name : {"20240101-101010-123-10.0.0.5.part", "notes.part"}) {
      QFile f(folder->filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    TTestServer server({"--headless", "--no-print"}, QStringLiteral(TARVEL_CLASS), {},
                       std::move(folder));
    // At start the server deleted only its own stale part file and left the other one.
    QCOMPARE(Files(server.Folder()), QStringList{"notes.part"});

    const QByteArray data = ImageBytes("BMP", 400, 300);
    const QByteArray transfer = FileTransfer("page.bmp", data);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.port);
    QVERIFY(s.waitForConnected(3000));
    // Everything but the last half of the image bytes is sent, so the server holds an unfinished
    // transfer.
    s.write(transfer.left(transfer.size() - data.size() / 2)); // half the file
    QVERIFY(s.waitForBytesWritten(3000));
    // notes.part plus the server's new part file for this transfer.
    QTRY_COMPARE(Files(server.Folder()).size(), 2);
    server.process.terminate(); // SIGTERM
    QVERIFY(server.process.waitForFinished(5000));
    QCOMPARE(server.process.exitStatus(), QProcess::NormalExit);
    // After SIGTERM the server exits normally with 0, and the next check shows it removed its
    // unfinished part file first.
    QCOMPARE(server.process.exitCode(), 0);
    QCOMPARE(Files(server.Folder()), QStringList{"notes.part"});
  }

  void badPortsAreRussianUsageErrors() {
    QTemporaryDir folder(QStringLiteral(TARVEL_TEST_TMP "/server-XXXXXX"));
    // Not a number, negative, one past 65535, far above, and empty: each must give exit code 2 and
    // the usage text.
    for (const char* port : {"abc", "-1", "65536", "70000", ""}) {
      QProcess p;
      p.start(QStringLiteral(TARVEL_CLASS),
              {"--headless", "--no-print", "--folder", folder.path(), "--port", port});
      QVERIFY(p.waitForFinished(10000));
      QCOMPARE(p.exitCode(), 2);
      const QString err = QString::fromUtf8(p.readAllStandardError());
      QVERIFY2(err.contains(QStringLiteral("неверный порт")) &&
                   err.contains(QStringLiteral("Использование: tarvel-class")),
               qPrintable(err));
    }
  }

  void helpAndTheHeadlessServiceNeedNoDisplay() {
    QProcessEnvironment env = WithoutDisplay();
    // xcb with no DISPLAY would abort a program that opens a window, so --help must answer without
    // making one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")); // would abort
    QProcess help;
    help.setProcessEnvironment(env);
    help.start(QStringLiteral(TARVEL_CLASS), {"--help"});
    QVERIFY(help.waitForFinished(10000));
    QCOMPARE(help.exitStatus(), QProcess::NormalExit);
    QCOMPARE(help.exitCode(), 0);
    const QString usage = QString::fromUtf8(help.readAllStandardOutput());
    QVERIFY2(usage.startsWith(QStringLiteral("Использование: tarvel-class")) &&
                 usage.contains("--headless") && usage.contains("--port <port>"),
             qPrintable(usage));

    QTemporaryDir folder(QStringLiteral(TARVEL_TEST_TMP "/server-XXXXXX"));
    QProcess headless;
    headless.setProcessEnvironment(env);
    headless.start(QStringLiteral(TARVEL_CLASS),
                   {"--headless", "--no-print", "--port", "0", "--folder", folder.path()});
    QByteArray out;
    // readAllStandardOutput returns only new bytes, so the output is gathered across polls until
    // LISTENING starts it.
    QTRY_VERIFY_WITH_TIMEOUT((out += headless.readAllStandardOutput()).startsWith("LISTENING "),
                             15000);
    headless.terminate();
    QVERIFY(headless.waitForFinished(5000));
    QCOMPARE(headless.exitCode(), 0);

    QProcess window; // without a display: a message, not an abort
    window.setProcessEnvironment(WithoutDisplay());
    window.start(QStringLiteral(TARVEL_CLASS), {"--port", "0", "--folder", folder.path()});
    QVERIFY(window.waitForFinished(10000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    // Without --headless and without a display, the program exits with the usage code 2 and names
    // --headless instead of aborting.
    QCOMPARE(window.exitCode(), 2);
    QVERIFY(QString::fromUtf8(window.readAllStandardError()).contains("--headless"));
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestClassGuard)
#include "test_class_guard.moc"
