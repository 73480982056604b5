// Breakpoints and running to a line: the run loop stops before a marked line, a resumed run goes
// over the line it stands on, and run control turns the stop into the step state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "InterpreterFixture.h"
#include "interpreter/RunControl.h"

namespace tarvel::testing {
namespace {

// A loop of three rounds: line 2 (index 1) adds to B each round.
const char* const Loop = "mov c, 3\nl: add b, 1\nsub c, 1\njnz l\nmov a, 9";

TEST_F(InterpreterTest, RunLinesStopsBeforeABreakpointEveryRound) {
  for (bool decoding : {true, false}) {
    SCOPED_TRACE(decoding);
    interp.SetLineDecoding(decoding);
    interp.SetBreakpoints({1});
    ASSERT_EQ(interp.InitProgram(Lines(Loop)), "Ok");
    for (int round = 0; round < 3; ++round) {
      TRunResult r = interp.RunLines(1000);
      ASSERT_EQ(r.End, rlBreakpoint);
      EXPECT_EQ(interp.LNum, 1);
      EXPECT_EQ(Reg(RegisterBIndex), round); // the line is not executed yet
      EXPECT_EQ(r.Executed, round == 0 ? 1u : 3u);
    }
    EXPECT_EQ(interp.RunLines(1000).End, rlEndOfText);
    EXPECT_EQ(Reg(RegisterBIndex), 3);
    EXPECT_EQ(Reg(RegisterAIndex), 9);
  }
}

TEST_F(InterpreterTest, BreakpointPlacesAndChanges) {
  struct TCase {
    const char* Program;
    int32_t Break;
    TRunEnd End;
    int32_t StopLine;
  };
  const TCase cases[] = {
      {"mov a, 1\n\n; note\nlbl:\nmov b, 2", 1, rlBreakpoint, 4}, // empty: next executable line
      {"mov a, 1\nnop\nmov b, 2", 1, rlBreakpoint, 1},            // NOP is executed: stops there
      {"mov a, 1\n; the end\n", 1, rlEndOfText, -1},              // nothing executable after it
      {"mov a, 1\nmov b, 2", 0, rlBreakpoint, 0},                 // the first line: no line runs
      {"mov a, 1\nmov b, 2", 7, rlEndOfText, -1},                 // beyond the text
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program);
    interp.SetBreakpoints({c.Break});
    ASSERT_EQ(interp.InitProgram(Lines(c.Program)), "Ok");
    EXPECT_EQ(interp.BreakStopLine(c.Break), c.StopLine);
    EXPECT_EQ(interp.RunLines(1000).End, c.End);
    if (c.End == rlBreakpoint) {
      EXPECT_EQ(interp.LNum, c.StopLine);
    }
  }
  // Set while a program is prepared, and taken away again.
  interp.SetBreakpoints({});
  ASSERT_EQ(interp.InitProgram(Lines(Loop)), "Ok");
  interp.SetBreakpoints({4});
  EXPECT_EQ(interp.RunLines(1000).End, rlBreakpoint);
  EXPECT_EQ(Reg(RegisterBIndex), 3);
  interp.SetBreakpoints({});
  ASSERT_EQ(interp.InitProgram(Lines(Loop)), "Ok");
  EXPECT_EQ(interp.RunLines(1000).End, rlEndOfText);
}

// A window with breakpoints, as run control sees it.
class TBreakView : public IRunView {
public:
  std::string EditorText() override { return Program; }
  void ShowMsg(const std::string& text) override { Msg = text; }
  void ShowError(const std::string& text) override { Msg = text; }
  void LockForContinuousRun() override { Locked = true; }
  void RestoreActionsOnProgramStop() override { Locked = false; }
  void RepaintAll() override {}
  void RepaintEditor() override {}
  void ScrollToCurrentLine() override {}
  void StartTimer(int) override { Timer = true; }
  void StopTimer() override { Timer = false; }
  void SetTimerInterval(int) override {}
  void CheckTaskComplete() override { ++Checks; }
  std::vector<int32_t> Breakpoints() override { return Breaks; }

  std::string Program = Loop;
  std::vector<int32_t> Breaks;
  std::string Msg;
  bool Locked = false, Timer = false;
  int Checks = 0;
};

class BreakpointTest : public InterpreterTest {
protected:
  BreakpointTest() : control(interp, view) {}
  // Timer ticks until the run leaves the timed state (at most Limit).
  void Tick(int limit = 100) {
    for (int i = 0; i < limit && control.ProgramState() == psRunning; ++i) control.TimerTick();
  }
  TBreakView view;
  TRunControl control;
};

TEST_F(BreakpointTest, FastAndTimedRunsStopEveryRoundAndStartGoesOn) {
  for (int speed : {9, 4}) {
    SCOPED_TRACE(speed);
    control.SetSpeed(speed);
    view.Breaks = {1};
    control.Start();
    for (int round = 0; round < 3; ++round) {
      Tick();
      ASSERT_EQ(control.ProgramState(), psStep);
      EXPECT_EQ(view.Msg, "Точка останова в строке 2");
      EXPECT_EQ(control.HighlightedLine(), 2);
      EXPECT_EQ(Reg(RegisterBIndex), round);
      EXPECT_FALSE(view.Locked);
      EXPECT_FALSE(view.Timer);
      control.Start(); // goes on, no restart; a fast run is at its next stop already
      EXPECT_EQ(view.Locked, speed != 9);
    }
    Tick();
    EXPECT_EQ(control.ProgramState(), psFinished);
    EXPECT_EQ(Reg(RegisterBIndex), 3);
    EXPECT_EQ(view.Checks, speed == 9 ? 1 : 2);
  }
}

// Register D is not used by the loop: a restart clears it, going on keeps it.
TEST_F(BreakpointTest, StepsFromABreakpointThenStartGoesOnWithNewBreakpoints) {
  view.Breaks = {1};
  control.Start();
  ASSERT_EQ(control.ProgramState(), psStep);
  control.Step(); // executes the breakpoint line itself
  EXPECT_EQ(Reg(RegisterBIndex), 1);
  EXPECT_EQ(interp.LNum, 2);
  view.Breaks = {2}; // set in the step state, on the line the run stands on
  machine.Registers[RegisterDIndex] = 77;
  control.Start(); // goes on over it, stops a round later
  ASSERT_EQ(control.ProgramState(), psStep);
  EXPECT_EQ(interp.LNum, 2);
  EXPECT_EQ(Reg(RegisterBIndex), 2);
  EXPECT_EQ(Reg(RegisterDIndex), 77);
  EXPECT_EQ(view.Msg, "Точка останова в строке 3");
  view.Breaks = {};
  control.Step();
  control.Start(); // steps after a breakpoint still go on
  EXPECT_EQ(control.ProgramState(), psFinished);
  EXPECT_EQ(Reg(RegisterBIndex), 3);
  EXPECT_EQ(Reg(RegisterDIndex), 77);
  // A step run that met no breakpoint starts anew on Start, as without breakpoints.
  control.Step();
  control.Step();
  machine.Registers[RegisterDIndex] = 77;
  control.Start();
  EXPECT_EQ(control.ProgramState(), psFinished);
  EXPECT_EQ(Reg(RegisterDIndex), 0);
  // So does a step run after an edit.
  view.Breaks = {1};
  control.Start();
  machine.Registers[RegisterDIndex] = 77;
  interp.LNum = -1;
  control.Start();
  EXPECT_EQ(Reg(RegisterDIndex), 0);
  EXPECT_EQ(interp.LNum, 1);
}

TEST_F(BreakpointTest, RunsToTheLineFromTheTopOrFromTheStepState) {
  for (int speed : {9, 4}) {
    SCOPED_TRACE(speed);
    control.SetSpeed(speed);
    control.RunToLine(3);
    Tick();
    ASSERT_EQ(control.ProgramState(), psStep);
    EXPECT_EQ(interp.LNum, 3);
    EXPECT_EQ(Reg(RegisterBIndex), 1);
    EXPECT_EQ(view.Msg, "Выполняется пошагово...");
    control.RunToLine(3); // from the step state: one more round
    Tick();
    EXPECT_EQ(interp.LNum, 3);
    EXPECT_EQ(Reg(RegisterBIndex), 2);
    control.Start(); // the line of the cursor stops no more
    Tick();
    EXPECT_EQ(control.ProgramState(), psFinished);
  }
  // A breakpoint on the way stops first; the cursor's line is forgotten then.
  view.Breaks = {2};
  control.RunToLine(4);
  Tick();
  EXPECT_EQ(interp.LNum, 2);
  EXPECT_EQ(view.Msg, "Точка останова в строке 3");
  view.Breaks = {};
  control.Start();
  Tick();
  EXPECT_EQ(control.ProgramState(), psFinished);
  // A line never reached: the run ends as usual.
  control.RunToLine(40);
  Tick();
  EXPECT_EQ(control.ProgramState(), psFinished);
  EXPECT_EQ(Reg(RegisterAIndex), 9);
}

TEST_F(BreakpointTest, RunToLineDuringAFastRunStopsIt) {
  int events = 0;
  struct TView : TBreakView {
    std::function<void()> OnEvents;
    void LetEventsIn() override { OnEvents(); }
  } v;
  v.Program = "l: add a, 1\nadd b, 1\njp l";
  TRunControl rc(interp, v);
  v.OnEvents = [&] {
    if (++events == 2) rc.RunToLine(1);
  };
  rc.Start();
  EXPECT_EQ(rc.ProgramState(), psStep);
  EXPECT_EQ(interp.LNum, 1);
  EXPECT_EQ(Reg(RegisterAIndex), (Reg(RegisterBIndex) + 1) % 256); // A is one round ahead
}

} // namespace
} // namespace tarvel::testing
