#include "ClassPrinter.h"

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace tarvel {

namespace {
// Pupils render the page at the printer's device pixels; above 300 dpi the image only grows
// (a 1200 dpi page is half a gigabyte) without showing more of a 4-pixel monitor dot.
constexpr int MaxPageDpi = 300;
// A received page is at most 20 MB of PNG but may decode to several hundred megabytes.
constexpr int DecodeLimitMB = 1024;

void LimitResolution(QPrinter& printer) {
  printer.setResolution(std::min(printer.resolution(), MaxPageDpi));
}
} // namespace

TClassPrinter::TClassPrinter() { pool_.setMaxThreadCount(1); }

TClassPrinter::~TClassPrinter() { pool_.waitForDone(); }

void TClassPrinter::SetPrinter(const QString& name) {
  printerName_ = name;
  printerPaper_ = QSize();
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  if (name.isEmpty() || info.isNull()) return;
  QPrinter printer(info, QPrinter::HighResolution);
  LimitResolution(printer);
  printerPaper_ = printer.pageLayout().paintRectPixels(printer.resolution()).size();
}

QByteArray TClassPrinter::PaperSizeReply() const {
  const QSize size = FixedPaper.isValid()      ? FixedPaper
                     : printerPaper_.isValid() ? printerPaper_
                                               : QSize(2480, 3508);
  return QByteArray::number(size.width()) + ';' + QByteArray::number(size.height());
}

QString TClassPrinter::CannotPrint() const {
  if (!PrintAtOnce) return {};
  if (printerName_.isEmpty())
    return QStringLiteral("На сервере не выбран принтер, страница не принята");
  if (QPrinterInfo::printerInfo(printerName_).isNull())
    return QStringLiteral("Принтер %1 недоступен, страница не принята").arg(printerName_);
  return {};
}

void TClassPrinter::Print(const QString& file, std::function<void(const QString&)> done) {
  const QString name = printerName_;
  pool_.start([name, file, done] { done(PrintImage(name, file)); });
}

QString TClassPrinter::PrintImage(const QString& printerName, const QString& file) {
  QImageReader reader(file);
  reader.setAllocationLimit(DecodeLimitMB);
  const QImage image = reader.read();
  if (image.isNull()) return QStringLiteral("Файл %1 не является изображением").arg(file);
  const QPrinterInfo info = QPrinterInfo::printerInfo(printerName);
  if (info.isNull()) return QStringLiteral("Принтер %1 недоступен").arg(printerName);
  QPrinter printer(info, QPrinter::HighResolution);
  LimitResolution(printer);
  printer.setDocName(QStringLiteral("Тарвел - страница ученика"));
  QPainter painter;
  if (!painter.begin(&printer))
    return QStringLiteral("Не удается начать печать на принтере %1").arg(printerName);
  // The page was drawn at this printer's size; a different paper only scales it to fit.
  const QRect area = painter.viewport();
  const QSize fitted = image.size().scaled(area.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(QPoint(0, 0), fitted), image);
  painter.end();
  return {};
}

} // namespace tarvel
