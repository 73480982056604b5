#pragma once
// The dialogs of the window tests and benchmarks: answers from queues, what was shown recorded.
#include <QStringList>
#include <deque>

#include "Dialogs.h"

namespace tarvel {

// Answers from queues and records what was shown.
// An empty answer queue answers "Отмена"; an empty file-name queue cancels the dialog.
class TScriptedDialogs : public IDialogs {
public:
  void ShowMessage(const QString& text) override { Messages << text; }
  TModalResult AskYesNoCancel(const QString& caption, const QString& message, TMsgDlgType msgType,
                              TDefaultButton defaultButton) override;
  void ShowErrorDialog(const QString& text) override { Errors << text; }
  QString OpenFileName(QWidget*) override { return Next(OpenNames); }
  QString SaveFileName(QWidget*) override { return Next(SaveNames); }

  std::deque<TModalResult> Answers;
  std::deque<QString> OpenNames;
  std::deque<QString> SaveNames;
  QStringList Messages;
  QStringList Errors;
  QStringList Questions;

private:
  static QString Next(std::deque<QString>& queue);
};

} // namespace tarvel
