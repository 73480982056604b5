#pragma once
// Run control: the run state, the start, stop and step commands, the timed tick, the fast run
// and the speed bar, independent of any window. The window supplies an IRunView; the timed tick
// and the fast run go through the same loop as the runner (TInterpreter::RunLines).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/Host.h"
#include "interpreter/Interpreter.h"
#include "interpreter/RunOutcome.h"
#include "interpreter/StepBack.h"
#include "lib/Status.h"

namespace tarvel {

enum TProgramState {
  psNone = 0,
  psRunning = 1,
  psRunningFast = 2,
  psStep = 3,
  psError = 4,
  psStopped = 5,
  psFinished = 6
};

inline const std::array<const char*, 7> ProgramStateNames = {
    "", "Выполнение...", "Выполнение...", "Пошаговое выполнения", "Ошибка", "Остановлено", "Ok"};

// The slowest program timer interval, at speed-bar position 0, in milliseconds.
constexpr int32_t MaxProgramDelay = 1000;

// Speed-bar positions run from 0 to this one, full speed.
constexpr int SpeedBarMax = 9;

// Program timer interval for a speed-bar position below the maximum.
int ProgramTimerInterval(int position, int maximum);
inline int ProgramTimerInterval(int position) {
  return ProgramTimerInterval(position, SpeedBarMax);
}

// Timed runs with a program timer interval of at least this many milliseconds (at most 100
// lines a second) are recorded for stepping back, as the step state is; faster runs are not.
constexpr int StepBackRecordedInterval = 10;

inline const char* const StepBackNothingText = "Шаг назад невозможен: более ранних шагов нет";
inline const char* const StepBackFastText =
    "Шаг назад невозможен: при быстром выполнении шаги не записываются";
inline const char* const StepBackNotSteppingText =
    "Шаг назад возможен только при пошаговом выполнении";

// What run control needs from the window that drives it: what to show, lock and repaint, and the
// timer. The host part (events between lines, waiting a delay, the held key, the frames) is
// handed to the interpreter; whether to stop is run control's own decision.
class IRunView : public IHost {
public:
  virtual std::string EditorText() = 0;
  virtual void ShowMsg(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // New, load and save disabled, the editor read-only and disabled, the button shows Stop.
  virtual void LockForContinuousRun() = 0;
  virtual void RestoreActionsOnProgramStop() = 0;
  virtual void RepaintAll() = 0;
  // The current-line highlight may have moved.
  virtual void RepaintEditor() = 0;
  virtual void ScrollToCurrentLine() = 0;
  virtual void StartTimer(int intervalMs) = 0;
  virtual void StopTimer() = 0;
  virtual void SetTimerInterval(int intervalMs) = 0;
  // A run ended normally: judge the assignment.
  virtual void CheckTaskComplete() = 0;
  // A continuous run is over, whichever way it ended.
  virtual void ContinuousRunEnded() {}
  // The 0-based editor lines that carry a breakpoint.
  virtual std::vector<int32_t> Breakpoints() { return {}; }
};

class TRunControl {
public:
  TRunControl(TInterpreter& interpreter, IRunView& view) : interp_(interpreter), view_(view) {}

  // From the step state entered at a breakpoint, Start goes on from the current line.
  void Start();
  void Stop();
  void Step();
  // Runs at the speed bar's speed until 0-based line Line is reached, then the step state: from
  // the current line in the step state, otherwise from the top.
  void RunToLine(int32_t line);
  // The window's breakpoints changed: a run in progress stops at the new ones.
  void BreakpointsChanged() { SyncBreakpoints(); }
  // Undoes the last executed line of the step state.
  void StepBack();
  void TimerTick();
  // The fast loop: true when it ended the run.
  bool FastRun();
  // Lines of this run are executing further up the stack (commands come in between them).
  bool LinesRunning() const { return linesDepth_ > 0; }
  // The speed bar moved to Position (0 ... SpeedBarMax).
  void SpeedBarChange(int position);
  // The speed bar's position without acting on it (the window's initial position).
  void SetSpeed(int position) { speed_ = position; }
  // New or loaded program, and start-up: no run, no current line, nothing to step back to.
  void Reset();
  // The program text was edited: the current line no longer matches it and is forgotten.
  void ForgetCurrentLine();
  // Closing the window: a fast run stops after its current line.
  void RequestStop() { stopPressed_ = true; }

  // The 1-based editor line to highlight, or 0 for none.
  int32_t HighlightedLine() const;
  // The 0-based line the last run failed on, until the next edit or run; -1 for none.
  int32_t FailedLine() const { return failedLine_; }
  // A Start or Step waits for the fast loop on the stack to unwind.
  bool HasPending() const { return pending_ != pendNone; }
  const TStepRecord& StepRecord() const { return record_; }

  TProgramState ProgramState() const { return state_; }
  bool StopPressed() const { return stopPressed_; }
  // A run at the speed bar's last position; the game tasks are judged only so.
  bool FullSpeed() const { return speed_ >= SpeedBarMax; }
  // Which line last wrote a pixel can be told: not while a run goes on (the picture changes
  // under the pointer), nor before the first run.
  bool PixelWritersKnown() const;

private:
  enum TPending { pendNone, pendStart, pendStep, pendRunTo };

  class THost;

  void DoStart();
  void DoStep();
  void DoRunTo();
  void BeginContinuousRun(bool continuousRun);
  void Resume();
  void EnterBreak();
  void SyncBreakpoints();
  bool PrepareProgram();
  void RunFastLoop();
  void Finish();
  void Fail(const Status& message);
  void ExecuteTimedLine();
  bool Deferred(TPending action);
  void Settle();
  TRunResult RunLines(uint64_t maxLines);
  bool Recording() const;
  int TimerInterval() const { return ProgramTimerInterval(speed_); }
  void StartTimer(int intervalMs);
  void StopTimer();
  void ApplySpeed();

  TInterpreter& interp_;
  IRunView& view_;
  TProgramState state_ = psNone;
  bool stopPressed_ = false;
  bool timerOn_ = false;    // a timed run is under way: the view's timer ticks
  int speed_ = SpeedBarMax; // the speed bar's position
  int linesDepth_ = 0;      // RunLines calls on the stack (at most one)
  TPending pending_ = pendNone;
  int32_t highlight_ = -1; // the line index the editor marks during a timed or step run
  bool resumable_ = false; // the step state began at a breakpoint: Start goes on from there
  int32_t runTo_ = -1;     // the line of "run to the cursor", -1 for none
  int32_t failedLine_ = -1;
  TStepRecord record_;
  bool unrecorded_ = false; // lines of this run before the record ran unrecorded (fast)
};

} // namespace tarvel
