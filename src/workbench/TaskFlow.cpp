#include "TaskFlow.h"

#include "Dialogs.h"
#include "MainForm.h"
#include "lib/LogFile.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

TTaskFlow::TTaskFlow(TMainForm& form, TTaskCatalogue& catalogue, TLogger& logger,
                     IDialogs& dialogs)
    : form_(form), catalogue_(catalogue), logger_(logger), dialogs_(dialogs) {}

void TTaskFlow::ShowFirstTask() { HandleNextTaskResult(SelectTask()); }

bool TTaskFlow::CheckTaskComplete() {
  // Without a judgement of the assignment every run counts as not meeting it.
  form_.ShowMsg(QStringLiteral("Ok"));
  return false;
}

void TTaskFlow::ShowTask() {
  logger_.WriteToLog(1, "Task " + std::to_string(catalogue_.TaskNumber) +
                            ": no task window to show yet");
}

void TTaskFlow::NextTask() {
  if (catalogue_.TestMode)
    HandleNextTaskResult(SelectTask());
}

Status TTaskFlow::SelectTask() {
  Status result = catalogue_.SelectNextTask();
  if (IsOk(result))
    logger_.WriteToLog(1, "Task " + std::to_string(catalogue_.TaskNumber) + " of kind " +
                              std::to_string(catalogue_.CurrentTaskType) +
                              " selected; no generator for it yet");
  return result;
}

void TTaskFlow::HandleNextTaskResult(const Status& result) {
  if (IsOk(result))
    return;
  if (result == AllTasksCompleteMessage) {
    dialogs_.ShowMessage(QString::fromStdString(result));
    return;
  }
  form_.DisableAction(form_.ShowTaskAction);
  form_.ShowError(QString::fromStdString(result));
}

} // namespace tarvel
