// The teacher's window of tarvel-class with the service in this process and a pupil on a thread.
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <thread>

#include "app/Startup.h"
#include "ClassService.h"
#include "ClassWindow.h"
#include "ClassroomClient.h"
#include "lib/FileLock.h"

namespace tarvel {

// Stands in for the desktop: records what would have been opened there.
class TUrlCatcher : public QObject {
  Q_OBJECT
public:
  QList<QUrl> Opened;
public slots:
  void Open(const QUrl& url) { Opened << url; }
};

class TestClassWindow : public QObject {
  Q_OBJECT

  // A pupil's print on its own thread while this thread serves; its status.
  static QString PrintFromPupil(quint16 port) {
    QTemporaryDir pupil(QStringLiteral(TARVEL_TEST_TMP "/pupil-XXXXXX"));
    std::atomic<bool> done{false};
    std::string status;
    std::thread t([&] {
      TNetworkSettings settings;
      settings.MentorixServerAddress = "127.0.0.1";
      settings.MentorixPort = std::to_string(port);
      TFileLock lock;
      TClassroomClient client(settings, lock, nullptr);
      client.PupilsDir = (pupil.path() + "/").toStdString();
      QImage page(120, 170, QImage::Format_RGB32);
      page.fill(Qt::white);
      status = client.SendPNGToClassPrinter(page);
      done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20000);
    t.join();
    return finished ? QString::fromStdString(status) : QStringLiteral("no answer");
  }

private slots:
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  void showsAddressAndReceivedPages() {
    QTemporaryDir folder(QStringLiteral(TARVEL_TEST_TMP "/class-XXXXXX"));
    TClassroomServerOptions options;
    options.Folder = folder.path();
    TClassService service(options, {});
    service.Printer.PrintAtOnce = false;
    service.Printer.FixedPaper = QSize(120, 170);
    QVERIFY(service.Server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = service.Server.serverPort();
    TClassWindow window(service);
    window.ShowAddress(port, QHostAddress::LocalHost);
    window.show();

    QVERIFY(window.AddressLabel.text().contains(QStringLiteral("MentorixPort=%1").arg(port)));
    // Listening on one address: that one, not another of the computer's.
    QVERIFY(
        window.AddressLabel.text().contains(QStringLiteral("MentorixServerAddress=127.0.0.1 ")));
    QCOMPARE(window.PrinterBox.itemText(0), QStringLiteral("(не печатать)"));
    QCOMPARE(window.PrintAtOnceBox.text(), QStringLiteral("Печатать сразу"));
    QVERIFY(!window.PrintAtOnceBox.isChecked());

    QCOMPARE(PrintFromPupil(port), QStringLiteral("Ok"));
    QTRY_COMPARE(window.Pages.count(), 1);
    const QListWidgetItem* item = window.Pages.item(0);
    QVERIFY(item->text().endsWith(QStringLiteral("127.0.0.1")));
    QVERIFY(!item->icon().isNull());
    QVERIFY(QFileInfo::exists(item->data(Qt::UserRole).toString()));

    // A double click shows the page in the window's own viewer, never through the desktop.
    TUrlCatcher desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "Open");
    emit window.Pages.itemDoubleClicked(window.Pages.item(0));
    QVERIFY(window.Viewer.isVisible());
    QCOMPARE(window.Viewer.Page().size(), QSize(120, 170));
    window.Viewer.close();
    QFile fake(folder.filePath(QStringLiteral("fake.png")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\n");
    fake.close();
    window.OpenPage(fake.fileName());
    QVERIFY(!window.Viewer.isVisible());
    QCOMPARE(window.StatusLabel.text(), QStringLiteral("Не удается показать страницу fake.png"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(desktop.Opened, QList<QUrl>());
    fake.remove();

    // Printing switched on without a printer: the page is refused, nothing more is stored.
    window.PrintAtOnceBox.setChecked(true);
    QVERIFY(service.Printer.PrintAtOnce);
    QCOMPARE(PrintFromPupil(port),
             QStringLiteral("На сервере не выбран принтер, страница не принята"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    window.Pages.setCurrentRow(0);
    window.ReprintBtn.click();
    QCOMPARE(window.StatusLabel.text(), QStringLiteral("Выберите принтер"));
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestClassWindow)
#include "test_class_window.moc"
