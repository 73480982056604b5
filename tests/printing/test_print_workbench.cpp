// The whole way: the pupil's picture on the workbench, "Печать экрана", the print window, the
// test classroom server receiving a page image of its paper size with the picture and signature.
#include <QtTest>

#include "../workbench/WorkbenchFixture.h"
#include "ColorUtil.h"
#include "ClassroomClient.h"
#include "PrintSettingsForm.h"
#include "ScreenBox.h"
#include "TestServer.h"
#include "machine/Machine.h"

namespace tarvel {

class TestPrintWorkbench : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  void printsToTheClassroomServer() {
    TTestServer server({"--paper", "600;800"});
    TWorkbenchFolder wb(QStringLiteral("print"),
                        "[Network]\nMentorixServerAddress=127.0.0.1\nMentorixPort=" +
                            server.Port().toUtf8() + "\n");
    wb.Start();
    QTemporaryDir pupil(QStringLiteral(TARVEL_TEST_TMP "/pupil-XXXXXX"));
    wb.ctx->ClassroomClient->PupilsDir = (pupil.path() + "/").toStdString();
    TMachine& m = wb.ctx->Machine;
    m.TheMemory[VideoMemoryStart + 5 * m.MonitorWidthBytes + 1] = 0x20; // monitor pixel (10, 5)

    TPrintSettingsForm& form = *wb.ctx->PrintSettingsForm;
    QStringList errors;
    form.ShowError = [&](const QString& e) { errors << e; };
    bool opened = false;
    QTimer::singleShot(0, &form, [&] {
      opened = QTest::qWaitFor([&] { return form.isVisible() && !form.PaperPending(); }, 5000);
      form.ScaleWholeItem.click();
      form.AuthorsEdit.setText(QStringLiteral("Иванов Петя, 5 «Б»"));
      QTest::mouseClick(&form.PrintBtn, Qt::LeftButton);
      if (form.isVisible()) form.reject();
    });
    QVERIFY(wb.form->PrintScreenAction->isEnabled());
    wb.form->PrintScreenAction->trigger();
    QVERIFY(opened);
    QCOMPARE(errors, QStringList());

    const QImage page(server.WaitFor("STORED ").mid(7), "PNG");
    QCOMPARE(page.size(), QSize(600, 800));
    // One lit monitor pixel is 4 x 4 print pixels, enlarged 150 times to fill the width.
    const QColor lit = ColorFromBgr(PixelColor);
    QCOMPARE(page.pixelColor(0, 0), lit);
    QCOMPARE(page.pixelColor(599, 599), lit);
    QCOMPARE(page.pixelColor(0, 600), QColor(Qt::white));
    int dark = 0;
    for (int y = 620; y < 660; ++y)
      for (int x = 10; x < 600; ++x) dark += qGray(page.pixel(x, y)) < 100;
    QVERIFY(dark > 50); // the signature
    QVERIFY(QDir(pupil.filePath("Для печати/Файлы")).entryList(QDir::Files).isEmpty());
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestPrintWorkbench)
#include "test_print_workbench.moc"
