/*
 * Builds the dialog that shows the class page's address and its QR code, and the corner button
 * that opens it. The constructor lays out the widgets; when the page is off it shows only the
 * reason. Otherwise it fills HostBox from page_->Hosts() and ties Show to the host choice and to
 * the page's SecretChanged and ViewersChanged signals. Show rebuilds the address from the chosen
 * host, its QR image and the viewer count, so the open dialog stays current.
 */
#include "PhoneDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <qrencode.h>

#include "ClassPage.h"

namespace tarvel {

QImage QrImage(const QString& text, int scale) {
  const QByteArray utf8 = text.toUtf8();
  // Version 0 lets libqrencode choose the smallest symbol that fits, at error correction level M;
  // the UTF-8 bytes go in 8-bit mode so Cyrillic survives, and the final 1 keeps letter case. A
  // null result gives a null image.
  QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) return {};
  constexpr int Margin = 4; // modules of quiet zone a reader needs
  // Example: a 25-module symbol with 4 margin modules on each side at scale 6 gives (25 + 8) * 6 =
  // 198 pixels a side.
  const int side = (code->width + 2 * Margin) * scale;
  QImage image(side, side, QImage::Format_Mono);
  // Index 0 is white and 1 black, so fill(0) paints the whole image, margin included, white.
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  image.fill(0);
  // Only the lowest bit of each libqrencode byte marks a dark module; each dark module becomes a
  // scale-by-scale block shifted by the margin.
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx)
            image.setPixel((x + Margin) * scale + dx, (y + Margin) * scale + dy, 1);
  // Freed only after its modules are copied into the image.
  QRcode_free(code);
  return image;
}

TPhoneDialog::TPhoneDialog(TClassPage* page, const QString& error, QWidget* parent)
    : QDialog(parent), page_(page) {
  setWindowTitle(QStringLiteral("Класс на телефоне"));
  auto* layout = new QVBoxLayout(this);
  InfoLabel.setWordWrap(true);
  layout->addWidget(&InfoLabel);
  layout->addWidget(&HostBox);
  CodeLabel.setAlignment(Qt::AlignCenter);
  layout->addWidget(&CodeLabel);
  AddressEdit.setReadOnly(true);
  layout->addWidget(&AddressEdit);
  layout->addWidget(&ViewersLabel);
  auto* buttons = new QHBoxLayout;
  CopyBtn.setText(QStringLiteral("Копировать адрес"));
  NewSecretBtn.setText(QStringLiteral("Новый адрес"));
  NewSecretBtn.setToolTip(QStringLiteral(
      "Прежний адрес сразу перестаёт работать, открытые по нему страницы закрываются"));
  CloseBtn.setText(QStringLiteral("Закрыть"));
  buttons->addWidget(&CopyBtn);
  buttons->addWidget(&NewSecretBtn);
  buttons->addStretch();
  buttons->addWidget(&CloseBtn);
  layout->addLayout(buttons);
  connect(&CloseBtn, &QPushButton::clicked, this, &QDialog::accept);

  // With no page, only the reason stays visible: the start error when there is one, else that the
  // page is switched off.
  if (!page_) {
    InfoLabel.setText(error.isEmpty()
                          ? QStringLiteral("Страница класса выключена (--page-port 0 или "
                                           "--port 0 без --page-port).")
                          : QStringLiteral("Страница класса не работает: %1").arg(error));
    for (QWidget* w : {static_cast<QWidget*>(&HostBox), static_cast<QWidget*>(&CodeLabel),
                       static_cast<QWidget*>(&AddressEdit), static_cast<QWidget*>(&ViewersLabel),
                       static_cast<QWidget*>(&CopyBtn), static_cast<QWidget*>(&NewSecretBtn)})
      w->hide();
    return;
  }
  InfoLabel.setText(QStringLiteral(
      "Наведите камеру телефона на код или откройте адрес в браузере телефона, подключённого к "
      "сети класса. Страница только показывает класс. Адрес — ключ к ней: не показывайте его "
      "ученикам; если его увидели, нажмите «Новый адрес»."));
  for (const QHostAddress& host : page_->Hosts()) HostBox.addItem(host.toString());
  // The box is shown only when there is a choice; with one address the dialog uses it without
  // asking.
  HostBox.setVisible(HostBox.count() > 1);
  // The host is part of the address, so changing it redraws the address and code.
  connect(&HostBox, &QComboBox::currentIndexChanged, this, &TPhoneDialog::Show);
  connect(&CopyBtn, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(AddressEdit.text()); });
  connect(&NewSecretBtn, &QPushButton::clicked, this, [this] { page_->NewSecret(); });
  // After a new secret the old address and code would open nothing, so the dialog redraws at once.
  connect(page_, &TClassPage::SecretChanged, this, &TPhoneDialog::Show);
  connect(page_, &TClassPage::ViewersChanged, this, &TPhoneDialog::Show);
  Show();
}

void TPhoneDialog::Show() {
  if (!page_) return;
  const QString address = page_->Address(QHostAddress(HostBox.currentText()));
  AddressEdit.setText(address);
  // Each module becomes a 6-pixel square.
  CodeLabel.setPixmap(QPixmap::fromImage(QrImage(address, 6)));
  ViewersLabel.setText(
      QStringLiteral("Открыто страниц: %1 из %2").arg(page_->Viewers()).arg(page_->MaxViewers));
}

void AddPhoneButton(QTabWidget& window, TClassPage* page, const QString& error) {
  auto* button = new QPushButton(QStringLiteral("Открыть на телефоне"), &window);
  button->setToolTip(QStringLiteral("Адрес страницы класса и её QR-код для телефона учителя"));
  // The modal dialog lives on the stack for one click; page and error are captured by value, the
  // window by reference, since the button is its child and cannot outlive it.
  QObject::connect(button, &QPushButton::clicked, &window, [&window, page, error] {
    TPhoneDialog dialog(page, error, &window);
    dialog.exec();
  });
  // The button sits at the tab bar's top right and is parented to the window, which deletes it.
  window.setCornerWidget(button, Qt::TopRightCorner);
}

} // namespace tarvel
