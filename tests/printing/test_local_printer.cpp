// A real local printer: the PDF printer of CUPS receives a page from the print window's code and
// the PDF it writes shows the picture. Where no CUPS daemon runs, one is started for the test and
// stopped after it; where that is impossible, the test says why and skips.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "AppContext.h"
#include "ColorUtil.h"
#include "MentorixClient.h"
#include "PrintSettingsForm.h"
#include "lib/FileLock.h"
#include "machine/Machine.h"

namespace tarvel {

namespace {

const QString PrinterName = QStringLiteral("TarvelTestPDF");

QString Run(const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  p.waitForFinished(30000);
  if (code)
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAll()).trimmed();
}

bool SchedulerRunning() { return Run("lpstat", {"-r"}) == QStringLiteral("scheduler is running"); }

// Where the PDF printer writes: the "Out" folder of its settings, ${HOME}/PDF by default.
QString PdfFolder() {
  QString out = QStringLiteral("${HOME}/PDF");
  QFile conf("/etc/cups/cups-pdf.conf");
  if (conf.open(QIODevice::ReadOnly))
    for (const QByteArray& line : conf.readAll().split('\n'))
      if (line.startsWith("Out "))
        out = QString::fromUtf8(line.mid(4)).trimmed();
  return out.replace(QStringLiteral("${HOME}"), QDir::homePath());
}

QStringList Pdfs(const QString& folder) {
  return QDir(folder).entryList({"*.pdf"}, QDir::Files);
}

} // namespace

class TestLocalPrinter : public QObject {
  Q_OBJECT

  QProcess daemon_;
  QString skipReason_;

private slots:
  void initTestCase() {
    QDir().mkpath(TARVEL_TEST_TMP);
    for (const char* tool : {"cupsd", "lpadmin", "lpstat", "pdftoppm"})
      if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin", "/sbin"}).isEmpty()) {
        skipReason_ = QStringLiteral("CUPS is not installed (%1 missing): no local printer test")
                          .arg(tool);
        return;
      }
    if (!QFileInfo::exists("/usr/lib/cups/backend/cups-pdf")) {
      skipReason_ = QStringLiteral("the CUPS PDF printer (printer-driver-cups-pdf) is missing");
      return;
    }
    if (!SchedulerRunning()) {
      QDir().mkpath("/run/cups");
      daemon_.setProcessChannelMode(QProcess::MergedChannels);
      daemon_.start(QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"}), {"-f"});
      QElapsedTimer t;
      t.start();
      while (!SchedulerRunning() && t.elapsed() < 15000)
        QTest::qWait(200);
      if (!SchedulerRunning()) {
        skipReason_ = QStringLiteral("the CUPS daemon cannot start here: %1")
                          .arg(QString::fromUtf8(daemon_.readAll()).trimmed());
        return;
      }
    }
    int code = 0;
    const QString out = Run("lpadmin", {"-p", PrinterName, "-E", "-v", "cups-pdf:/", "-P",
                                        "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"},
                            &code);
    if (code != 0)
      skipReason_ = QStringLiteral("cannot add the PDF printer: %1").arg(out);
  }

  void cleanupTestCase() {
    if (skipReason_.isEmpty())
      Run("lpadmin", {"-x", PrinterName});
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      daemon_.waitForFinished(10000);
    }
  }

  void printsThePictureThroughThePdfPrinter() {
    if (!skipReason_.isEmpty())
      QSKIP(qPrintable(skipReason_));
    TMentorixSettings settings; // no classroom server
    TFileLock lock;
    TMentorixClient client(settings, lock, nullptr);
    TPrintSettingsForm form(client, settings, nullptr);
    QStringList errors;
    form.ShowError = [&](const QString& e) { errors << e; };

    // The whole monitor with a lit square in its top-left quarter.
    QImage bitmap(320, 288, QImage::Format_RGB32);
    bitmap.fill(ColorFromBgr(ScreenColor));
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x)
        bitmap.setPixel(x, y, qRgb(0, 128, 0));

    const QString folder = PdfFolder();
    const QStringList before = Pdfs(folder);
    QStringList listed;
    QTimer::singleShot(0, &form, [&] {
      (void)QTest::qWaitFor([&] { return form.isVisible(); }, 3000);
      listed = [&] {
        QStringList l;
        for (int i = 0; i < form.PrintersBox.count(); ++i)
          l << form.PrintersBox.itemText(i);
        return l;
      }();
      const int index = form.PrintersBox.findText(PrinterName);
      form.PrintersBox.setCurrentIndex(index);
      emit form.PrintersBox.activated(index);
      form.RegionWhole.click();
      form.AuthorsEdit.setText(QStringLiteral("Иванов"));
      QTest::mouseClick(&form.PrintBtn, Qt::LeftButton);
      if (form.isVisible())
        form.reject();
    });
    const QString status = QString::fromStdString(form.Execute(&bitmap));
    QVERIFY2(listed.contains(PrinterName), qPrintable(listed.join(", ")));
    QCOMPARE(errors, QStringList());
    QCOMPARE(status, QStringLiteral("Ok"));
    QVERIFY(form.PageWidth > 0 && form.PageHeight > form.PageWidth);

    QString pdf;
    QVERIFY(QTest::qWaitFor([&] {
      for (const QString& f : Pdfs(folder))
        if (!before.contains(f))
          pdf = QDir(folder).filePath(f);
      return !pdf.isEmpty() && QFileInfo(pdf).size() > 0;
    }, 60000));
    QTest::qWait(500); // the printer writes the file in one go, but let it close
    QTemporaryDir out(QStringLiteral(TARVEL_TEST_TMP "/pdf-XXXXXX"));
    int code = 0;
    Run("pdftoppm", {"-r", "30", "-png", "-singlefile", pdf, out.filePath("page")}, &code);
    QFile::remove(pdf);
    QCOMPARE(code, 0);
    const QImage page(out.filePath("page.png"));
    QVERIFY(!page.isNull());
    // Green where the square is: near the top-left corner, a quarter of the monitor's width.
    QRect green;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QColor c = page.pixelColor(x, y);
        if (c.green() > c.red() + 60 && c.green() > c.blue() + 60)
          green |= QRect(x, y, 1, 1);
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
