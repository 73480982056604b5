#pragma once
// The PDF printer of CUPS for a test: a CUPS daemon is started where none runs (and stopped
// again), the printer is added and removed. SkipReason tells plainly why it cannot be had.
#include <algorithm>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace tarvel {

class TCupsPdfPrinter {
public:
  static inline const QString Name = QStringLiteral("TarvelTestPDF");

  TCupsPdfPrinter() {
    for (const char* tool : {"cupsd", "lpadmin", "lpstat", "pdftoppm"})
      if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin", "/sbin"}).isEmpty()) {
        SkipReason =
            QStringLiteral("CUPS is not installed (%1 missing): no real printer test").arg(tool);
        return;
      }
    if (!QFileInfo::exists("/usr/lib/cups/backend/cups-pdf")) {
      SkipReason = QStringLiteral("the CUPS PDF printer (printer-driver-cups-pdf) is missing");
      return;
    }
    if (!SchedulerRunning()) {
      QDir().mkpath("/run/cups");
      daemon_.setProcessChannelMode(QProcess::MergedChannels);
      daemon_.start(QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"}), {"-f"});
      QElapsedTimer t;
      t.start();
      while (!SchedulerRunning() && t.elapsed() < 15000) QTest::qWait(200);
      if (!SchedulerRunning()) {
        SkipReason = QStringLiteral("the CUPS daemon cannot start here: %1")
                         .arg(QString::fromUtf8(daemon_.readAll()).trimmed());
        return;
      }
    }
    int code = 0;
    const QString out = Run(
        "lpadmin",
        {"-p", Name, "-E", "-v", "cups-pdf:/", "-P", "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"},
        &code);
    if (code != 0)
      SkipReason = QStringLiteral("cannot add the PDF printer: %1").arg(out);
    else
      added_ = true;
  }

  ~TCupsPdfPrinter() {
    if (added_) Run("lpadmin", {"-x", Name});
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      daemon_.waitForFinished(10000);
    }
  }

  static QString Run(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(30000);
    if (code) *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll()).trimmed();
  }

  static bool SchedulerRunning() {
    return Run("lpstat", {"-r"}) == QStringLiteral("scheduler is running");
  }

  // Where the PDF printer writes: the "Out" folder of its settings, ${HOME}/PDF by default.
  static QString PdfFolder() {
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf("/etc/cups/cups-pdf.conf");
    if (conf.open(QIODevice::ReadOnly))
      for (const QByteArray& line : conf.readAll().split('\n'))
        if (line.startsWith("Out ")) out = QString::fromUtf8(line.mid(4)).trimmed();
    return out.replace(QStringLiteral("${HOME}"), QDir::homePath());
  }

  static QStringList Pdfs() { return QDir(PdfFolder()).entryList({"*.pdf"}, QDir::Files); }

  // The first PDF not in Before, once written to its end; empty after the time limit.
  static QString WaitForNewPdf(const QStringList& before, int ms = 60000) {
    QString pdf;
    const bool found = QTest::qWaitFor(
        [&] {
          for (const QString& f : Pdfs())
            if (!before.contains(f)) pdf = QDir(PdfFolder()).filePath(f);
          return !pdf.isEmpty() && Complete(pdf);
        },
        ms);
    return found ? pdf : QString();
  }

  // A PDF is whole once its last end-of-file marker is written.
  static bool Complete(const QString& pdf) {
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0) return false;
    f.seek(std::max<qint64>(0, f.size() - 64));
    return f.readAll().contains("%%EOF");
  }

  // The PDF's first page as an image at a low resolution; the PDF is removed.
  static QImage Render(const QString& pdf, const QString& tmpDir) {
    int code = 0;
    Run("pdftoppm", {"-r", "30", "-png", "-singlefile", pdf, tmpDir + "/page"}, &code);
    QFile::remove(pdf);
    return code == 0 ? QImage(tmpDir + "/page.png") : QImage();
  }

  QString SkipReason;

private:
  QProcess daemon_;
  bool added_ = false;
};

} // namespace tarvel
