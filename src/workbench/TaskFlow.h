#pragma once
// The seam between the workbench and the assignments: the first-task timer, the end of a run,
// and the two task commands call through ITaskFlow.
#include "lib/Status.h"

namespace tarvel {

class IDialogs;
class TLogger;
class TMainForm;
class TTaskCatalogue;

class ITaskFlow {
public:
  virtual ~ITaskFlow() = default;
  // The first-task timer fired: select and present the first assignment.
  virtual void ShowFirstTask() = 0;
  // A run ended normally: judge it; shows its outcome in the message box itself.
  virtual bool CheckTaskComplete() = 0;
  // "Показать задание".
  virtual void ShowTask() = 0;
  // "Следующее задание" (test mode only).
  virtual void NextTask() = 0;
};

// The flow while no generator, judgement or task window exists: kinds are selected and logged,
// nothing is presented, and no run is ever judged a success.
class TTaskFlow : public ITaskFlow {
public:
  TTaskFlow(TMainForm& form, TTaskCatalogue& catalogue, TLogger& logger, IDialogs& dialogs);

  void ShowFirstTask() override;
  bool CheckTaskComplete() override;
  void ShowTask() override;
  void NextTask() override;

private:
  Status SelectTask();
  void HandleNextTaskResult(const Status& result);

  TMainForm& form_;
  TTaskCatalogue& catalogue_;
  TLogger& logger_;
  IDialogs& dialogs_;
};

} // namespace tarvel
