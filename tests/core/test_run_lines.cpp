// Running lines: the results of a run, with and without a host, and delays that a stop request
// cuts short.
#include "InterpreterFixture.h"

namespace tarvel::testing {
namespace {

TEST_F(InterpreterTest, RunsWithoutAHost) {
  ASSERT_EQ(interp.InitProgram(Lines("MOV A, 86H\nMOV C, 100\nINT 21\nMOV B, 1\nHLT\nMOV B, 2")),
            "Ok");
  TRunResult r = interp.RunLines(1000);
  EXPECT_EQ(r.End, rlHalt);
  EXPECT_EQ(r.Executed, 5u);
  EXPECT_EQ(interp.LNum, 4); // on the HLT line
  EXPECT_EQ(Reg(RegisterBIndex), 1);

  ASSERT_EQ(interp.InitProgram(Lines("l: ADD A, 1\nJP l")), "Ok");
  r = interp.RunLines(7);
  EXPECT_EQ(r.End, rlBudget);
  EXPECT_EQ(interp.LNum, 1); // the next line to execute
  EXPECT_EQ(Reg(RegisterAIndex), 4);
  r = interp.RunLines(1);
  EXPECT_EQ(interp.LNum, 0);

  ASSERT_EQ(interp.InitProgram(Lines("MOV A, 1\nMOV B, 300")), "Ok");
  r = interp.RunLines(1000);
  EXPECT_EQ(r.End, rlError);
  EXPECT_EQ(r.Message, "Переполнение регистра B");
  EXPECT_EQ(interp.LNum, 1);

  ASSERT_EQ(interp.InitProgram(Lines("NOP")), "Ok");
  EXPECT_EQ(interp.RunLines(1000).End, rlEndOfText);
}

// A host that asks to stop after a number of waits.
class TStoppingHost : public TTestHost {
public:
  bool Wait(int32_t ms) override {
    TTestHost::Wait(ms);
    Longest = std::max(Longest, ms);
    if (Waits >= StopAfter) Stop = true;
    return true;
  }
  int64_t StopAfter = 0;
  int32_t Longest = 0;
};

TEST_F(InterpreterTest, DelaysAreWaitedInShortSlicesThatAStopEnds) {
  TStoppingHost h;
  h.StopAfter = 1000;
  ASSERT_EQ(interp.InitProgram(Lines("MOV A, 86H\nMOV C, 123\nINT 21\nMOV B, 1")), "Ok");
  EXPECT_EQ(interp.RunLines(1000, &h).End, rlEndOfText);
  EXPECT_EQ(h.DelayedMs, 1230);
  EXPECT_EQ(h.Longest, kDelaySliceMs);

  // 2147483647 hundredths with a 32-bit counter: 23 days, computed without overflow.
  ASSERT_EQ(machine.AddRegister("C", 32, ""), "Ok");
  TStoppingHost stopping;
  stopping.StopAfter = 3;
  ASSERT_EQ(interp.InitProgram(Lines("MOV A, 86H\nMOV C, 2147483647\nINT 21\nMOV B, 1")), "Ok");
  TRunResult r = interp.RunLines(1000, &stopping);
  EXPECT_EQ(r.End, rlStopRequested);
  EXPECT_EQ(stopping.Waits, 3);
  EXPECT_EQ(stopping.DelayedMs, 3 * kDelaySliceMs);
  EXPECT_EQ(interp.LNum, 3); // the delay's line is done; the next one did not run
  EXPECT_EQ(Reg(RegisterBIndex), 0);
  EXPECT_EQ(stats.PropertyValue(CatCommand, "INT 21"), 1);

  // A stop already requested: no wait at all.
  TStoppingHost stopped;
  stopped.Stop = true;
  ASSERT_EQ(interp.InitProgram(Lines("MOV A, 86H\nMOV C, 2147483647\nINT 21\nMOV B, 1")), "Ok");
  EXPECT_EQ(interp.RunLines(1000, &stopped).End, rlStopRequested);
  EXPECT_EQ(stopped.Waits, 0);

  // A host that does not wait is asked once, not for every slice of 23 days.
  class TNoWaitHost : public IHost {
  public:
    bool Wait(int32_t) override { return ++Asked, false; }
    int Asked = 0;
  } noWait;
  ASSERT_EQ(interp.InitProgram(Lines("MOV A, 86H\nMOV C, 2147483647\nINT 21\nMOV B, 1")), "Ok");
  EXPECT_EQ(interp.RunLines(1000, &noWait).End, rlEndOfText);
  EXPECT_EQ(noWait.Asked, 1);
  EXPECT_EQ(Reg(RegisterBIndex), 1);
}

// The key and the frame come from the host when the run starts and whenever it is let in.
TEST_F(InterpreterTest, HostGivesTheHeldKeyAndTheFrames) {
  class TFrameHost : public TTestHost {
  public:
    bool FrameShown() override { return std::exchange(Frame, false); }
    bool Frame = false;
  } h;
  h.Key = 39;
  h.Frame = true;
  ASSERT_EQ(interp.InitProgram(Lines("INT 22\nIN B, 3DAH\nIN C, 3DAH")), "Ok");
  EXPECT_EQ(interp.RunLines(1000, &h).End, rlEndOfText);
  EXPECT_EQ(Reg(RegisterAIndex), 39);
  EXPECT_EQ(Reg(RegisterBIndex), 8);
  EXPECT_EQ(Reg(RegisterCIndex), 0); // one frame, read once
}

} // namespace
} // namespace tarvel::testing
