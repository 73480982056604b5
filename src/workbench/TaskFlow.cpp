#include "TaskFlow.h"

#include <QAction>
#include <QCoreApplication>

#include "Dialogs.h"
#include "MainForm.h"
#include "TaskForm.h"

namespace tarvel {

TTaskFlow::TTaskFlow(TMainForm& form, TTaskForm& taskForm, IDialogs& dialogs)
    : form_(form), taskForm_(taskForm), dialogs_(dialogs) {}

void TTaskFlow::ShowFirstTask() { HandleNextTaskResult(taskForm_.NextTask()); }

bool TTaskFlow::CheckTaskComplete() {
  // The game tasks ask for the program to run at full speed.
  const TTaskResult verdict = taskForm_.Judge(form_.RunControl().FullSpeed());
  if (!verdict.Passed) {
    // The run's own "Ok" stays on the first line; the reason follows in red.
    if (verdict.Judged && !verdict.Reason.empty())
      form_.ShowRefusal(QStringLiteral("Ok"), QString::fromStdString(NotMetText(verdict.Reason)));
    else
      form_.ShowMsg(QStringLiteral("Ok"));
    return false;
  }
  form_.BeginTaskPause();
  form_.ShowMsg(
      QStringLiteral("Задание №%1 выполнено!").arg(taskForm_.Assignments().Catalogue().TaskNumber));
  QCoreApplication::processEvents();
  taskForm_.Wait(SolvedTaskPauseMs);
  Status result = taskForm_.NextTask();
  form_.EndTaskPause();
  HandleNextTaskResult(result);
  return true;
}

void TTaskFlow::ShowTask() {
  // A hidden window refreshes its texts as it is shown, without the opening animation; with
  // every task done it says so.
  taskForm_.ShowWithKeys(); // asked for: the keys go there, Esc closes it
}

void TTaskFlow::NextTask() {
  if (taskForm_.Assignments().Catalogue().TestMode) HandleNextTaskResult(taskForm_.NextTask());
}

void TTaskFlow::HandleNextTaskResult(const Status& result) {
  if (IsOk(result)) {
    form_.KeepProgram(); // a kept unsaved program goes with the task it is now written for
    return;
  }
  if (result == AllTasksCompleteMessage) {
    // An open task window no longer shows the solved task.
    if (taskForm_.isVisible()) taskForm_.FormShow();
    dialogs_.ShowMessage(QString::fromStdString(result));
    return;
  }
  form_.DisableAction(form_.ShowTaskAction);
  form_.ShowError(QString::fromStdString(result));
}

} // namespace tarvel
