/*
 * The two print targets. A local printer creates its QPrinter in PaperSize and keeps it, so
 * PrintPage needs a successful PaperSize first. The server printer asks the classroom client for
 * the page size, paints into an in-memory page image and sends it as BMP or PNG. MakePrintTarget
 * chooses between them by id.
 */
#include "PrintTargets.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "ClassroomClient.h"
#include "PageLayout.h"

namespace tarvel {

namespace {

// A page image for the server larger than this is refused rather than allocated
// (A3 at 600 dpi is about 70 million pixels).
constexpr qint64 MaxServerPagePixels = 80'000'000;

class TLocalPrinter final : public TPrintTarget {
public:
  explicit TLocalPrinter(const QString& name) : name_(name) {}

  Status PaperSize(TPaper& paper) override {
    const QPrinterInfo info = QPrinterInfo::printerInfo(name_);
    if (info.isNull()) return "принтер не найден в системе";
    // HighResolution gives the printer's own resolution, so the page is measured in its device
    // pixels.
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) return "принтер недоступен";
    // The printable area, not the whole sheet.
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    paper = {page.width(), page.height(), double(printer->resolution())};
    // Set only after every check has passed.
    printer_ = std::move(printer);
    return kOk;
  }

  Status PrintPage(const TPaper&, const TPagePainter& paint) override {
    if (!printer_) return "Internal Error! Не назначена переменная SelectedPrinter";
    printer_->setDocName(QStringLiteral("Тарвел - печать экрана"));
    QPainter painter;
    if (!painter.begin(printer_.get()))
      return "Не удается начать печать на принтере " + printer_->printerName().toStdString();
    const Status status = paint(painter);
    // A failed drawing aborts the print run before the painter ends.
    if (!IsOk(status)) printer_->abort();
    painter.end();
    return status;
  }

private:
  QString name_;
  std::unique_ptr<QPrinter> printer_;
};

class TServerPrinter final : public TPrintTarget {
public:
  explicit TServerPrinter(TClassroomClient& client) : client_(client) {}

  Status PaperSize(TPaper& paper) override { return PaperQuery()(paper); }

  std::function<Status(TPaper&)> PaperQuery() override {
    // The query function is captured by value, so the returned call does not refer to this target
    // and can run on another thread after the target is gone.
    return [ask = client_.PaperSizeQuery()](TPaper& paper) {
      const Status status = ask(paper.Width, paper.Height);
      paper.Dpi = ServerPageDpi(paper.Width);
      return status;
    };
  }

  Status PrintPage(const TPaper& paper, const TPagePainter& paint) override {
    const char* format = nullptr;
    switch (client_.NetworkPrinterFormat) {
    case tBMP: format = "BMP"; break;
    case tPNG: format = "PNG"; break;
    }
    if (!format) return "Неизвестный формат отправки данных на сетевой принтер";
    const std::string size = std::to_string(paper.Width) + "×" + std::to_string(paper.Height);
    // Multiplied in 64 bits so that e.g. 50000×50000 does not overflow; 10000×10000 = 100 million
    // is over the bound and refused.
    if (qint64(paper.Width) * paper.Height > MaxServerPagePixels)
      return "Размер страницы принтера на сервере слишком велик: " + size;
    QImage page(paper.Width, paper.Height, QImage::Format_RGB32);
    if (page.isNull()) return "Не удается создать изображение страницы " + size;
    page.fill(Qt::white);
    Status status;
    {
      QPainter painter(&page);
      status = paint(painter);
    }
    if (!IsOk(status)) return status;
    return client_.NetworkPrinterFormat == tBMP ? client_.SendBMPToClassPrinter(page)
                                                : client_.SendPNGToClassPrinter(page);
  }

private:
  TClassroomClient& client_;
};

} // namespace

std::unique_ptr<TPrintTarget> MakePrintTarget(const QString& id, TClassroomClient& client) {
  if (id == ServerPrinterId) return std::make_unique<TServerPrinter>(client);
  return std::make_unique<TLocalPrinter>(id);
}

} // namespace tarvel
