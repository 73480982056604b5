/*
 * Dialogs answered from queues: each yes/no/cancel question is logged as "caption: message", then
 * the front queued answer or file name is taken and removed.
 */
#include "ScriptedDialogs.h"

namespace tarvel {

TModalResult TScriptedDialogs::AskYesNoCancel(const QString& caption, const QString& message,
                                              TMsgDlgType, TDefaultButton) {
  // Logged before the queue is checked, so a question answered by the empty-queue cancel is still
  // recorded.
  Questions << caption + QStringLiteral(": ") + message;
  if (Answers.empty()) return mrCancel;
  TModalResult answer = Answers.front();
  Answers.pop_front();
  return answer;
}

QString TScriptedDialogs::Next(std::deque<QString>& queue) {
  if (queue.empty()) return {};
  QString name = queue.front();
  queue.pop_front();
  return name;
}

} // namespace tarvel
