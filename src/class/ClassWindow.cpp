/*
 * Gives the teacher the print window: the server's addresses, the printer choice, and a list of
 * the pages received, newest first. The service's PageStored signal adds a thumbnail item that
 * keeps the page's path in its UserRole data, and the item is later used to view or reprint that
 * page. PagePrinted and the window's own checks report their result in the status line. The choice
 * of printer and the print-at-once box write straight into the service's printer.
 */
#include "ClassWindow.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QNetworkInterface>
#include <QPainter>
#include <QPrinterInfo>
#include <QUrl>
#include <QVBoxLayout>

#include "ClassService.h"

namespace tarvel {

namespace {
constexpr int ThumbSize = 96;

QIcon Thumbnail(const QString& path) {
  QImageReader reader(path);
  // The reader decodes straight at thumbnail size, so a large page is never decoded at full size;
  // when the size cannot be read, nothing is scaled and the read may fail.
  const QSize size = reader.size().scaled(ThumbSize, ThumbSize, Qt::KeepAspectRatio);
  if (size.isValid()) reader.setScaledSize(size);
  QImage thumb = reader.read().convertToFormat(QImage::Format_RGB32);
  // When the read fails, the image is null, nothing is drawn, and the icon is empty.
  if (!thumb.isNull()) { // a white page on a white list needs its edge
    QPainter p(&thumb);
    p.setPen(Qt::gray);
    p.drawRect(thumb.rect().adjusted(0, 0, -1, -1));
  }
  return QIcon(QPixmap::fromImage(thumb));
}
} // namespace

TClassWindow::TClassWindow(TClassService& service, QWidget* parent)
    : QWidget(parent), Viewer(this), service_(service) {
  setWindowTitle(QStringLiteral("Тарвел - печать в классе"));
  resize(640, 520);
  auto* layout = new QVBoxLayout(this);
  AddressLabel.setTextInteractionFlags(Qt::TextSelectableByMouse);
  AddressLabel.setWordWrap(true);
  layout->addWidget(&AddressLabel);

  auto* printerRow = new QHBoxLayout;
  printerRow->addWidget(new QLabel(QStringLiteral("Принтер:"), this));
  // The first entry has empty data, which stands for no printer; the reprint button refuses to
  // print while it is selected.
  PrinterBox.addItem(QStringLiteral("(не печатать)"), QString());
  for (const QString& name : QPrinterInfo::availablePrinterNames()) PrinterBox.addItem(name, name);
  const int current = PrinterBox.findData(service.Printer.PrinterName());
  // A printer name not in the list falls back to "(не печатать)". The index is set before the
  // connect below, so building the window never calls ChoosePrinter.
  PrinterBox.setCurrentIndex(current < 0 ? 0 : current);
  printerRow->addWidget(&PrinterBox, 1);
  printerRow->addWidget(&PaperLabel);
  layout->addLayout(printerRow);

  PrintAtOnceBox.setText(QStringLiteral("Печатать сразу"));
  PrintAtOnceBox.setChecked(service.Printer.PrintAtOnce);
  layout->addWidget(&PrintAtOnceBox);

  layout->addWidget(
      new QLabel(QStringLiteral("Принятые страницы (двойной щелчок открывает):"), this));
  Pages.setIconSize(QSize(ThumbSize, ThumbSize));
  layout->addWidget(&Pages, 1);

  auto* buttons = new QHBoxLayout;
  ReprintBtn.setText(QStringLiteral("Напечатать ещё раз"));
  OpenBtn.setText(QStringLiteral("Открыть папку"));
  buttons->addWidget(&ReprintBtn);
  buttons->addWidget(&OpenBtn);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  StatusLabel.setWordWrap(true);
  layout->addWidget(&StatusLabel);

  connect(&PrinterBox, &QComboBox::currentIndexChanged, this, [this] { ChoosePrinter(); });
  connect(&PrintAtOnceBox, &QCheckBox::toggled, this,
          [this](bool on) { service_.Printer.PrintAtOnce = on; });
  connect(&Pages, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OpenPage(item->data(Qt::UserRole).toString()); });
  connect(&ReprintBtn, &QPushButton::clicked, this, [this] {
    const QListWidgetItem* item = Pages.currentItem();
    if (!item) {
      StatusLabel.setText(QStringLiteral("Выберите страницу в списке"));
      return;
    }
    if (service_.Printer.PrinterName().isEmpty()) {
      StatusLabel.setText(QStringLiteral("Выберите принтер"));
      return;
    }
    // The path comes from the item's UserRole data, which AddPage stored.
    service_.Reprint(item->data(Qt::UserRole).toString());
  });
  connect(&OpenBtn, &QPushButton::clicked, this, [this] {
    QDesktopServices::openUrl(QUrl::fromLocalFile(service_.Server.Options().Folder));
  });
  connect(&service, &TClassService::PageStored, this,
          [this](const QString& path, const QHostAddress& from, const QDateTime& time) {
            AddPage(path, from.toString(), time);
          });
  connect(&service, &TClassService::PagePrinted, this,
          [this](const QString& path, const QString& error) {
            StatusLabel.setText(
                error.isEmpty() ? QStringLiteral("Напечатано: %1").arg(QFileInfo(path).fileName())
                                : error);
          });
  // The printer's paper size reply is shown with ';' replaced by '×'.
  PaperLabel.setText(QString::fromUtf8(service.Printer.PaperSizeReply()).replace(';', "×"));
}

void TClassWindow::OpenPage(const QString& path) {
  if (!Viewer.Open(path)) {
    StatusLabel.setText(
        QStringLiteral("Не удается показать страницу %1").arg(QFileInfo(path).fileName()));
    return;
  }
  Viewer.show();
  Viewer.raise();
}

void TClassWindow::ChoosePrinter() {
  service_.Printer.SetPrinter(PrinterBox.currentData().toString());
  PaperLabel.setText(QString::fromUtf8(service_.Printer.PaperSizeReply()).replace(';', "×"));
}

void TClassWindow::ShowAddress(quint16 port, const QHostAddress& listening) {
  QStringList addresses;
  // Any wildcard listen address means that every interface answers, so the real addresses are
  // listed instead.
  const bool any = listening == QHostAddress::Any || listening == QHostAddress::AnyIPv4 ||
                   listening == QHostAddress::AnyIPv6;
  if (!any)
    addresses << listening.toString(); // --host: the only address that answers
  else
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
      if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
        addresses << a.toString();
  // The first address fills in the example line for the pupils' settings; with no address found, a
  // phrase stands in its place.
  const QString first = addresses.value(0, QStringLiteral("адрес этого компьютера"));
  AddressLabel.setText(
      QStringLiteral("Сервер ждёт страницы на %1, порт %2.\nВ tarvel.ini учеников, раздел "
                     "[Network]: MentorixServerAddress=%3 и MentorixPort=%2")
          .arg(addresses.isEmpty() ? QStringLiteral("этом компьютере") : addresses.join(", "))
          .arg(port)
          .arg(first));
}

void TClassWindow::AddPage(const QString& path, const QString& from, const QDateTime& time) {
  auto* item = new QListWidgetItem(
      Thumbnail(path),
      QStringLiteral("%1   %2").arg(time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), from));
  item->setData(Qt::UserRole, path);
  // Inserted at row 0, so the newest page is at the top.
  Pages.insertItem(0, item);
}

} // namespace tarvel
