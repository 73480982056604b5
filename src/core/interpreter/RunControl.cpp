#include "interpreter/RunControl.h"

#include <cmath>
#include <limits>

namespace tarvel {

int ProgramTimerInterval(int position, int maximum) {
  return int(std::lround(double(MaxProgramDelay) * (maximum - 1 - position) / (maximum - 1))) + 1;
}

// The interpreter's host during a run: the window's events, waits, key and frames, and a stop
// whenever the run is no longer the one the lines were started in.
class TRunControl::THost : public IHost {
public:
  THost(TRunControl& control) : control_(control), state_(control.state_) {}
  void LetEventsIn() override { control_.view_.LetEventsIn(); }
  bool Wait(int32_t ms) override { return control_.view_.Wait(ms); }
  uint16_t HeldKey() override { return control_.view_.HeldKey(); }
  bool FrameShown() override { return control_.view_.FrameShown(); }
  bool StopRequested() override {
    return control_.stopPressed_ || control_.state_ != state_ || control_.HasPending() ||
           (state_ == psRunningFast && control_.timerOn_);
  }

private:
  TRunControl& control_;
  const TProgramState state_;
};

TRunResult TRunControl::RunLines(uint64_t maxLines) {
  THost host(*this);
  // Only single lines of a slow run are recorded; any other run leaves a gap, so the record
  // before it is of no use.
  const bool record = maxLines == 1 && Recording();
  if (record)
    record_.Begin(interp_);
  else
    record_.Clear();
  ++linesDepth_;
  TRunResult r = interp_.RunLines(maxLines, &host);
  --linesDepth_;
  if (record) record_.End(interp_, r.Executed > 0);
  if (!record && r.Executed > 0) unrecorded_ = true;
  return r;
}

bool TRunControl::Recording() const {
  switch (state_) {
  case psStep: return true;
  case psRunning: return speed_ < SpeedBarMax && TimerInterval() >= StepBackRecordedInterval;
  case psNone:
  case psRunningFast:
  case psError:
  case psStopped:
  case psFinished: break;
  }
  return false;
}

// Start or Step given while lines run further up the stack (between two lines of a fast run,
// or during a delay) are carried out once those lines have returned, so a run never starts
// inside another one however often the command comes.
bool TRunControl::Deferred(TPending action) {
  if (linesDepth_ == 0) return false;
  pending_ = action;
  return true;
}

// At the top level: what was asked while lines ran, and the fast loop while the run is fast.
void TRunControl::Settle() {
  while (linesDepth_ == 0) {
    if (pending_ != pendNone) {
      const TPending action = pending_;
      pending_ = pendNone;
      switch (action) {
      case pendStart: DoStart(); break;
      case pendStep: DoStep(); break;
      case pendRunTo: DoRunTo(); break;
      case pendNone: break;
      }
      continue;
    }
    if (state_ != psRunningFast) return;
    RunFastLoop();
  }
}

void TRunControl::Start() {
  if (Deferred(pendStart)) return;
  DoStart();
  Settle();
}

void TRunControl::SyncBreakpoints() {
  std::vector<int32_t> lines = view_.Breakpoints();
  if (runTo_ >= 0) lines.push_back(runTo_);
  interp_.SetBreakpoints(std::move(lines));
}

bool TRunControl::PrepareProgram() {
  SyncBreakpoints();
  record_.Clear();
  unrecorded_ = false;
  if (failedLine_ >= 0) { // a new run: the mark of the last failure goes
    failedLine_ = -1;
    view_.RepaintEditor();
  }
  Status result = interp_.InitProgram(view_.EditorText());
  if (IsOk(result)) return true;
  view_.ShowError(result);
  return false;
}

void TRunControl::DoStart() {
  if (state_ == psStep && resumable_ && interp_.LNum >= 0) {
    Resume();
    return;
  }
  runTo_ = -1;
  resumable_ = false;
  const bool continuousRun = state_ == psRunning || state_ == psRunningFast;
  if (!PrepareProgram()) return;
  BeginContinuousRun(continuousRun);
}

// Goes on from the current line of the step state, over a breakpoint standing there.
void TRunControl::Resume() {
  resumable_ = false;
  SyncBreakpoints();
  interp_.PassBreakpointOnce();
  BeginContinuousRun(false);
}

void TRunControl::BeginContinuousRun(bool continuousRun) {
  // A restart during a continuous run must not save the locked states over the real ones.
  if (!continuousRun) view_.LockForContinuousRun();
  stopPressed_ = false;
  view_.ShowMsg("Выполнение...");
  view_.RepaintAll();
  if (interp_.LineCount() <= interp_.LNum) {
    StopTimer();
    state_ = psFinished;
    view_.RestoreActionsOnProgramStop();
    view_.ShowMsg("Ok");
    view_.ContinuousRunEnded();
    return;
  }
  state_ = speed_ < SpeedBarMax ? psRunning : psRunningFast;
  if (state_ == psRunning) {
    StartTimer(TimerInterval());
    ApplySpeed();
  } else {
    StopTimer();
  }
}

void TRunControl::Stop() {
  resumable_ = false;
  StopTimer();
  view_.RestoreActionsOnProgramStop();
  state_ = psStopped;
  stopPressed_ = true;
  view_.ShowMsg(StoppedText);
  view_.RepaintEditor(); // the highlight goes with the run
  view_.ContinuousRunEnded();
}

void TRunControl::Finish() {
  resumable_ = false;
  StopTimer();
  state_ = psFinished;
  view_.RestoreActionsOnProgramStop();
  view_.RepaintEditor();
  view_.ContinuousRunEnded();
  view_.CheckTaskComplete();
}

void TRunControl::Fail(const Status& message) {
  resumable_ = false;
  StopTimer();
  state_ = psError;
  failedLine_ = interp_.LNum;
  view_.ShowError(LineErrorText(message, interp_.LNum));
  view_.RestoreActionsOnProgramStop();
  view_.RepaintAll();
  view_.ContinuousRunEnded();
}

// One line, as a tick of the program timer executes it.
void TRunControl::ExecuteTimedLine() {
  // The program may have been restarted or edited since the last tick: never run a line that
  // is not there.
  if (interp_.LNum < 0 || interp_.LineCount() <= interp_.LNum) {
    Finish();
    return;
  }
  const int32_t executed = interp_.LNum;
  TRunResult r = RunLines(1);
  switch (r.End) {
  case rlError: Fail(r.Message); return;
  case rlHalt:
  case rlEndOfText: Finish(); return;
  case rlStopRequested: // a command given during a delay changed the run
    return;
  case rlBreakpoint: EnterBreak(); return;
  case rlBudget: break;
  }
  highlight_ = executed; // the line just executed
  view_.RepaintEditor();
}

void TRunControl::TimerTick() {
  if (linesDepth_ > 0) return; // a tick during a delay: the line in progress comes first
  ExecuteTimedLine();
  Settle();
}

bool TRunControl::FastRun() {
  if (linesDepth_ == 0) Settle();
  return state_ == psFinished;
}

void TRunControl::RunFastLoop() {
  TRunResult r = RunLines(std::numeric_limits<uint64_t>::max());
  switch (r.End) {
  case rlBreakpoint: EnterBreak(); return;
  case rlError:
    resumable_ = false;
    failedLine_ = interp_.LNum;
    view_.ShowError(LineErrorText(r.Message, interp_.LNum));
    view_.RestoreActionsOnProgramStop();
    state_ = psError;
    view_.RepaintAll();
    view_.ContinuousRunEnded();
    return;
  case rlStopRequested:
    if (HasPending()) return;                      // abandoned for a new run
    if (timerOn_) return;                          // the timed run goes on with the next line
    if (state_ == psRunningFast && stopPressed_) { // the window is closing
      view_.ShowMsg(StoppedText);
      view_.RestoreActionsOnProgramStop();
      state_ = psStopped;
      view_.RepaintAll();
      view_.ContinuousRunEnded();
      return;
    }
    if (state_ == psRunningFast)
      return; // the host prepared another program: nothing of this run is left
    break;    // a stop command or another change of state: the run ends as finished
  case rlEndOfText:
  case rlHalt:
  case rlBudget: break;
  }
  Finish();
}

void TRunControl::SpeedBarChange(int position) {
  speed_ = position;
  ApplySpeed();
}

void TRunControl::ApplySpeed() {
  const bool atMax = FullSpeed();
  const int interval = atMax ? 1 : TimerInterval();
  switch (state_) {
  case psRunning:
    if (atMax) {
      StopTimer();
      state_ = psRunningFast;
      highlight_ = interp_.LNum;
      view_.RepaintEditor();
      Settle(); // at once, or when the lines in progress have returned
      return;
    }
    view_.SetTimerInterval(interval);
    break;
  case psRunningFast:
    if (!atMax) {
      view_.SetTimerInterval(interval);
      StartTimer(interval);
      state_ = psRunning;
    }
    break;
  case psNone:
  case psStep:
  case psError:
  case psStopped:
  case psFinished:
    if (!atMax) view_.SetTimerInterval(interval);
    break;
  }
  highlight_ = interp_.LNum;
  view_.RepaintEditor();
}

void TRunControl::Step() {
  if (Deferred(pendStep)) return;
  DoStep();
  Settle();
}

// A run that reached a breakpoint (or the line of "run to the cursor") before executing it:
// the step state, with the line highlighted as a step shows it.
void TRunControl::EnterBreak() {
  const bool wasContinuous = state_ == psRunning || state_ == psRunningFast;
  StopTimer();
  if (wasContinuous) view_.RestoreActionsOnProgramStop();
  state_ = psStep;
  resumable_ = true;
  runTo_ = -1;
  SyncBreakpoints();
  const int32_t line = interp_.LNum;
  bool onBreakpoint = false;
  for (int32_t b : interp_.Breakpoints())
    onBreakpoint = onBreakpoint || interp_.BreakStopLine(b) == line;
  if (onBreakpoint)
    view_.ShowMsg(BreakpointText(line));
  else
    view_.ShowMsg("Выполняется пошагово...");
  view_.ScrollToCurrentLine();
  highlight_ = line;
  view_.RepaintAll();
  view_.RepaintEditor();
  if (wasContinuous) view_.ContinuousRunEnded();
}

void TRunControl::RunToLine(int32_t line) {
  runTo_ = line;
  if (state_ == psRunning || state_ == psRunningFast) {
    SyncBreakpoints(); // the run in progress stops there
    return;
  }
  if (Deferred(pendRunTo)) return;
  DoRunTo();
  Settle();
}

void TRunControl::DoRunTo() {
  if (state_ == psStep && interp_.LNum >= 0) {
    Resume();
    return;
  }
  const int32_t target = runTo_;
  DoStart();
  runTo_ = target;
  SyncBreakpoints();
}

void TRunControl::DoStep() {
  runTo_ = -1;
  // An edit during a step run leaves no current line: the step starts the program again.
  if (state_ != psStep || interp_.LNum < 0) {
    resumable_ = false;
    if (state_ == psRunning || state_ == psRunningFast) {
      // A step run locks nothing: the continuous run gives its commands back.
      StopTimer();
      view_.RestoreActionsOnProgramStop();
    }
    if (!PrepareProgram()) return;
    stopPressed_ = false; // a new run: an old stop must not cut its delays short
  }
  state_ = psStep;
  view_.ShowMsg("Выполняется пошагово...");
  SyncBreakpoints();
  interp_.PassBreakpointOnce(); // a step executes its line, breakpoint or not
  ExecuteTimedLine();
  view_.ScrollToCurrentLine();
  highlight_ = interp_.LNum;
  view_.RepaintEditor();
}

void TRunControl::StepBack() {
  if (linesDepth_ > 0) return; // the line in progress (a delay) comes first
  if (state_ != psStep || interp_.LNum < 0) {
    view_.ShowMsg(StepBackNotSteppingText);
    return;
  }
  if (!record_.Undo(interp_)) {
    view_.ShowMsg(unrecorded_ ? StepBackFastText : StepBackNothingText);
    return;
  }
  highlight_ = interp_.LNum;
  view_.ShowMsg("Шаг назад: отменена строка " + std::to_string(int64_t(interp_.LNum) + 1));
  view_.ScrollToCurrentLine();
  view_.RepaintAll();
  view_.RepaintEditor();
}

void TRunControl::Reset() {
  resumable_ = false;
  runTo_ = -1;
  record_.Clear();
  unrecorded_ = false;
  failedLine_ = -1;
  StopTimer();
  state_ = psNone;
  stopPressed_ = false;
  highlight_ = -1;
  interp_.LNum = -1;
  interp_.NextLNum = -1;
  view_.RepaintEditor();
}

// The state stays as the run left it (an error stays an error); stepping starts again from the
// top.
void TRunControl::ForgetCurrentLine() {
  interp_.LNum = -1;
  interp_.NextLNum = -1;
  failedLine_ = -1;
  view_.RepaintEditor();
}

void TRunControl::StartTimer(int intervalMs) {
  timerOn_ = true;
  view_.StartTimer(intervalMs);
}

void TRunControl::StopTimer() {
  timerOn_ = false;
  view_.StopTimer();
}

bool TRunControl::PixelWritersKnown() const {
  switch (state_) {
  case psStep:
  case psError:
  case psStopped:
  case psFinished: return true;
  case psNone:
  case psRunning:
  case psRunningFast: break;
  }
  return false;
}

int32_t TRunControl::HighlightedLine() const {
  // An edit forgets the current line (LNum -1), and the highlight with it.
  if ((state_ != psRunning && state_ != psStep) || interp_.LNum < 0) return 0;
  return highlight_ + 1;
}

} // namespace tarvel
