// The print settings window under the offscreen platform, with a made-up printer list and the
// test classroom server.
#include <QKeyEvent>
#include <QTcpServer>
#include <QtTest>
#include <cmath>
#include <functional>

#include "ScreenBox.h"
#include "app/Startup.h"
#include "ColorUtil.h"
#include "ClassroomClient.h"
#include "PrintSettingsForm.h"
#include "TestServer.h"
#include "lib/FileLock.h"
#include "machine/Machine.h"

namespace tarvel {

namespace {

QImage Monitor(bool withPixel) {
  QImage m(320, 288, QImage::Format_RGB32);
  m.fill(ColorFromBgr(ScreenColor));
  if (withPixel) m.fill(QColor(0, 128, 0)), m.setPixel(0, 0, ColorFromBgr(ScreenColor).rgb());
  return m;
}

// Runs Execute while Body acts on the open window, its paper known; Body must close it.
QString ExecuteWith(TPrintSettingsForm& form, const QImage& bitmap, std::function<void()> body) {
  QTimer::singleShot(0, &form, [&form, body] {
    if (!QTest::qWaitFor([&] { return form.isVisible() && !form.PaperPending(); }, 5000)) {
      form.reject();
      return;
    }
    body();
    if (form.isVisible()) form.reject();
  });
  return QString::fromStdString(form.Execute(&bitmap));
}

QStringList Items(const QComboBox& box) {
  QStringList items;
  for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
  return items;
}

} // namespace

class TestPrintSettingsForm : public QObject {
  Q_OBJECT

  struct TWindow {
    explicit TWindow(const QString& port, const QString& address = "127.0.0.1") {
      settings.MentorixServerAddress = address.toStdString();
      settings.MentorixPort = port.toStdString();
      settings.MentorixTCPTimeout = 2000;
      client.PupilsDir = (dir.path() + "/").toStdString();
      form.InstalledPrinters = [] {
        return TInstalledPrinters{{"Лазерный в классе", "Струйный"}, "Струйный"};
      };
      form.ShowError = [this](const QString& text) { errors << text; };
    }
    QTemporaryDir dir{QStringLiteral(TARVEL_TEST_TMP "/pupil-XXXXXX")};
    TNetworkSettings settings;
    TFileLock lock;
    TClassroomClient client{settings, lock, nullptr};
    TPrintSettingsForm form{client, settings, nullptr};
    QStringList errors;
  };

  static QString ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return QString::number(probe.serverPort());
  }

private slots:
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  void failingServerDisablesPrintingAndNamesTheServerPrinter() {
    TWindow w(ClosedPort());
    const QImage bitmap = Monitor(true);
    bool printEnabled = true;
    QCOMPARE(ExecuteWith(w.form, bitmap, [&] { printEnabled = w.form.PrintBtn.isEnabled(); }),
             QStringLiteral("Отменено"));
    QVERIFY(!printEnabled);
    QVERIFY(!w.form.PrintAction.isEnabled());
    QCOMPARE(w.errors, QStringList{"Не удается выбрать принтер Принтер на сервере - Не удается "
                                   "подключиться к серверу Mentorix. Сервер отказал в соединении"});
  }

  // A slow server does not hold the window: it opens while the paper is asked, printing waits
  // for the answer, and the answer for a printer no longer chosen is not taken.
  void theWindowOpensWhileTheServerIsAskedForThePaper() {
    TTestServer server({"--paper", "600;800", "--delay", "1500"});
    TWindow w(server.Port());
    w.settings.MentorixTCPTimeout = 5000;
    const QImage bitmap = Monitor(true);
    bool pending = false, printable = true, printableLater = false;
    QString shown;
    auto open = [&](std::function<void()> then) {
      QTimer::singleShot(0, &w.form, [&, then] {
        (void)QTest::qWaitFor([&] { return w.form.isVisible(); }, 3000);
        pending = w.form.PaperPending();
        printable = w.form.PrintBtn.isEnabled();
        shown = w.form.PreviewImage.text();
        then();
        w.form.reject();
      });
      w.form.Execute(&bitmap);
    };
    open([&] {
      (void)QTest::qWaitFor([&] { return !w.form.PaperPending(); }, 5000);
      printableLater = w.form.PrintBtn.isEnabled();
    });
    QVERIFY(pending);
    QVERIFY(!printable);
    QCOMPARE(shown, QStringLiteral("Сервер класса сообщает размер бумаги…"));
    QVERIFY(printableLater);
    QCOMPARE(w.form.PageWidth, 600);
    QCOMPARE(w.errors, QStringList());

    open([&] {
      w.form.PrintersBox.setCurrentIndex(1); // a local printer the system does not have
      emit w.form.PrintersBox.activated(1);
      QTest::qWait(2500); // the server's answer comes meanwhile
      printableLater = w.form.PrintBtn.isEnabled();
    });
    QVERIFY(!printableLater);
    QCOMPARE(w.errors, QStringList{"Не удается выбрать принтер Лазерный в классе - принтер не "
                                   "найден в системе"});
  }

  void eachPrinterOnceWhenOpenedTwice() {
    TWindow w(ClosedPort());
    const QImage bitmap = Monitor(true);
    const QStringList expected{"Принтер на сервере", "Лазерный в классе", "Струйный"};
    for (int i = 0; i < 2; ++i) {
      QStringList seen;
      ExecuteWith(w.form, bitmap, [&] { seen = Items(w.form.PrintersBox); });
      QCOMPARE(seen, expected);
    }
    // Without a server the system's current printer is chosen; an unknown one cannot be taken.
    w.settings.MentorixServerAddress.clear();
    w.errors.clear();
    QString current;
    ExecuteWith(w.form, bitmap, [&] { current = w.form.PrintersBox.currentText(); });
    QCOMPARE(current, QStringLiteral("Струйный"));
    QCOMPARE(w.errors, QStringList{"Не удается выбрать принтер Струйный - принтер не найден в "
                                   "системе"});
    QVERIFY(!w.form.PrintBtn.isEnabled());
    w.form.InstalledPrinters = [] { return TInstalledPrinters{}; };
    QCOMPARE(w.form.Execute(&bitmap), Status(NoPrintersMessage));
  }

  // The list keeps what each entry is beside its caption: a system printer that happens to be
  // called like the server's entry is still a local printer, never the server.
  void aSystemPrinterNamedLikeTheServerIsLocal() {
    TTestServer server({"--paper", "600;800"});
    TWindow w(server.Port());
    w.form.InstalledPrinters = [] { return TInstalledPrinters{{ServerPrinterName}, {}}; };
    const QImage bitmap = Monitor(true);
    ExecuteWith(w.form, bitmap, [&] {
      w.form.PrintersBox.setCurrentIndex(1);
      emit w.form.PrintersBox.activated(1);
    });
    QCOMPARE(w.errors, QStringList{"Не удается выбрать принтер Принтер на сервере - принтер не "
                                   "найден в системе"});
    QVERIFY(!w.form.PrintBtn.isEnabled());
  }

  void signatureRequiredThenPrintedToServer() {
    TTestServer server({"--paper", "600;800"});
    TWindow w(server.Port());
    const QImage bitmap = Monitor(true);
    bool stayedOpen = false;
    const QString status = ExecuteWith(w.form, bitmap, [&] {
      QTest::mouseClick(&w.form.PrintBtn, Qt::LeftButton);
      stayedOpen = w.form.isVisible();
      w.form.AuthorsEdit.setText(QStringLiteral("Иванов Петя"));
      QTest::mouseClick(&w.form.PrintBtn, Qt::LeftButton);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(w.errors.value(0),
             QStringLiteral("Необходимо заполнить информацию об авторах работы!"));
    QCOMPARE(status, QStringLiteral("Ok"));
    const QImage received(server.WaitFor("STORED ").mid(7));
    QCOMPARE(received.size(), QSize(600, 800));
    // The page is taken as A4 wide: 18 points are 18 / 72 * 600 / 8.27 = 18 of its pixels.
    QCOMPARE(w.form.PageDpi, ServerPageDpi(600));
  }

  // The preview shows the signature as it will print; drawn at the screen's resolution and then
  // reduced, it used to vanish.
  void previewShowsTheSignature() {
    TTestServer server({"--paper", "2480;3508"});
    TWindow w(server.Port());
    const QImage bitmap = Monitor(true);
    int darkRows = 0; // rows of the signature: 18 points on A4 are about 12 of 579 rows
    ExecuteWith(w.form, bitmap, [&] {
      w.form.RegionWhole.setChecked(true);
      w.form.AuthorsEdit.setText(QStringLiteral("Иванов Петя"));
      w.form.UpdatePreview();
      const QImage& p = w.form.PreviewPage;
      // Below the whole monitor (7 x its width on the page: 2240 of 2480) and its gap.
      const int below = int(std::ceil((288 * 7 + 20) * double(p.width()) / 2480)) + 1;
      for (int y = below; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
          if (qGray(p.pixel(x, y)) < 128) {
            ++darkRows;
            break;
          }
    });
    QVERIFY2(darkRows >= 6 && darkRows < 20, qPrintable(QString::number(darkRows)));
  }

  void nothingDrawnFailsAndKeepsTheWindowOpen() {
    TTestServer server({"--paper", "600;800"});
    TWindow w(server.Port());
    const QImage empty = Monitor(false);
    bool stayedOpen = false;
    QRgb preview = 0;
    ExecuteWith(w.form, empty, [&] {
      w.form.AuthorsEdit.setText(QStringLiteral("Иванов"));
      w.form.UpdatePreview();
      preview = w.form.PreviewPage.pixel(0, 0);
      QTest::mouseClick(&w.form.PrintBtn, Qt::LeftButton);
      stayedOpen = w.form.isVisible();
    });
    QVERIFY(stayedOpen);
    QCOMPARE(preview, qRgb(255, 255, 255));
    QCOMPARE(w.errors, QStringList{"Не удается распечатать изображение - Изображение на экране "
                                   "не найдено"});
    QVERIFY(server.WaitFor("COMMAND Sending", 300).isEmpty());
  }

  // Page sizes a server may announce that cannot become an image: a message, no allocation.
  void unusablePageSizes_data() {
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("error");
    QTest::newRow("zero") << "0;0"
                          << "Не удается распечатать изображение - Не удается создать "
                             "изображение страницы 0×0";
    QTest::newRow("huge") << "100000;100000"
                          << "Не удается распечатать изображение - Размер страницы принтера на "
                             "сервере слишком велик: 100000×100000";
  }
  void unusablePageSizes() {
    QFETCH(QString, paper);
    QFETCH(QString, error);
    TTestServer server({"--paper", paper});
    TWindow w(server.Port());
    const QImage bitmap = Monitor(true);
    bool enabled = false;
    ExecuteWith(w.form, bitmap, [&] {
      enabled = w.form.PrintBtn.isEnabled();
      w.form.AuthorsEdit.setText(QStringLiteral("Иванов"));
      QTest::mouseClick(&w.form.PrintBtn, Qt::LeftButton);
    });
    QVERIFY(enabled); // the size itself is a valid answer
    QCOMPARE(w.errors, QStringList{error});
    QVERIFY(server.WaitFor("COMMAND Sending", 300).isEmpty());
  }

  void previewFollowsTheControls() {
    TTestServer server({"--paper", "1200;1700"});
    TWindow w(server.Port());
    QImage bitmap = Monitor(false);
    for (int y = 100; y < 108; ++y) // the drawn image: two monitor pixels square
      for (int x = 200; x < 208; ++x) bitmap.setPixel(x, y, qRgb(0, 128, 0));
    QRgb whole = 0, image = 0;
    bool stayedOpen = false, timerRedraw = false, closedByEsc = false;
    const QString status = ExecuteWith(w.form, bitmap, [&] {
      // Image region, 100 %: the image sits at the top-left corner.
      w.form.UpdatePreview();
      image = w.form.PreviewPage.pixel(1, 1);
      w.form.RegionWhole.click(); // redrawn at once: the monitor background now at the corner
      whole = w.form.PreviewPage.pixel(1, 1);
      // Enter in the scale box redraws and does not print.
      w.form.ScaleEdit.setValue(0);
      QTest::keyClick(&w.form.ScaleEdit, Qt::Key_Return);
      stayedOpen = w.form.isVisible();
      const bool blank = w.form.PreviewPage.pixel(1, 1) == qRgb(255, 255, 255);
      // A changed signature waits for the timer.
      w.form.ScaleEdit.setValue(100);
      w.form.UpdatePreview();
      w.form.CopyesEdit.setValue(0);
      const bool deferred = w.form.PreviewPage.pixel(1, 1) != qRgb(255, 255, 255);
      timerRedraw =
          blank && deferred &&
          QTest::qWaitFor([&] { return w.form.PreviewPage.pixel(1, 1) == qRgb(255, 255, 255); },
                          3000);
      QTest::keyClick(&w.form.AuthorsEdit, Qt::Key_Escape);
      closedByEsc = !w.form.isVisible();
    });
    QVERIFY(closedByEsc);
    QCOMPARE(status, QStringLiteral("Отменено"));
    QCOMPARE(QColor(image), QColor(0, 128, 0));
    QCOMPARE(QColor(whole), ColorFromBgr(ScreenColor));
    QVERIFY(stayedOpen);
    QVERIFY(timerRedraw);
    QVERIFY(server.WaitFor("COMMAND Sending", 300).isEmpty());
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestPrintSettingsForm)
#include "test_print_settings_form.moc"
