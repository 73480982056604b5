// Run control without a window: the state table, the messages, the highlight, and that commands
// given between the lines of a fast run never start a run inside the running one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "InterpreterFixture.h"
#include "interpreter/RunControl.h"

namespace tarvel::testing {
namespace {

// A window as run control sees it: records messages and the lock, owns a fake timer.
class TFakeView : public IRunView {
public:
  std::string EditorText() override { return Program; }
  void ShowMsg(const std::string& text) override { Msg = text, Error = false; }
  void ShowError(const std::string& text) override { Msg = text, Error = true; }
  void LockForContinuousRun() override { Locked = true; }
  void RestoreActionsOnProgramStop() override { Locked = false; }
  void RepaintAll() override {}
  void RepaintEditor() override {}
  void ScrollToCurrentLine() override {}
  void StartTimer(int intervalMs) override { Timer = true, Interval = intervalMs; }
  void StopTimer() override { Timer = false; }
  void SetTimerInterval(int intervalMs) override { Interval = intervalMs; }
  void LetEventsIn() override {
    ++Events;
    if (OnEvents) OnEvents();
  }
  bool Wait(int32_t) override {
    if (OnWait) OnWait();
    return true;
  }
  void CheckTaskComplete() override { ++Checks; }
  void ContinuousRunEnded() override { ++Ended; }

  std::string Program;
  std::string Msg;
  bool Error = false, Locked = false, Timer = false;
  int Interval = 0, Checks = 0, Ended = 0;
  uint64_t Events = 0;
  std::function<void()> OnEvents, OnWait;
};

class RunControlTest : public InterpreterTest {
protected:
  RunControlTest() : control(interp, view) {}
  TFakeView view;
  TRunControl control;
};

TEST_F(RunControlTest, RunsEndAsTheStateTableSays) {
  struct TCase {
    const char* Program;
    int Speed;
    TProgramState State;
    const char* Msg;
    int Checks;
  };
  const TCase cases[] = {
      {"mov a, 5\n; note\n\nadd a, 2", 9, psFinished, "Выполнение...", 1},
      {"mov a, 1\nhlt\nmov a, 2", 9, psFinished, "Выполнение...", 1},
      {"mov a, 3\nfoo b\nmov a, 4", 9, psError, "Неизвестная команда foo в строке 2", 0},
      {"", 9, psFinished, "Ok", 0},
      {"", 4, psFinished, "Ok", 0},
      {"x: nop\nX: nop", 9, psNone, "Повторное объявление метки X в строке 2", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program);
    TFakeView v;
    TRunControl rc(interp, v);
    v.Program = c.Program;
    rc.SetSpeed(c.Speed);
    rc.Start();
    EXPECT_EQ(rc.ProgramState(), c.State);
    EXPECT_EQ(v.Msg, c.Msg);
    EXPECT_EQ(v.Checks, c.Checks);
    EXPECT_FALSE(v.Locked);
    EXPECT_FALSE(v.Timer);
    EXPECT_EQ(rc.HighlightedLine(), 0);
  }
}

TEST_F(RunControlTest, TimedRunExecutesOneLinePerTickAndHighlightsIt) {
  view.Program = "mov a, 1\nhlt\nmov a, 2";
  control.SetSpeed(4);
  control.Start();
  EXPECT_EQ(control.ProgramState(), psRunning);
  EXPECT_TRUE(view.Timer);
  EXPECT_EQ(view.Interval, 501);
  EXPECT_TRUE(view.Locked);
  control.TimerTick();
  EXPECT_EQ(machine.Registers[RegisterAIndex], 1);
  EXPECT_EQ(control.HighlightedLine(), 1); // the line just executed
  control.TimerTick();                     // HLT
  EXPECT_EQ(control.ProgramState(), psFinished);
  EXPECT_FALSE(view.Timer);
  EXPECT_FALSE(view.Locked);
  EXPECT_EQ(view.Checks, 1);
  EXPECT_EQ(view.Ended, 1);
  EXPECT_EQ(machine.Registers[RegisterAIndex], 1);
}

TEST_F(RunControlTest, StopDuringTimedRunLeavesNoHighlightAndNoCheck) {
  view.Program = "l: add a, 1\njp l";
  control.SetSpeed(4);
  control.Start();
  control.TimerTick();
  ASSERT_GT(control.HighlightedLine(), 0);
  control.Stop();
  EXPECT_EQ(control.ProgramState(), psStopped);
  EXPECT_EQ(view.Msg, "Остановлено");
  EXPECT_EQ(control.HighlightedLine(), 0);
  EXPECT_EQ(view.Checks, 0);
  EXPECT_FALSE(view.Locked);
}

TEST_F(RunControlTest, SpeedChangesHandTheRunOverWithoutLosingALine) {
  view.Program = "l: add a, 1\nadd b, 1\ncmp a, 100\njnz l";
  control.SetSpeed(4);
  control.Start();
  control.TimerTick();
  // To the maximum: the fast loop takes over from the next line.
  control.SpeedBarChange(9);
  EXPECT_EQ(control.ProgramState(), psFinished);
  EXPECT_EQ(machine.Registers[RegisterAIndex], 100);
  EXPECT_EQ(machine.Registers[RegisterBIndex], 100);
  EXPECT_EQ(view.Checks, 1);

  // Below the maximum during a fast run: the timer goes on with the next line.
  view.Program = "l: add a, 1\nadd b, 1\njp l";
  view.OnEvents = [&] {
    if (view.Events == 3) {
      control.SpeedBarChange(2);
    }
  };
  control.Start();
  EXPECT_EQ(control.ProgramState(), psRunning);
  EXPECT_TRUE(view.Timer);
  EXPECT_EQ(view.Interval, 751);
  for (int tick = 0; tick < 5; ++tick) {
    control.TimerTick();
    const int64_t a = machine.Registers[RegisterAIndex], b = machine.Registers[RegisterBIndex];
    EXPECT_EQ(interp.LNum == 1 ? a == (b + 1) % 256 : a == b, true) << "tick " << tick;
  }
}

TEST_F(RunControlTest, StopOrCloseDuringAFastRun) {
  view.Program = "l: add a, 1\njp l";
  view.OnEvents = [&] {
    if (view.Events == 2) control.Stop();
  };
  control.Start();
  // Stop changes the state between lines: the loop ends as a finished run with its check.
  EXPECT_EQ(control.ProgramState(), psFinished);
  EXPECT_EQ(view.Checks, 1);

  view.OnEvents = [&] {
    if (view.Events == 4) control.RequestStop();
  };
  control.Start();
  EXPECT_EQ(control.ProgramState(), psStopped);
  EXPECT_EQ(view.Msg, "Остановлено");
  EXPECT_EQ(view.Checks, 1);
}

// Held F5 with key repeat: Start commands keep arriving between the lines of a fast run.
// Each must unwind the running loop first, so the stack stays flat and the last one runs to the
// end from the top level.
TEST_F(RunControlTest, StartDuringAFastRunRestartsFromTheTopLevel) {
  // Long enough (about a million lines) for the loop to let events in before it ends.
  view.Program = "mov c, 0\np: mov b, 0\no: mov a, 0\nl: add a, 1\njnz l\nadd b, 1\njnz o\n"
                 "add c, 1\ncmp c, 8\njnz p";
  int presses = 0, depth = 0, maxDepth = 0;
  view.OnEvents = [&] {
    if (presses >= 200) return;
    ++presses;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    control.Start();
    --depth;
  };
  control.Start();
  EXPECT_EQ(presses, 200);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(control.ProgramState(), psFinished);
  EXPECT_EQ(machine.Registers[RegisterCIndex], 8); // the last run went round to the end
  EXPECT_EQ(view.Checks, 1);                       // abandoned runs are not judged
  EXPECT_FALSE(view.Locked);
}

// A delay lets commands in between its slices: Start given then restarts the program once the
// delaying line has returned, never inside it; a timer tick meanwhile is not a second line.
TEST_F(RunControlTest, CommandsDuringADelayWaitForTheLineToReturn) {
  view.Program = "mov b, 1\nmov a, 86h\nmov c, 10\nint 21\nmov b, 2";
  control.SetSpeed(4);
  int waits = 0;
  view.OnWait = [&] {
    if (++waits == 1) {
      control.TimerTick();
      EXPECT_EQ(machine.Registers[RegisterBIndex], 1); // no line ran meanwhile
      control.Start();
    }
  };
  control.Start();
  for (int tick = 0; tick < 4; ++tick) control.TimerTick();
  EXPECT_EQ(waits, 1); // the restart cut the delay short
  EXPECT_EQ(control.ProgramState(), psRunning);
  EXPECT_EQ(interp.LNum, 0); // started anew: line 1 is next
  EXPECT_EQ(machine.Registers[RegisterBIndex], 0);
}

TEST_F(RunControlTest, StepDuringAFastRunStepsFromTheTopLevel) {
  view.Program = "mov a, 7\nl: add b, 1\njp l";
  view.OnEvents = [&] {
    if (view.Events == 2) control.Step();
  };
  control.Start();
  EXPECT_EQ(control.ProgramState(), psStep);
  EXPECT_EQ(machine.Registers[RegisterAIndex], 7);
  EXPECT_EQ(machine.Registers[RegisterBIndex], 0); // started anew, one line executed
  EXPECT_EQ(interp.LNum, 1);
  EXPECT_FALSE(view.Locked); // a step run locks nothing
  EXPECT_EQ(view.Checks, 0);
}

TEST_F(RunControlTest, SteppingFromAnEditRestartsAndTheEndIsJudged) {
  view.Program = "mov a, 1\nmov b, 2";
  control.Step();
  EXPECT_EQ(control.ProgramState(), psStep);
  EXPECT_EQ(control.HighlightedLine(), 2);
  control.ForgetCurrentLine(); // an edit
  control.Step();
  EXPECT_EQ(interp.LNum, 1);
  control.Step();
  EXPECT_EQ(control.ProgramState(), psFinished);
  EXPECT_EQ(view.Checks, 1);
  EXPECT_EQ(control.HighlightedLine(), 0);
}

TEST_F(RunControlTest, StepBackUndoesTheStepsUntilTheFirstAndSaysSo) {
  view.Program = "mov a, 1\nmov [0], a\nmov a, 2";
  control.StepBack(); // no run yet
  EXPECT_EQ(view.Msg, StepBackNotSteppingText);
  control.Step();
  control.Step();
  ASSERT_EQ(control.HighlightedLine(), 3);
  control.StepBack();
  EXPECT_EQ(view.Msg, "Шаг назад: отменена строка 2");
  EXPECT_EQ(control.ProgramState(), psStep);
  EXPECT_EQ(control.HighlightedLine(), 2);
  EXPECT_EQ(machine.TheMemory[0], 0);
  EXPECT_EQ(machine.Registers[RegisterAIndex], 1);
  control.StepBack();
  EXPECT_EQ(machine.Registers[RegisterAIndex], 0);
  EXPECT_EQ(control.HighlightedLine(), 1);
  control.StepBack(); // past the first line
  EXPECT_EQ(view.Msg, StepBackNothingText);
  EXPECT_EQ(control.HighlightedLine(), 1);
  control.Step(); // on from the restored line, not a new run
  EXPECT_EQ(machine.Registers[RegisterAIndex], 1);
  EXPECT_EQ(control.HighlightedLine(), 2);
}

TEST_F(RunControlTest, OnlyStepsAndSlowTimedRunsAreRecorded) {
  view.Program = "l: add a, 1\njnz l";
  control.SetSpeed(0);
  control.Start();
  for (int i = 0; i < 3; ++i) control.TimerTick();
  EXPECT_EQ(control.StepRecord().Lines(), 3u);
  control.SpeedBarChange(8); // a 1 ms timer
  control.TimerTick();
  EXPECT_EQ(control.StepRecord().Lines(), 0u);
  control.Step(); // a step run starts anew
  control.Step();
  EXPECT_EQ(control.StepRecord().Lines(), 2u);
  control.Stop();
  control.StepBack(); // a stopped run is not stepped back
  EXPECT_EQ(view.Msg, StepBackNotSteppingText);
  EXPECT_EQ(interp.LNum, 0); // both lines of the step run stand
  control.SetSpeed(9);
  control.Start(); // fast, to the end
  EXPECT_EQ(control.ProgramState(), psFinished);
  EXPECT_EQ(control.StepRecord().Lines(), 0u);
}

TEST_F(RunControlTest, ResetLeavesNothingOfTheRunAndAnEditOnlyTheOutcome) {
  view.Program = "mov a, 1\nmov b, 2\nfoo";
  control.Step();
  control.Step();
  control.Reset();
  EXPECT_EQ(control.ProgramState(), psNone);
  EXPECT_EQ(interp.LNum, -1);
  EXPECT_EQ(control.HighlightedLine(), 0);
  EXPECT_EQ(control.StepRecord().Lines(), 0u);
  control.StepBack();
  EXPECT_EQ(view.Msg, StepBackNotSteppingText);
  control.Step(); // from the top again
  EXPECT_EQ(control.HighlightedLine(), 2);

  // An edit forgets the current line but not how the run ended.
  control.SetSpeed(9);
  control.Start();
  ASSERT_EQ(control.ProgramState(), psError);
  control.ForgetCurrentLine();
  EXPECT_EQ(control.ProgramState(), psError);
  EXPECT_EQ(interp.LNum, -1);
}

TEST_F(RunControlTest, PixelWritersAreKnownOnlyWhenNoRunGoesOn) {
  view.Program = "l: add a, 1\njp l";
  EXPECT_FALSE(control.PixelWritersKnown()); // nothing has run
  control.SetSpeed(4);
  control.Start();
  EXPECT_FALSE(control.PixelWritersKnown()); // a timed run
  control.Stop();
  EXPECT_TRUE(control.PixelWritersKnown());
  control.Step();
  EXPECT_TRUE(control.PixelWritersKnown());
  control.Reset();
  EXPECT_FALSE(control.PixelWritersKnown());
}

TEST_F(RunControlTest, FullSpeedIsTheSpeedBarsLastPosition) {
  control.SetSpeed(SpeedBarMax);
  EXPECT_TRUE(control.FullSpeed());
  control.SpeedBarChange(SpeedBarMax - 1);
  EXPECT_FALSE(control.FullSpeed());
}

TEST_F(RunControlTest, StepBackSaysWhenTheEarlierLinesRanUnrecorded) {
  view.Program = "mov a, 1\nmov a, 2\nmov a, 3\nmov a, 4";
  struct TCase {
    const char* How;
    int Speed;
    const char* Text;
  };
  const TCase cases[] = {
      {"from the first step", -1, StepBackNothingText},
      {"after a fast run", 9, StepBackFastText},
      {"after a 1 ms timed run", 8, StepBackFastText},
      {"after a slow timed run", 0, StepBackNothingText},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.How);
    control.Reset();
    if (c.Speed >= 0) {
      // Two lines run, then the run stops in the step state.
      control.SetSpeed(c.Speed);
      control.RunToLine(2);
      for (int i = 0; i < 5 && control.ProgramState() == psRunning; ++i) control.TimerTick();
      ASSERT_EQ(control.ProgramState(), psStep);
    }
    control.Step();
    for (int i = 0; i < 5; ++i) control.StepBack(); // back to the first recorded line and on
    EXPECT_EQ(view.Msg, c.Text);
  }
}

TEST_F(RunControlTest, TheFailedLineStaysUntilTheNextEditOrRun) {
  view.Program = "mov a, 1\nfoo\nmov a, 2";
  EXPECT_EQ(control.FailedLine(), -1);
  control.Start();
  EXPECT_EQ(control.FailedLine(), 1);
  control.ForgetCurrentLine(); // an edit
  EXPECT_EQ(control.FailedLine(), -1);
  control.Step();
  control.Step();
  EXPECT_EQ(control.FailedLine(), 1); // a step run fails there too
  view.Program = "mov a, 1";
  control.Start(); // a new run
  EXPECT_EQ(control.FailedLine(), -1);
  EXPECT_EQ(control.ProgramState(), psFinished);
}

} // namespace
} // namespace tarvel::testing
