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
  if (!taskForm_.TaskComplete(form_.RunControl().FullSpeed())) {
    form_.ShowMsg(QStringLiteral("Ok"));
    return false;
  }
  form_.DisableActions();
  form_.ShowMsg(
      QStringLiteral("Задание №%1 выполнено!").arg(taskForm_.Assignments().Catalogue().TaskNumber));
  QCoreApplication::processEvents();
  taskForm_.Wait(SolvedTaskPauseMs);
  Status result = taskForm_.NextTask();
  form_.RestoreActions();
  HandleNextTaskResult(result);
  return true;
}

void TTaskFlow::ShowTask() {
  // A hidden window refreshes its texts as it is shown, without the opening animation.
  taskForm_.show();
  taskForm_.raise();
  taskForm_.activateWindow();
}

void TTaskFlow::NextTask() {
  if (taskForm_.Assignments().Catalogue().TestMode) HandleNextTaskResult(taskForm_.NextTask());
}

void TTaskFlow::HandleNextTaskResult(const Status& result) {
  if (IsOk(result)) return;
  if (result == AllTasksCompleteMessage) {
    dialogs_.ShowMessage(QString::fromStdString(result));
    return;
  }
  form_.DisableAction(form_.ShowTaskAction);
  form_.ShowError(QString::fromStdString(result));
}

} // namespace tarvel
