// The classroom server client against the test server: what goes over the wire and every
// status a pupil may meet.
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "app/Startup.h"
#include "ClassroomProtocol.h"
#include "ClassroomClient.h"
#include "TestServer.h"
#include "lib/FileLock.h"

namespace tarvel {

// Each slot builds its own test server and pupil, so no state carries from one test to the next.
// The client returns statuses as std::string, and they are compared as QString.
class TestClassroomClient : public QObject {
  Q_OBJECT

  // A pupil's folder of its own and a client pointed at the server.
  struct TPupil {
    // A null server gives port "1", which the connection-failure tests rely on. The pupils' folder
    // gets a trailing separator, the same form DefaultPupilsDir returns in pupilsFolder.
    explicit TPupil(const TTestServer* server, int timeoutMs = 3000) {
      settings.MentorixServerAddress = "127.0.0.1";
      settings.MentorixPort = server ? server->Port().toStdString() : "1";
      settings.MentorixTCPTimeout = timeoutMs;
      client.PupilsDir = (dir.path() + "/").toStdString();
    }
    // The print folder sits inside the pupil's temporary folder. PrintFiles lists files only, so
    // an empty list means the client left no print file behind.
    QString PrintDir() const { return dir.filePath(QStringLiteral("Для печати/Файлы")); }
    QStringList PrintFiles() const { return QDir(PrintDir()).entryList(QDir::Files); }

    // Members are built in declaration order, so dir, settings and lock exist before client, which
    // is handed settings and lock. They are also destroyed after client.
    QTemporaryDir dir{QStringLiteral(TARVEL_TEST_TMP "/pupil-XXXXXX")};
    TNetworkSettings settings;
    TFileLock lock;
    TClassroomClient client{settings, lock, nullptr};
  };

  // The single green pixel on white makes the PNG round-trip comparison check real content and not
  // just the image size.
  static QImage Page() {
    QImage page(60, 80, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setPixel(10, 5, qRgb(0, 128, 0));
    return page;
  }

private slots:
  // The temporary root must exist before any TPupil creates its QTemporaryDir from a template
  // under it.
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  // Width and height start at -7, so a row expecting -7 shows the client left them untouched. The
  // "negative" row shows parsed values are written even when the status is an error. In the "long"
  // row, 100000 characters come back as the prefix plus 300 of them and "…".
  void paperSize_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("A4") << "2480;3508"
                        << "Ok" << 2480 << 3508;
    QTest::newRow("zero") << "0;0"
                          << "Ok" << 0 << 0;
    QTest::newRow("comma") << "2480,3508"
                           << "Ошибка в размерах бумаги принтера - не найдена \";\": 2480,3508"
                           << -7 << -7;
    QTest::newRow("letters") << "A4;3508"
                             << "Ошибка в ширине бумаги принетра: A4" << -7 << -7;
    QTest::newRow("negative") << "-1;5"
                              << "Неверный размер бумаги принтера на сервере Mentorix" << -1 << 5;
    // A server's text is cut for the pupil: 300 characters, then "…".
    QTest::newRow("long") << QString(100000, 'x')
                          << "Ошибка в размерах бумаги принтера - не найдена \";\": " +
                                 QString(300, 'x') + "…"
                          << -7 << -7;
  }
  void paperSize() {
    QFETCH(QString, reply);
    QFETCH(QString, status);
    TTestServer server({"--paper", reply});
    TPupil pupil(&server);
    // -7 is a marker value that no valid reply produces.
    int32_t w = -7, h = -7;
    QCOMPARE(QString::fromStdString(pupil.client.GetPrinterPaperSizeFromServer(w, h)), status);
    QFETCH(int, width);
    QFETCH(int, height);
    QCOMPARE(w, width);
    QCOMPARE(h, height);
  }

  void pngPrintGoesOverTheWireAndIsDeleted() {
    TTestServer server;
    TPupil pupil(&server);
    QCOMPARE(QString::fromStdString(pupil.client.SendPNGToClassPrinter(Page())),
             QStringLiteral("Ok"));
    // "STORED " is 7 characters, so mid(7) leaves the path where the server saved the received
    // file.
    const QString stored = server.WaitFor("STORED ").mid(7);
    QVERIFY(!stored.isEmpty());
    QFile file(stored);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    // Decoding the stored bytes must give back the original page exactly, so the PNG went over the
    // wire intact.
    QCOMPARE(QImage::fromData(png, "PNG"), Page());
    // The command of the first print file, byte for byte.
    const std::string payload =
        "1.0;\\;Sending File \"Для печати\\Файлы\\Printing1.png\"" + std::to_string(png.size());
    // The block is EncodeLength of the payload followed by the payload. The byte count follows the
    // closing quote with no separator, so a 200-byte PNG ends the payload with ".png\"200".
    // Printing1 is used because the print folder starts empty.
    const QByteArray expected =
        QByteArray::fromStdString(EncodeLength(uint32_t(payload.size())) + payload);
    // "BLOCK " is 6 characters; the server logs the block as hex.
    QCOMPARE(QByteArray::fromHex(server.WaitFor("BLOCK ").mid(6).toLatin1()), expected);
    // The print file is deleted once it has been sent.
    QVERIFY(pupil.PrintFiles().isEmpty());
  }

  void refusalIsTheStatusAndNoDataFollows() {
    TTestServer server({"--refuse", "Принтер занят, подождите"});
    TPupil pupil(&server);
    QCOMPARE(QString::fromStdString(pupil.client.SendPNGToClassPrinter(Page())),
             QStringLiteral("Принтер занят, подождите"));
    QVERIFY(pupil.PrintFiles().isEmpty());
    // With a 300 ms wait, an empty result means the server logged no stored file.
    QVERIFY(server.WaitFor("STORED ", 300).isEmpty());
    QCOMPARE(QDir(server.Folder()).entryList(QDir::Files), QStringList());
  }

  // The repeated character is outside ASCII. A 300-character result therefore shows the cut counts
  // characters, not UTF-8 bytes. The cut applies to a refusal of the command and to a refusal
  // after the data alike.
  void longRefusalsAreCut() {
    for (const char* option : {"--refuse", "--second-reply"}) {
      TTestServer server({option, QString(20000, QChar(0x0416))});
      TPupil pupil(&server);
      QCOMPARE(QString::fromStdString(pupil.client.SendPNGToClassPrinter(Page())),
               QString(300, QChar(0x0416)) + "…");
    }
  }

  // Here the server takes the command and the data, and its second reply becomes the status.
  void secondReplyRefusalIsTheStatus() {
    TTestServer server({"--second-reply", "Бумага закончилась"});
    TPupil pupil(&server);
    QCOMPARE(QString::fromStdString(pupil.client.SendPNGToClassPrinter(Page())),
             QStringLiteral("Бумага закончилась"));
    QVERIFY(pupil.PrintFiles().isEmpty());
  }

  // All rows run with a 300 ms timeout, so the expected messages name 300 мс. For "huge reply",
  // the declared length is rejected against the 1048576-byte limit.
  void brokenServers_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("status");
    QTest::newRow("late") << QStringList{"--delay", "3000"}
                          << "Error recieving data from Mentorix Сервер не ответил за 300 мс";
    QTest::newRow("trickling") << QStringList{"--trickle", "100"}
                               << "Error recieving data from Mentorix Сервер не ответил за 300 мс";
    QTest::newRow("early close") << QStringList{"--close-early"}
                                 << "Error recieving data from Mentorix Сервер закрыл соединение";
    QTest::newRow("huge reply") << QStringList{"--malformed"}
                                << "Error recieving data from Mentorix Сервер объявил ответ "
                                   "длиной 2147483632 байт, больше допустимых 1048576";
  }
  void brokenServers() {
    QFETCH(QStringList, args);
    QFETCH(QString, status);
    TTestServer server(args);
    // 300 ms timeout for this pupil.
    TPupil pupil(&server, 300);
    int32_t w = 0, h = 0;
    QElapsedTimer t;
    t.start();
    QCOMPARE(QString::fromStdString(pupil.client.GetPrinterPaperSizeFromServer(w, h)), status);
    // Against the 3000 ms "late" server, finishing under 2500 ms shows the client gave up at its
    // own timeout.
    QVERIFY(t.elapsed() < 2500);
    // The print path reports the same status as the paper request and leaves no print file.
    QCOMPARE(QString::fromStdString(pupil.client.SendPNGToClassPrinter(Page())), status);
    QVERIFY(pupil.PrintFiles().isEmpty());
  }

  void connectionFailures() {
    TPupil noAddress(nullptr);
    // An empty address is reported before any connection is tried.
    noAddress.settings.MentorixServerAddress.clear();
    int32_t w = 0, h = 0;
    QCOMPARE(QString::fromStdString(noAddress.client.GetPrinterPaperSizeFromServer(w, h)),
             QStringLiteral("Не указан адрес сервера Mentorix (MentorixServerAddress)"));
    // A port nobody listens on: taken from a server that is closed again.
    QTcpServer probe;
    // Port 0 asks the system for any free local port.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    // Once the probe is closed, nothing listens on that port, so connecting is refused.
    probe.close();
    TPupil refused(nullptr);
    refused.settings.MentorixPort = std::to_string(port);
    QCOMPARE(QString::fromStdString(refused.client.SendPNGToClassPrinter(Page())),
             QStringLiteral("Не удается подключиться к серверу Mentorix. Сервер отказал в "
                            "соединении"));
    QVERIFY(refused.PrintFiles().isEmpty());
    // After a failed connection, disconnecting reports that there is no connection.
    QCOMPARE(QString::fromStdString(refused.client.DisconnectFromServer()),
             QStringLiteral("DisconnectFromMentorix: TCP Client not connected"));
  }

  void emptyFileSendsSizeZeroAndWaitsForTheSecondReply() {
    TTestServer server;
    TPupil pupil(&server);
    // SendFileToServer takes a path relative to the pupils' folder with backslash separators, so
    // the file must be in the print folder.
    QDir().mkpath(pupil.PrintDir());
    QFile empty(pupil.PrintDir() + "/empty.png");
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // The first reply takes the command; the second, after no data at all, is the server's
    // verdict on the (empty, so not an image) file.
    QCOMPARE(QString::fromStdString(pupil.client.SendFileToServer("Для печати\\Файлы\\empty.png")),
             QStringLiteral("Сервер принимает только изображения PNG или BMP, файл не принят"));
    // The announced size is 0, written right after the closing quote.
    QCOMPARE(server.WaitFor("COMMAND "),
             QStringLiteral("COMMAND Sending File \"Для печати\\Файлы\\empty.png\"0"));
    // The server kept nothing for the empty file.
    QCOMPARE(QDir(server.Folder()).entryList(QDir::Files), QStringList());
  }

  // With Printing1, 2 and 4 present, the lowest unused number, 3, is chosen rather than 5.
  // Numbering is per extension, so .bmp starts at 1.
  void nextFreeName() {
    TPupil pupil(nullptr);
    QDir().mkpath(pupil.PrintDir());
    for (const char* name : {"Printing1.png", "Printing2.png", "Printing4.png"}) {
      // Each file is created empty and closed when f leaves scope.
      QFile f(pupil.PrintDir() + "/" + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QCOMPARE(QString::fromStdString(pupil.client.CreatePrintingFileName(".png")),
             QStringLiteral("Printing3.png"));
    QCOMPARE(QString::fromStdString(pupil.client.CreatePrintingFileName(".bmp")),
             QStringLiteral("Printing1.bmp"));
  }

  void pupilsFolder() {
#ifdef Q_OS_WIN
    QCOMPARE(QString::fromStdString(DefaultPupilsDir()), QStringLiteral("D:\\Ученик\\"));
#else
    QCOMPARE(QString::fromStdString(DefaultPupilsDir()), QDir::homePath() + "/Ученик/");
    // Backslashes in the relative path become slashes, appended to the pupils' folder.
    QCOMPARE(QString::fromStdString(
                 LocalPathInPupilsDir("/home/p/Ученик/", "Для печати\\Файлы\\Printing1.png")),
             QStringLiteral("/home/p/Ученик/Для печати/Файлы/Printing1.png"));
#endif
  }
};

} // namespace tarvel

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tarvel::TestClassroomClient)
#include "test_classroom_client.moc"
