#include "ErrorMessage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "lib/LogFile.h"
#include "lib/ShortText.h"

namespace tarvel {

namespace {
const QString kSeparator = QStringLiteral("\r\n-------------\r\n");
}

QString ShownMessage(const QString& text) {
  if (qsizetype(MaxShownMessageChars) >= text.size()) return text; // fewer characters than units
  return QString::fromStdString(Shortened(text.toStdString(), MaxShownMessageChars));
}

TErrorMessage::TErrorMessage(TLogger* logger, QWidget* parent)
    : QDialog(parent), logger_(logger), memo1_(this), bitBtn1_(this) {
  setWindowTitle(QStringLiteral("Ошибка"));
  memo1_.setReadOnly(true);
  memo1_.setPlainText(QStringLiteral("Сообщение об ошибке"));
  bitBtn1_.setText(QStringLiteral("OK"));
  bitBtn1_.setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  bitBtn1_.setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(&bitBtn1_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&memo1_, 1);
  layout->addLayout(buttons);
  resize(320, 240);

  connect(&bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
  // Key preview: Esc and Enter act on the window whichever control has the focus.
  memo1_.installEventFilter(this);
  bitBtn1_.installEventFilter(this);
}

void TErrorMessage::ShowError(const QString& errorText, TModal modal) {
  if (logger_ != nullptr) logger_->WriteToLog(1, "!!!Error!!! " + errorText.toStdString());
  setWindowTitle(QStringLiteral("Ошибка"));
  setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxCritical));
  Display(errorText, modal);
}

void TErrorMessage::ShowAlert(const QString& alertText) {
  setWindowTitle(QStringLiteral("Предупреждение"));
  setWindowIcon(QApplication::windowIcon());
  Display(alertText, emModal);
}

void TErrorMessage::Display(const QString& s, TModal modal) {
  if (onScreen_) {
    // Already open (possibly in a modal loop further up the stack): add to it and go on. A
    // window already full takes no more; the log has every message.
    if (text_.size() >= MaxWindowChars) return;
    text_ += kSeparator + ShownMessage(s);
    if (text_.size() >= MaxWindowChars) text_ += kSeparator + QStringLiteral("…");
    memo1_.setPlainText(text_);
    return;
  }
  text_ = ShownMessage(s);
  memo1_.setPlainText(text_);
  isModal_ = modal == emModal;
  CenterOnScreen();
  if (isModal_) {
    exec();
  } else {
    setModal(false);
    show();
  }
}

void TErrorMessage::done(int result) {
  // Set before the window hides, so the deactivation that hiding causes does not raise it.
  closing_ = true;
  onScreen_ = false;
  QDialog::done(result);
}

bool TErrorMessage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && FormKeyPress(static_cast<QKeyEvent*>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TErrorMessage::keyPressEvent(QKeyEvent* event) {
  if (!FormKeyPress(event)) QDialog::keyPressEvent(event);
}

bool TErrorMessage::FormKeyPress(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_Escape: reject(); return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    accept(); // the result matters only to a modal showing
    return true;
  default: return false; // left to the focused control
  }
}

void TErrorMessage::showEvent(QShowEvent* event) {
  onScreen_ = true;
  // Cleared on every showing, so a non-modal window keeps itself in front each time it is
  // shown, not only until it was closed once.
  closing_ = false;
  QDialog::showEvent(event);
}

void TErrorMessage::hideEvent(QHideEvent* event) {
  onScreen_ = false;
  QDialog::hideEvent(event);
}

void TErrorMessage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) FormDeactivate();
  QDialog::changeEvent(event);
}

void TErrorMessage::FormDeactivate() {
  if (!isModal_ && !closing_ && isVisible()) raise();
}

void TErrorMessage::CenterOnScreen() {
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame(QPoint(0, 0), size());
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

} // namespace tarvel
