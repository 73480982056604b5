#pragma once
// "Открыть на телефоне": the class page's address and its QR code, shown only when the teacher
// asks (the teacher's screen is often projected), and a new address at a click, which closes
// every page opened with the old one.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class QTabWidget;

namespace tarvel {

class TClassPage;

// The text as a QR code, Scale pixels a module, with the quiet margin round it; null on failure.
QImage QrImage(const QString& text, int scale);

class TPhoneDialog : public QDialog {
  Q_OBJECT
public:
  // Page is null when the page is off; Error says why it could not start.
  TPhoneDialog(TClassPage* page, const QString& error, QWidget* parent = nullptr);

  QLabel InfoLabel;
  QComboBox HostBox; // shown when this computer has several addresses
  QLabel CodeLabel;
  QLineEdit AddressEdit;
  QLabel ViewersLabel;
  QPushButton CopyBtn;
  QPushButton NewSecretBtn;
  QPushButton CloseBtn;

private:
  void Show();

  TClassPage* page_;
};

// The window's "Открыть на телефоне" button, beside its tabs.
void AddPhoneButton(QTabWidget& window, TClassPage* page, const QString& error);

} // namespace tarvel
