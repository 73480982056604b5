// A real local printer: the PDF printer of CUPS receives a page from the print window's code and
// the PDF it writes shows the picture.
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ScreenBox.h"
#include "app/Startup.h"
#include "ColorUtil.h"
#include "CupsPdfPrinter.h"
#include "ClassroomClient.h"
#include "PrintSettingsForm.h"
#include "lib/FileLock.h"
#include "machine/Machine.h"

namespace tarvel {

class TestLocalPrinter : public QObject {
  Q_OBJECT

  std::unique_ptr<TCupsPdfPrinter> cups_;

private slots:
  void initTestCase() {
    QDir().mkpath(TARVEL_TEST_TMP);
    cups_ = std::make_unique<TCupsPdfPrinter>();
  }
  void cleanupTestCase() { cups_.reset(); }

  void printsThePictureThroughThePdfPrinter() {
    if (!cups_->SkipReason.isEmpty()) QSKIP(qPrintable(cups_->SkipReason));
    TNetworkSettings settings; // no classroom server
    TFileLock lock;
    TClassroomClient client(settings, lock, nullptr);
    TPrintSettingsForm form(client, settings, nullptr);
    QStringList errors;
    form.ShowError = [&](const QString& e) { errors << e; };

    // The whole monitor with a lit square in its top-left quarter.
    QImage bitmap(320, 288, QImage::Format_RGB32);
    bitmap.fill(ColorFromBgr(ScreenColor));
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) bitmap.setPixel(x, y, qRgb(0, 128, 0));

    const QStringList before = TCupsPdfPrinter::Pdfs();
    QStringList listed;
    QTimer::singleShot(0, &form, [&] {
      (void)QTest::qWaitFor([&] { return form.isVisible(); }, 3000);
      for (int i = 0; i < form.PrintersBox.count(); ++i) listed << form.PrintersBox.itemText(i);
      const int index = form.PrintersBox.findText(TCupsPdfPrinter::Name);
      form.PrintersBox.setCurrentIndex(index);
      emit form.PrintersBox.activated(index);
      form.RegionWhole.click();
      form.AuthorsEdit.setText(QStringLiteral("Иванов"));
      QTest::mouseClick(&form.PrintBtn, Qt::LeftButton);
      if (form.isVisible()) form.reject();
    });
    const QString status = QString::fromStdString(form.Execute(&bitmap));
    QVERIFY2(listed.contains(TCupsPdfPrinter::Name), qPrintable(listed.join(", ")));
    QCOMPARE(errors, QStringList());
    QCOMPARE(status, QStringLiteral("Ok"));
    QVERIFY(form.PageWidth > 0 && form.PageHeight > form.PageWidth);

    const QString pdf = TCupsPdfPrinter::WaitForNewPdf(before);
    QVERIFY2(!pdf.isEmpty(), "the PDF printer wrote no file");
    QTemporaryDir out(QStringLiteral(TARVEL_TEST_TMP "/pdf-XXXXXX"));
    const QImage page = TCupsPdfPrinter::Render(pdf, out.path());
    QVERIFY(!page.isNull());
    // Green where the square is: near the top-left corner, a quarter of the monitor's width.
    QRect green;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, y);
        if (c.green() > c.red() + 60 && c.green() > c.blue() + 60) green |= QRect(x, y, 1, 1);
      }
    QVERIFY2(!green.isEmpty(), "no lit pixels on the printed page");
    QVERIFY(green.left() < page.width() / 8 && green.top() < page.height() / 8);
    QVERIFY(green.width() < page.width() / 2);
    const QColor background = page.pixelColor(green.right() + 5, green.bottom() + 5);
    QVERIFY(background.blue() > background.green() + 30); // the monitor background beside it
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestLocalPrinter)
#include "test_local_printer.moc"
