// tarvel-class, the teacher's print server, run headless: the workbench's client and print
// window against it, many pupils at once with some broken ones, refusals, the allow list, paths
// that try to leave the folder, and a real print through the CUPS PDF printer.
#include <QElapsedTimer>
#include <QPainter>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

#include "ScreenBox.h"
#include "app/Startup.h"
#include "ClassroomProtocol.h"
#include "ColorUtil.h"
#include "CupsPdfPrinter.h"
#include "ClassroomClient.h"
#include "PrintSettingsForm.h"
#include "PupilProtocol.h"
#include "ClassTalk.h"
#include "TestServer.h"
#include "lib/FileLock.h"
#include "machine/Machine.h"

namespace tarvel {

// Each test starts its own headless server through StartClass with the options under test, talks
// to it with the workbench's client, its print form or raw sockets, and then checks the server's
// output lines and the files left in its folder.
class TestTarvelClass : public QObject {
  Q_OBJECT

  struct TPupil {
    explicit TPupil(quint16 port) {
      settings.MentorixServerAddress = "127.0.0.1";
      settings.MentorixPort = std::to_string(port);
      settings.MentorixTCPTimeout = 5000;
      client.PupilsDir = (dir.path() + "/").toStdString();
    }
    // Each pupil gets a temporary folder of its own, removed with the TPupil, so no test sees
    // another's queued prints.
    QTemporaryDir dir{QStringLiteral(TARVEL_TEST_TMP "/pupil-XXXXXX")};
    TNetworkSettings settings;
    TFileLock lock;
    // Declared last because members are built in declaration order: settings and lock must exist
    // before the client is made from them.
    TClassroomClient client{settings, lock, nullptr};
  };

private slots:
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  void printFromTheWindowArrivesAtThePaperSize() {
    std::unique_ptr<TTestServer> server(StartClass({"--no-print", "--paper", "700;900"}));
    TPupil pupil(server->port);
    TPrintSettingsForm form(pupil.client, pupil.settings, nullptr);
    // The form sees no installed printers.
    form.InstalledPrinters = [] { return TInstalledPrinters{}; };
    QStringList errors;
    form.ShowError = [&](const QString& e) { errors << e; };
    QImage monitor(320, 288, QImage::Format_RGB32);
    monitor.fill(ColorFromBgr(ScreenColor));
    monitor.setPixel(40, 20, qRgb(0, 128, 0));
    // The clicks are queued on the event loop because Execute does not return while the form is
    // open. The lambda waits until the form is shown and no longer waiting for the server's paper
    // size, then prints; reject closes the form if the click left it open.
    QTimer::singleShot(0, &form, [&] {
      (void)QTest::qWaitFor([&] { return form.isVisible() && !form.PaperPending(); }, 5000);
      form.AuthorsEdit.setText(QStringLiteral("Иванов"));
      QTest::mouseClick(&form.PrintBtn, Qt::LeftButton);
      if (form.isVisible()) form.reject();
    });
    QCOMPARE(QString::fromStdString(form.Execute(&monitor)), QStringLiteral("Ok"));
    QCOMPARE(errors, QStringList());
    // The STORED line ends with the sender's address; StoredPath gives the stored file, which must
    // come out at the 700×900 paper set with --paper, not at the 320×288 monitor size.
    const QString line = server->WaitFor("STORED ");
    QVERIFY(line.endsWith(" FROM 127.0.0.1"));
    const QImage page(StoredPath(line), "PNG");
    QCOMPARE(page.size(), QSize(700, 900));
    QCOMPARE(page.pixelColor(0, 0), QColor(0, 128, 0));
  }

  // Thirty pupils print at once while others stop mid-file, send garbage or say nothing.
  void manyPupilsAtOnce() {
    // The server's 3000 time-out is what drops the silent clients; each honest pupil waits up to
    // 10000, so a server busy with thirty prints does not make them fail.
    std::unique_ptr<TTestServer> server(
        StartClass({"--no-print", "--paper", "1240;1754", "--timeout", "3000"}));
    const quint16 port = server->port;
    constexpr int Pupils = 30;
    QTemporaryDir pupilDir(QStringLiteral(TARVEL_TEST_TMP "/pupils-XXXXXX"));
    std::atomic<int> ok{0};
    QStringList garbageReplies, hugeReplies;
    std::mutex m;
    std::vector<std::thread> threads;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Pupils; ++i)
      threads.emplace_back([&, i] {
        TNetworkSettings settings;
        settings.MentorixServerAddress = "127.0.0.1";
        settings.MentorixPort = std::to_string(port);
        settings.MentorixTCPTimeout = 10000;
        // A lock and a folder per thread, so the thirty clients do not share one computer's state.
        TFileLock lock; // each pupil its own computer
        TClassroomClient client(settings, lock, nullptr);
        client.PupilsDir = (pupilDir.path() + "/" + QString::number(i) + "/").toStdString();
        if (IsOk(client.SendPNGToClassPrinter(Page(1240, 1754, i)))) ++ok;
      });
    std::atomic<int> dropped{0};
    // A client counts as dropped only if the server closes the connection within 10000; if it
    // cannot even connect, nothing is counted.
    auto silentAfter = [&](const QByteArray& bytes) { // the server must hang up on it
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, port);
      if (!s.waitForConnected(3000)) return;
      s.write(bytes);
      s.waitForBytesWritten(3000);
      if (s.waitForDisconnected(10000)) ++dropped;
    };
    threads.emplace_back([&] { // stops mid-file and falls silent
      const QByteArray data(100000, 'x');
      // The command announces 100000 bytes but only 5000 follow, so the server waits for the rest
      // until its time-out.
      silentAfter(Command(SendFileCommandText("Для печати\\Файлы\\half.png", data.size())) +
                  QByteArray::fromStdString(EncodeLength(uint32_t(data.size()))) + data.left(5000));
    });
    threads.emplace_back([&] { silentAfter(QByteArray()); }); // connects and says nothing
    threads.emplace_back([&] {                                // goes away in the middle of a file
      const QByteArray data(100000, 'x');
      Talk(port,
           Command(SendFileCommandText("Для печати\\Файлы\\gone.png", data.size())) +
               QByteArray::fromStdString(EncodeLength(uint32_t(data.size()))) + data.left(5000),
           0, true);
    });
    threads.emplace_back([&] { // garbage
      const QStringList r = Talk(port, QByteArray::fromStdString(EncodeBlock("hello, printer")), 1);
      // Several threads write the shared results, so each write is taken under m.
      std::lock_guard<std::mutex> g(m);
      garbageReplies = r;
    });
    threads.emplace_back([&] { // a length no command has
      // The largest length a 32-bit field can hold is answered with a refusal instead of the
      // server waiting for that many bytes.
      const QStringList r = Talk(port, QByteArray::fromStdString(EncodeLength(0xFFFFFFFFu)), 1);
      std::lock_guard<std::mutex> g(m);
      hugeReplies = r;
    });
    // The thirty pupils are joined first so that elapsed measures only their prints; the broken
    // clients may last until their time-outs.
    for (int i = 0; i < Pupils; ++i) threads[i].join();
    const qint64 elapsed = t.elapsed();
    for (size_t i = Pupils; i < threads.size(); ++i) threads[i].join();
    qInfo("%d prints from %d concurrent pupils (and 5 broken clients) in %lld ms", ok.load(),
          Pupils, elapsed);

    QCOMPARE(ok.load(), Pupils);
    QCOMPARE(garbageReplies, QStringList{"Неизвестная версия протокола или команда"});
    QCOMPARE(hugeReplies, QStringList{"Слишком длинная команда"});
    // The silent clients were dropped after the time-out; nothing of the half-sent files stays.
    QCOMPARE(dropped.load(), 2);
    const QStringList files = Files(server->Folder());
    // Exactly one file per pupil: neither half.png nor gone.png was kept.
    QCOMPARE(files.size(), Pupils);
    for (const QString& f : files) {
      QVERIFY2(f.endsWith(".png"), qPrintable(f));
      QCOMPARE(QImage(QDir(server->Folder()).filePath(f)).size(), QSize(1240, 1754));
    }
    // After all the broken clients the server still answers a plain request.
    QCOMPARE(Talk(port, Command(GetPrinterPaperSizeCommand), 1), QStringList{"1240;1754"});
    // Each pupil's outgoing print folder is empty after its page was sent.
    for (int i = 0; i < Pupils; ++i)
      QVERIFY(Files(pupilDir.filePath(QString::number(i) + "/Для печати/Файлы")).isEmpty());
  }

  // A client that never falls silent but never finishes is dropped all the same.
  void tricklingClientIsDropped() {
    std::unique_ptr<TTestServer> server(StartClass({"--no-print", "--timeout", "300"}));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server->port);
    QVERIFY(s.waitForConnected(3000));
    // A command with a 2000-character name, sent one byte at a time below.
    const QByteArray command = Command(SendFileCommandText(std::string(2000, 'a'), 10));
    bool dropped = false;
    for (int i = 0; i < 100 && !dropped; ++i) { // up to 20 s, ten times the time-out is 3 s
      s.write(command.mid(i, 1));
      s.flush();
      // Each wait is 200, under the 300 time-out, so the connection is never silent long enough;
      // the drop must come from a limit on the whole request.
      dropped = s.waitForDisconnected(200);
    }
    QVERIFY(dropped);
    // Without --paper the server answers with 2480;3508.
    QCOMPARE(Talk(server->port, Command(GetPrinterPaperSizeCommand), 1), QStringList{"2480;3508"});
  }

  void refusals() {
    {
      // With --max-file 1000 a 600×800 PNG is too big; the refusal states its size and the limit,
      // and nothing is stored.
      std::unique_ptr<TTestServer> server(StartClass({"--no-print", "--max-file", "1000"}));
      TPupil pupil(server->port);
      const QString status =
          QString::fromStdString(pupil.client.SendPNGToClassPrinter(Page(600, 800, 1)));
      QVERIFY2(status.startsWith("Файл слишком велик: ") &&
                   status.endsWith(" байт, допускается не более 1000"),
               qPrintable(status));
      QCOMPARE(Files(server->Folder()), QStringList());
    }
  }

  void allowList() {
    std::unique_ptr<TTestServer> other(StartClass({"--no-print", "--allow", "10.0.0.0/24"}));
    TPupil pupil(other->port);
    QCOMPARE(QString::fromStdString(pupil.client.SendPNGToClassPrinter(Page(60, 80, 1))),
             QStringLiteral("Этот компьютер не входит в список компьютеров класса"));
    QCOMPARE(Files(other->Folder()), QStringList());

    std::unique_ptr<TTestServer> ours(
        StartClass({"--no-print", "--allow", "10.0.0.0/24, 127.0.0.1"}));
    TPupil inClass(ours->port);
    QCOMPARE(QString::fromStdString(inClass.client.SendPNGToClassPrinter(Page(60, 80, 1))),
             QStringLiteral("Ok"));
    QCOMPARE(Files(ours->Folder()).size(), 1);

    QProcess bad;
    // A malformed network entry makes the process exit with code 2 and name the entry on its error
    // output.
    bad.start(QStringLiteral(TARVEL_CLASS), {"--headless", "--port", "0", "--allow", "10.0.0/99"});
    QVERIFY(bad.waitForFinished(10000));
    QCOMPARE(bad.exitCode(), 2);
    QVERIFY(QString::fromUtf8(bad.readAllStandardError()).contains("10.0.0/99"));
  }

  // A port another server holds: the reason in Russian, not Qt's English text.
  void takenPortIsSaidInRussian() {
    std::unique_ptr<TTestServer> first(StartClass({"--no-print"}));
    QProcess second;
    // The same port the first server already listens on.
    second.start(QStringLiteral(TARVEL_CLASS),
                 {"--headless", "--host", "127.0.0.1", "--port", QString::number(first->port)});
    QVERIFY(second.waitForFinished(10000));
    QVERIFY(second.exitCode() != 0);
    const QString error = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("порт уже занят другой программой")), qPrintable(error));
    // No trace of Qt's English message may be left in the error.
    QVERIFY2(!error.contains(QStringLiteral("address")), qPrintable(error));
  }

  void pathsCannotLeaveTheFolder() {
    std::unique_ptr<TTestServer> server(StartClass({"--no-print"}));
    // The parent of the server's folder, where a path such as "../evil.png" would land.
    const QString outside = QFileInfo(server->Folder()).absolutePath();
    const QByteArray data = ImageBytes("PNG");
    for (const char* path : {"..\\..\\..\\evil.png", "../../evil.png", "/tmp/evil.png", ".."}) {
      // Every transfer is answered Ok twice and still stored, but directly inside the server's
      // folder.
      QCOMPARE(Talk(server->port, FileTransfer(path, data), 2), (QStringList{"Ok", "Ok"}));
      const QString stored = StoredPath(server->WaitFor("STORED "));
      QCOMPARE(QFileInfo(stored).absolutePath(), QFileInfo(server->Folder()).absoluteFilePath());
    }
    QVERIFY(!QFileInfo::exists(outside + "/evil.png"));
    // Four transfers, four files: the paths that all end in evil.png did not overwrite each other.
    QCOMPARE(Files(server->Folder()).size(), 4);
  }

  // A pupil's texts cannot make lines of their own in the headless output: a login with a line
  // break, a NUL or an escape character stays inside its PUPIL line, so no JOURNAL or KEPT line
  // can be forged.
  void pupilTextsCannotForgeOutputLines() {
    std::unique_ptr<TTestServer> server(StartClass({"--no-print", "--log-pupils"}));
    TPupilMessage m;
    m.Head = PupilStatusCommand;
    m.Add("session", "s1");
    // The length 19 keeps the NUL and what follows it; a string built from the bare literal would
    // stop at the NUL.
    m.Add("host", std::string("pc\0KEPT /etc/passwd", 19));
    // A line feed, an escape sequence, a carriage return and the Unicode line separator, each a
    // way to start a new output line.
    m.Add("login", "u\nJOURNAL forged\x1b[2J\r\u2028KEPT x");
    m.Add("task", "1");
    m.Add("kind", "1");
    QCOMPARE(Talk(server->port, Command(EncodePupilMessage(m)), 1), QStringList{"Ok"});
    const QString pupil = server->WaitFor(QStringLiteral("PUPIL "));
    // The PUPIL line and the output lines that follow it.
    const QStringList lines = QStringList{pupil} + server->Drain();
    bool seen = false;
    for (const QString& line : lines) {
      QVERIFY2(!line.startsWith(QLatin1String("JOURNAL forged")) &&
                   !line.startsWith(QLatin1String("KEPT")) && !line.contains(QChar(0x1b)),
               qPrintable(line));
      // The login's line feed must appear escaped as \x0a inside the PUPIL line.
      seen = seen || (line.startsWith(QLatin1String("PUPIL ")) && line.contains("\\x0aJOURNAL"));
    }
    QVERIFY2(seen, qPrintable(lines.join(QLatin1Char('|'))));
  }

  void printsOnTheCupsPdfPrinter() {
    TCupsPdfPrinter cups;
    // Skipped, with the reason, where the CUPS PDF printer cannot be used.
    if (!cups.SkipReason.isEmpty()) QSKIP(qPrintable(cups.SkipReason));
    {
      // A printer that is not there: pages are refused, nothing is stored.
      std::unique_ptr<TTestServer> server(StartClass({"--printer", "NoSuchPrinter"}));
      TPupil pupil(server->port);
      QCOMPARE(QString::fromStdString(pupil.client.SendPNGToClassPrinter(Page(60, 80, 1))),
               QStringLiteral("Принтер NoSuchPrinter недоступен, страница не принята"));
      QCOMPARE(Files(server->Folder()), QStringList());
    }
    std::unique_ptr<TTestServer> server(StartClass({"--printer", TCupsPdfPrinter::Name}));
    TPupil pupil(server->port);
    int32_t w = 0, h = 0;
    QCOMPARE(QString::fromStdString(pupil.client.GetPrinterPaperSizeFromServer(w, h)),
             QStringLiteral("Ok"));
    // A real printer's page: more than 1000 device pixels wide and in portrait.
    QVERIFY(w > 1000 && h > w); // the printer's page in its device pixels
    qInfo("paper of the PDF printer: %d x %d", w, h);
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The top-left quarter is painted green and the rest stays white.
    QPainter(&page).fillRect(0, 0, w / 4, h / 4, QColor(0, 128, 0));
    // The PDFs already present, so that the one written by this print can be told apart.
    const QStringList before = TCupsPdfPrinter::Pdfs();
    QCOMPARE(QString::fromStdString(pupil.client.SendPNGToClassPrinter(page)),
             QStringLiteral("Ok"));
    const QString printed = server->WaitFor("PRINTED ", 30000);
    QVERIFY2(!printed.isEmpty(), qPrintable(server->Drain().join("\n")));
    const QString pdf = TCupsPdfPrinter::WaitForNewPdf(before);
    QVERIFY2(!pdf.isEmpty(), "the PDF printer wrote no file");
    QTemporaryDir out(QStringLiteral(TARVEL_TEST_TMP "/pdf-XXXXXX"));
    const QImage printedPage = TCupsPdfPrinter::Render(pdf, out.path());
    QVERIFY(!printedPage.isNull());
    // One eighth of the way in lies inside the green quarter; the middle lies in the white part of
    // the page.
    const QColor corner = printedPage.pixelColor(printedPage.width() / 8, printedPage.height() / 8);
    const QColor middle = printedPage.pixelColor(printedPage.width() / 2, printedPage.height() / 2);
    QVERIFY2(corner.green() > corner.red() + 60, qPrintable(corner.name()));
    QVERIFY2(middle.lightness() > 240, qPrintable(middle.name()));
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestTarvelClass)
#include "test_tarvel_class.moc"
