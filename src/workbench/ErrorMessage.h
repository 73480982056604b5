#pragma once
// The shared window for errors and alerts. While it is on screen, further messages are appended
// below a line of hyphens instead of opening another window.
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

namespace tarvel {

class TLogger;

enum TModal { emModal = 0, emNoModal = 1 };

// A message window shows at most this many characters of one message, and holds at most
// MaxWindowChars in all: whatever a message holds, laying it out takes a moment, not minutes.
constexpr size_t MaxShownMessageChars = 2000;
constexpr qsizetype MaxWindowChars = 20000;
// The message cut to MaxShownMessageChars characters and "…".
QString ShownMessage(const QString& text);

class TErrorMessage : public QDialog {
  Q_OBJECT
public:
  // Logger may be null: errors are then only shown.
  explicit TErrorMessage(TLogger* logger, QWidget* parent = nullptr);

  // Logs the text, then shows it under the caption "Ошибка" with the error icon.
  void ShowError(const QString& errorText, TModal modal);
  // Always modal, never logged; caption "Предупреждение" with the application's icon.
  void ShowAlert(const QString& alertText);
  // Modal: returns once the window is closed, unless it was already open and only appended.
  void Display(const QString& s, TModal modal);

  // Everything the window holds now, lines separated by CR LF.
  const QString& Text() const { return text_; }
  bool OnScreen() const { return onScreen_; }
  bool Closing() const { return closing_; }
  bool IsModal() const { return isModal_; }
  QPlainTextEdit& Memo1() { return memo1_; }
  QPushButton& BitBtn1() { return bitBtn1_; }

  void done(int result) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  bool FormKeyPress(QKeyEvent* event);
  void FormDeactivate();
  void CenterOnScreen();

  TLogger* logger_;
  QString text_;
  bool onScreen_ = false;
  bool closing_ = false;
  bool isModal_ = false;
  QPlainTextEdit memo1_;
  QPushButton bitBtn1_;
};

} // namespace tarvel
