#include "interpreter/RunControl.h"

#include <cmath>
#include <limits>

#include "interpreter/RunLoop.h"

namespace tarvel {

int ProgramTimerInterval(int position, int maximum) {
  return int(std::lround(double(MaxProgramDelay) * (maximum - 1 - position) / (maximum - 1))) + 1;
}

std::string LineErrorText(const Status& message, int32_t lNum) {
  return message + " в строке " + std::to_string(int64_t(lNum) + 1);
}

namespace {

// The fast loop's view of the window: a stop request after each line, and the user interface
// served between lines about once a millisecond. The loop goes on only while the run is still
// the same fast run.
class TFastLoopHost : public IRunLoopHost {
public:
  TFastLoopHost(IRunView& view, const TRunControl& control) : view_(view), control_(control) {}
  bool StopRequested() override { return control_.StopPressed; }
  bool BetweenLines() override {
    view_.ProcessEvents();
    return control_.ProgramState == psRunningFast && !view_.TimerEnabled() &&
           !control_.HasPending();
  }

private:
  IRunView& view_;
  const TRunControl& control_;
};

class TOneLineHost : public IRunLoopHost {};

} // namespace

void TRunControl::Start() {
  if (Deferred(pendStart))
    return;
  DoStart();
  if (ProgramState == psRunningFast)
    FastRun();
}

// Start or Step given while a fast loop runs are carried out once that loop has unwound, so a
// run never starts inside another one however often the command comes.
bool TRunControl::Deferred(TPending action) {
  if (fastDepth_ == 0)
    return false;
  pending_ = action;
  return true;
}

bool TRunControl::PrepareProgram() {
  Status result = interp_.InitProgram(view_.EditorLines());
  if (IsOk(result))
    return true;
  view_.ShowError(result);
  return false;
}

void TRunControl::DoStart() {
  const bool continuousRun = ProgramState == psRunning || ProgramState == psRunningFast;
  if (!PrepareProgram())
    return;
  // A restart during a continuous run must not save the locked states over the real ones.
  if (!continuousRun)
    view_.LockForContinuousRun();
  StopPressed = false;
  view_.ShowMsg("Выполнение...");
  view_.RepaintAll();
  if (interp_.LineCount() <= interp_.LNum) {
    view_.StopTimer();
    ProgramState = psFinished;
    view_.RestoreActionsOnProgramStop();
    view_.ShowMsg("Ok");
    view_.ContinuousRunEnded();
    return;
  }
  ProgramState = view_.SpeedPosition() < view_.SpeedMaximum() ? psRunning : psRunningFast;
  if (ProgramState == psRunning) {
    view_.StartTimer(ProgramTimerInterval(view_.SpeedPosition(), view_.SpeedMaximum()));
    SpeedBarChange();
  } else {
    view_.StopTimer();
  }
}

void TRunControl::Stop() {
  view_.StopTimer();
  view_.RestoreActionsOnProgramStop();
  ProgramState = psStopped;
  StopPressed = true;
  view_.ShowMsg("Остановлено");
  view_.RepaintEditor(); // the highlight goes with the run
  view_.ContinuousRunEnded();
}

void TRunControl::Finish() {
  view_.StopTimer();
  ProgramState = psFinished;
  view_.RestoreActionsOnProgramStop();
  view_.RepaintEditor();
  view_.ContinuousRunEnded();
  view_.CheckTaskComplete();
}

void TRunControl::Fail(const Status& message) {
  view_.StopTimer();
  ProgramState = psError;
  view_.ShowError(LineErrorText(message, interp_.LNum));
  view_.RestoreActionsOnProgramStop();
  view_.RepaintAll();
  view_.ContinuousRunEnded();
}

// One line, as a tick of the program timer executes it. False: the run has ended.
bool TRunControl::ExecuteTimedLine() {
  // The program may have been restarted or edited since the last tick: never run a line that
  // is not there.
  if (interp_.LNum < 0 || interp_.LineCount() <= interp_.LNum) {
    Finish();
    return false;
  }
  const int32_t executed = interp_.LNum;
  TOneLineHost host;
  halted_ = false;
  TRunLoopResult r = RunLines(interp_, host, 1, halted_);
  switch (r.End) {
  case rlError:
    Fail(r.Message);
    return false;
  case rlHalt:
    interp_.LNum = executed; // the line that ended the run
    Finish();
    return false;
  case rlEndOfText:
    Finish();
    return false;
  case rlStopRequested:
  case rlHost:
  case rlBudget:
    break;
  }
  highlight_ = executed; // the line just executed
  view_.RepaintEditor();
  return true;
}

void TRunControl::TimerTick() { ExecuteTimedLine(); }

bool TRunControl::FastRun() {
  // A speed change back to the maximum while the loop is on the stack: it simply goes on.
  if (fastDepth_ > 0)
    return false;
  for (;;) {
    ++fastDepth_;
    const bool ended = RunFastLoop();
    --fastDepth_;
    if (pending_ == pendNone)
      return ended;
    RunPending();
    if (ProgramState != psRunningFast)
      return false;
  }
}

void TRunControl::RunPending() {
  const TPending action = pending_;
  pending_ = pendNone;
  switch (action) {
  case pendStart:
    DoStart();
    break;
  case pendStep:
    DoStep();
    break;
  case pendNone:
    break;
  }
}

bool TRunControl::RunFastLoop() {
  TFastLoopHost host(view_, *this);
  while (ProgramState == psRunningFast) {
    halted_ = false;
    TRunLoopResult r = RunLines(interp_, host, std::numeric_limits<uint64_t>::max(), halted_);
    switch (r.End) {
    case rlError:
      view_.ShowError(LineErrorText(r.Message, interp_.LNum));
      view_.RestoreActionsOnProgramStop();
      ProgramState = psError;
      view_.RepaintAll();
      view_.ContinuousRunEnded();
      return false;
    case rlStopRequested:
      view_.ShowMsg("Остановлено");
      view_.RestoreActionsOnProgramStop();
      ProgramState = psStopped;
      view_.RepaintAll();
      view_.ContinuousRunEnded();
      return false;
    case rlHost:
      if (pending_ != pendNone)
        return false; // abandoned for a new run
      if (view_.TimerEnabled())
        return false; // the timed run goes on with the next line
      break;
    case rlEndOfText:
    case rlHalt:
    case rlBudget:
      ProgramState = psFinished;
      break;
    }
  }
  Finish();
  return true;
}

void TRunControl::SpeedBarChange() {
  const int position = view_.SpeedPosition();
  const bool atMax = position >= view_.SpeedMaximum();
  const int interval = atMax ? 1 : ProgramTimerInterval(position, view_.SpeedMaximum());
  switch (ProgramState) {
  case psRunning:
    if (atMax) {
      view_.StopTimer();
      ProgramState = psRunningFast;
      highlight_ = interp_.LNum;
      view_.RepaintEditor();
      FastRun();
      return;
    }
    view_.SetTimerInterval(interval);
    break;
  case psRunningFast:
    if (!atMax) {
      view_.SetTimerInterval(interval);
      view_.StartTimer(interval);
      ProgramState = psRunning;
    }
    break;
  case psNone:
  case psStep:
  case psError:
  case psStopped:
  case psFinished:
    if (!atMax)
      view_.SetTimerInterval(interval);
    break;
  }
  highlight_ = interp_.LNum;
  view_.RepaintEditor();
}

void TRunControl::Step() {
  if (Deferred(pendStep))
    return;
  DoStep();
}

void TRunControl::DoStep() {
  // An edit during a step run leaves no current line: the step starts the program again.
  if (ProgramState != psStep || interp_.LNum < 0) {
    if (ProgramState == psRunning || ProgramState == psRunningFast) {
      // A step run locks nothing: the continuous run gives its commands back.
      view_.StopTimer();
      view_.RestoreActionsOnProgramStop();
    }
    if (!PrepareProgram())
      return;
  }
  ProgramState = psStep;
  view_.ShowMsg("Выполняется пошагово...");
  ExecuteTimedLine();
  view_.ScrollToCurrentLine();
  highlight_ = interp_.LNum;
  view_.RepaintEditor();
}

void TRunControl::Reset() {
  view_.StopTimer();
  ProgramState = psNone;
  highlight_ = -1;
}

int32_t TRunControl::HighlightedLine() const {
  // An edit forgets the current line (LNum -1), and the highlight with it.
  if ((ProgramState != psRunning && ProgramState != psStep) || interp_.LNum < 0)
    return 0;
  return highlight_ + 1;
}

} // namespace tarvel
