// The states of a line's executor (interpreter/LineStates.cpp): the rules as a run walks them,
// with the counts exact at every step, and a long run in little stack.
#include <pthread.h>

#include "InterpreterFixture.h"

namespace tarvel::testing {
namespace {

using S = TInterpreter::TLineState;

class LineStates : public InterpreterTest {
protected:
  std::vector<S> States() {
    std::vector<S> out;
    for (int32_t i = 0; i <= interp.LineCount(); ++i) out.push_back(interp.StateOf(i));
    return out;
  }
  int64_t Command(const char* word) { return stats.PropertyValue(CatCommand, word); }
};

TEST_F(LineStates, ARunWalksTheRulesAndKeepsTheCountsExact) {
  // 0 MOV, 1 SUB (pairs with the jump), 2 JNZ, 3 NOT (pairs with nothing), 4 HLT
  ASSERT_EQ(interp.InitProgram(Lines("MOV C, 5\nl: SUB C, 1\nJNZ l\nNOT A\nHLT")), "Ok");
  // Rule 1: decoded, every line has yet to run; the line after the last ends the run.
  EXPECT_EQ(States(), (std::vector<S>{S::NotRunYet, S::NotRunYet, S::NotRunYet, S::NotRunYet,
                                      S::NotRunYet, S::End}));
  // Rule 2: a first run makes a line Running; SUB runs before its jump has, so it pairs only
  // when the jump first runs.
  EXPECT_EQ(interp.RunLines(2, &host).Executed, 2u);
  EXPECT_EQ(States()[1], S::Running);
  EXPECT_EQ(interp.RunLines(1, &host).Executed, 1u);
  EXPECT_EQ(States(), (std::vector<S>{S::Running, S::Paired, S::Running, S::NotRunYet,
                                      S::NotRunYet, S::End}));
  EXPECT_EQ(Command("SUB"), 1);
  EXPECT_EQ(Command("JNZ"), 1);
  // Three pairs; a budget ending inside a pair runs its first line alone (rule 4).
  EXPECT_EQ(interp.RunLines(7, &host).Executed, 7u);
  EXPECT_EQ(Command("SUB"), 5);
  EXPECT_EQ(Command("JNZ"), 4);
  EXPECT_EQ(interp.StateOf(1), S::Paired);
  // Rule 3: a breakpoint on the jump unpairs the line before, its pairs counted for both.
  interp.SetBreakpoints({2});
  EXPECT_EQ(States()[1], S::Running);
  EXPECT_EQ(States()[2], S::Breakpoint);
  const TRunResult atBreak = interp.RunLines(100, &host);
  EXPECT_EQ(atBreak.End, rlBreakpoint);
  EXPECT_EQ(atBreak.Executed, 0u);
  EXPECT_EQ(interp.RunLines(100, &host).End, rlHalt);
  EXPECT_EQ(Command("SUB"), 5);
  EXPECT_EQ(Command("JNZ"), 5);
  EXPECT_EQ(Command("NOT"), 1);
  EXPECT_EQ(States()[3], S::Running);
  // Statistics cleared: the lines that ran start again, so their counters come in run order.
  interp.SetBreakpoints({});
  stats.Clear();
  interp.LNum = 3;
  EXPECT_EQ(interp.RunLines(1, &host).Executed, 1u);
  EXPECT_EQ(States()[0], S::NotRunYet);
  EXPECT_EQ(States()[3], S::Running);
  ASSERT_EQ(stats.Data().size(), 1u);
  EXPECT_EQ(stats.Data()[0].Name, "NOT");
}

// Each line hands on to the next line's executor as its last act, which the compiler makes a
// jump: a long run without a host takes no stack per line. A call per line would overflow
// this thread's 256 KB long before the run ends.
TEST_F(LineStates, ALongRunWithoutAHostTakesNoStackPerLine) {
  ASSERT_EQ(interp.InitProgram(Lines("MOV D, 1000\nl: MOV A, 1\nNOT A\nPUSH A\nPOP B\n"
                                     "SUB C, 1\nJNZ l\nSUB D, 1\nJNZ l")),
            "Ok");
  struct TJob {
    TInterpreter* In;
    TRunResult Result;
  } job{&interp, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* j = static_cast<TJob*>(p);
                  j->Result = j->In->RunLines(100000000);
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.Result.End, rlEndOfText);
  EXPECT_EQ(job.Result.Executed, 1u + 1000u * (256 * 6 + 2));
}

} // namespace
} // namespace tarvel::testing
