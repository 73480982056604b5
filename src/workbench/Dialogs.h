#pragma once
// Every modal dialog of the workbench goes through IDialogs, so that the real application shows
// Qt dialogs and tests answer from a script without ever blocking.
#include <QString>
#include <QStringList>

class QWidget;

namespace tarvel {

enum TDefaultButton { btnYes = 0, btnNo = 1, btnCancel = 2 };
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };
enum TModalResult { mrNone = 0, mrYes = 1, mrNo = 2, mrCancel = 3 };

inline const QString ProgramFileFilter = QStringLiteral("Программы (*.asm)");

class IDialogs {
public:
  virtual ~IDialogs() = default;
  // The standard message box (fatal start-up messages, information).
  virtual void ShowMessage(const QString& text) = 0;
  // "Да", "Нет", "Отмена" in this order; DefaultButton is the default one.
  virtual TModalResult AskYesNoCancel(const QString& caption, const QString& message,
                                      TMsgDlgType msgType, TDefaultButton defaultButton) = 0;
  // The window's error dialog: caption "Ошибка", the error icon, one "Ok" button.
  virtual void ShowErrorDialog(const QString& text) = 0;
  // File dialogs with the program filter; an empty name means the dialog was cancelled.
  virtual QString OpenFileName(QWidget* parent) = 0;
  virtual QString SaveFileName(QWidget* parent) = 0;
};

class TQtDialogs : public IDialogs {
public:
  void ShowMessage(const QString& text) override;
  TModalResult AskYesNoCancel(const QString& caption, const QString& message, TMsgDlgType msgType,
                              TDefaultButton defaultButton) override;
  void ShowErrorDialog(const QString& text) override;
  QString OpenFileName(QWidget* parent) override;
  QString SaveFileName(QWidget* parent) override;
};

} // namespace tarvel
