// Stepping back: undoing recorded lines restores the exact earlier machine, the record keeps
// its bounds, and every video byte knows the line that last wrote it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "InterpreterFixture.h"
#include "interpreter/StepBack.h"

namespace tarvel::testing {
namespace {

// Everything a line may change and stepping back must give back.
struct TSnapshot {
  std::vector<int64_t> Registers;
  std::array<bool, 2> Flags{};
  TMemory Memory;
  std::vector<int32_t> Writers;
  int32_t CursorX = 0, CursorY = 0;
  uint16_t Port = 0;
  int32_t LNum = 0, NextLNum = 0;
  std::vector<std::tuple<int32_t, std::string, int64_t, std::string>> Statistics;
  std::vector<std::tuple<int32_t, int32_t, int32_t>> Subroutines;
  bool operator==(const TSnapshot&) const = default;
};

class StepBackTest : public InterpreterTest {
protected:
  TSnapshot Snap() const {
    TSnapshot s{machine.Registers,
                machine.Flags,
                machine.TheMemory,
                machine.VideoWriters,
                machine.CursorX,
                machine.CursorY,
                machine.Port03DA,
                interp.LNum,
                interp.NextLNum,
                {},
                {}};
    for (const TProperty& p : stats.Data())
      s.Statistics.emplace_back(p.Category, p.Name, p.Value, p.Comments);
    for (const TSubroutine& r : stats.Subroutines)
      s.Subroutines.emplace_back(r.StartLine, r.StatisticsItemIndex, r.LinesCount);
    return s;
  }
  // Executes one recorded line; false once the program has ended.
  bool StepRecorded(TStepRecord& record) {
    if (interp.LNum < 0 || interp.LNum >= interp.LineCount()) return false;
    record.Begin(interp);
    TRunResult r = interp.RunLines(1, &host);
    record.End(interp, r.Executed > 0);
    return r.End == rlBudget;
  }
};

TEST_F(StepBackTest, UndoingEachLineRestoresTheMachineBeforeIt) {
  const char* programs[] = {
      // MOV into memory, a byte and a word, into video memory and above it
      "mov a, 5\nmov [3], a\nmov d, 500\nmov [d+0], d\nmov [d+1], 0FFH\nmov [3], 0",
      // the stack: PUSH, CALL, RET and POP, with the subroutine statistics
      "mov a, 3\npush a\ncall sub\npop b\nhlt\nsub: add a, 1\nret",
      // character output: cursor, glyph rows, clearing the screen
      "mov a, 2\nmov d, 0102H\nint 16\nmov a, 10\nmov b, 65\nint 16\nmov a, 0\nint 16",
      // jumps, flags and counting labels and numbers first met
      "mov c, 2\nl: add a, 200\nloop l\njc far\nmov b, 1\nfar: cmp a, 144\njz l2\nl2: nop",
  };
  for (bool decoding : {true, false}) {
    for (const char* program : programs) {
      SCOPED_TRACE(std::string(program) + (decoding ? " decoded" : " text"));
      interp.SetLineDecoding(decoding);
      ASSERT_TRUE(IsOk(interp.InitProgram(Lines(program))));
      TStepRecord record;
      std::vector<TSnapshot> before{Snap()};
      while (StepRecorded(record)) before.push_back(Snap());
      before.push_back(Snap());
      const TSnapshot end = before.back();
      before.pop_back();
      ASSERT_EQ(record.Lines(), before.size());
      while (!before.empty()) {
        ASSERT_TRUE(record.Undo(interp));
        EXPECT_EQ(Snap(), before.back()) << "after undoing line " << interp.LNum + 1;
        before.pop_back();
      }
      EXPECT_FALSE(record.Undo(interp)); // past the first line: nothing changes
      EXPECT_EQ(record.Bytes(), 0u);
      // Running again from the restored start ends exactly as the first time did.
      while (StepRecorded(record)) {}
      EXPECT_EQ(Snap(), end);
    }
  }
}

TEST_F(StepBackTest, TheRecordDropsItsOldestLinesAtTheBounds) {
  // By lines: three of six kept.
  ASSERT_TRUE(
      IsOk(interp.InitProgram(Lines("mov a, 1\nmov a, 2\nmov a, 3\nmov a, 4\nmov a, 5\nhlt"))));
  TStepRecord byLines(3, StepBackMaxBytes);
  while (StepRecorded(byLines)) {}
  EXPECT_EQ(byLines.Lines(), 3u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(byLines.Undo(interp));
  EXPECT_FALSE(byLines.Undo(interp));
  EXPECT_EQ(machine.Registers[RegisterAIndex], 3); // back before the fourth line
  EXPECT_EQ(interp.LNum, 3);

  // By bytes: a cleared screen journals every video byte; only the last clear fits.
  ASSERT_TRUE(IsOk(interp.InitProgram(Lines("int 16\nint 16\nint 16"))));
  const size_t oneClear = machine.VisibleVideoBytes() * sizeof(TByteChange);
  TStepRecord byBytes(StepBackMaxLines, oneClear * 3 / 2);
  while (StepRecorded(byBytes)) {}
  EXPECT_EQ(byBytes.Lines(), 1u);
  EXPECT_LE(byBytes.Bytes(), oneClear * 3 / 2);
  EXPECT_TRUE(byBytes.Undo(interp));
  EXPECT_FALSE(byBytes.Undo(interp));
}

TEST_F(StepBackTest, EachVideoByteKnowsTheLineThatLastWroteIt) {
  // Line 2 draws byte 0, line 5 writes the word at 10 and 11, line 10 puts a glyph at column 2
  // of text row 1 (bytes 82, 92 ... 152), line 11 overwrites byte 92; 720 is beyond video.
  // Writers are line indexes, one less than the line numbers.
  const char* program = "mov a, 0FFH\n"
                        "mov [0], a\n"
                        "mov [1], a\n"
                        "mov d, 1\n"
                        "mov [10], d\n"
                        "mov a, 2\n"
                        "mov d, 0102H\n"
                        "int 16\n"
                        "mov a, 10\n"
                        "int 16\n"
                        "mov [92], 0\n"
                        "mov [720], 1\n"
                        "mov [1], 0";
  for (bool decoding : {true, false}) {
    SCOPED_TRACE(decoding ? "decoded" : "text");
    interp.SetLineDecoding(decoding);
    ASSERT_TRUE(IsOk(Run(program).Message));
    const std::pair<size_t, int32_t> cases[] = {
        {0, 1},   {1, 12},       {10, 4},         {11, 4},         {82, 9},         {92, 10},
        {152, 9}, {2, NoWriter}, {162, NoWriter}, {719, NoWriter}, {720, NoWriter},
    };
    for (auto [address, line] : cases)
      EXPECT_EQ(machine.VideoByteWriter(address), line) << "byte " << address;
  }
  // A new run forgets the writers of the last one.
  ASSERT_TRUE(IsOk(interp.InitProgram(Lines("nop"))));
  EXPECT_EQ(machine.VideoByteWriter(0), NoWriter);
}

} // namespace
} // namespace tarvel::testing
