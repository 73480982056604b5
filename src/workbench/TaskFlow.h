#pragma once
// The seam between the workbench and the assignments: the first-task timer, the end of a run,
// and the two task commands call through ITaskFlow.
#include "lib/Status.h"

namespace tarvel {

class IDialogs;
class TMainForm;
class TTaskForm;

class ITaskFlow {
public:
  virtual ~ITaskFlow() = default;
  // The first-task timer fired: select and present the first assignment.
  virtual void ShowFirstTask() = 0;
  // A run ended normally: judge it; shows its outcome in the message area itself, a refusal in
  // red with its reason.
  virtual bool CheckTaskComplete() = 0;
  // "Показать задание" (with every task done the window says so).
  virtual void ShowTask() = 0;
  // "Следующее задание" (test mode only).
  virtual void NextTask() = 0;
};

// Assignments handed out one after another: each normal end of a run is judged, a solved task
// is announced and followed by the next one after a pause.
class TTaskFlow : public ITaskFlow {
public:
  TTaskFlow(TMainForm& form, TTaskForm& taskForm, IDialogs& dialogs);

  void ShowFirstTask() override;
  bool CheckTaskComplete() override;
  void ShowTask() override;
  void NextTask() override;

  // The pause between "Задание №N выполнено!" and the next task.
  static constexpr int32_t SolvedTaskPauseMs = 1500;

private:
  void HandleNextTaskResult(const Status& result);

  TMainForm& form_;
  TTaskForm& taskForm_;
  IDialogs& dialogs_;
};

} // namespace tarvel
