// Program text, labels and jump targets.
#include "InterpreterFixture.h"

namespace tarvel::testing {
namespace {

TEST_F(InterpreterTest, LabelsAndProgramLines) {
  // Only "loop1", "мой_цикл2" and "mov" become labels. A label and its colon are cut from the
  // stored line, which keeps the rest, including the following space.
  ASSERT_EQ(
      interp.InitProgram(Lines("loop1:\n  start : NOP\nмой_цикл2: MOV A, 1\nabc\n5x: NOP\nmov:")),
      "Ok");
  ASSERT_EQ(interp.ProgLabels.size(), 3u);
  EXPECT_EQ(interp.ProgLabels[0].Name, "loop1");
  EXPECT_EQ(interp.ProgLabels[0].LineNum, 1);
  EXPECT_EQ(interp.ProgLabels[1].Name, "мой_цикл2");
  EXPECT_EQ(interp.ProgLabels[2].Name, "mov");
  EXPECT_EQ(interp.TheProgram.Lines(),
            (std::vector<std::string>{"", "start : NOP", " MOV A, 1", "abc", "5x: NOP", ""}));
  // Lookup ignores case and returns the 1-based line; a name with a leading space is not found
  // (-1).
  EXPECT_EQ(interp.LabelLineNum("МОЙ_ЦИКЛ2"), 3);
  EXPECT_EQ(interp.LabelLineNum(" loop1"), -1);
}

TEST_F(InterpreterTest, DuplicateLabelStopsThePreparation) {
  EXPECT_EQ(interp.InitProgram(Lines("NOP\nNOP\nLoop:\nNOP\nNOP\nNOP\nLOOP: NOP")),
            "Повторное объявление метки LOOP в строке 7");
  EXPECT_EQ(interp.TheProgram.size(), 6u);
}

TEST_F(InterpreterTest, InitProgramClearsTheMachine) {
  machine.TheMemory[5] = 9;
  machine.Registers[0] = 3;
  machine.Flags = {true, true};
  machine.Port03DA = 8;
  machine.PressedKey = 40;
  stats.IncProperty(CatCommand, "MOV");
  ASSERT_EQ(interp.InitProgram(Lines("NOP")), "Ok");
  EXPECT_EQ(machine.TheMemory[5], 0);
  EXPECT_EQ(machine.Registers[0], 0);
  // After init, Registers[4] holds 1000 rather than zero.
  EXPECT_EQ(machine.Registers[4], 1000);
  EXPECT_FALSE(machine.Flags[0] || machine.Flags[1]);
  EXPECT_EQ(machine.Port03DA, 0);
  EXPECT_EQ(machine.PressedKey, 0);
  EXPECT_TRUE(stats.Data().empty());
  // No line has run yet: LNum is 0 and the next line is 1.
  EXPECT_EQ(interp.LNum, 0);
  EXPECT_EQ(interp.NextLNum, 1);
}

TEST_F(InterpreterTest, JumpTargetsCountLabelsNotNumbers) {
  ASSERT_EQ(interp.InitProgram(Lines("Цель: NOP")), "Ok");
  int64_t v = 0;
  EXPECT_EQ(interp.ParseLineNumber("цель", v), "Ok");
  EXPECT_EQ(v, 1);
  // A label target is counted under its upper-case name; the numeric target "1" adds no number
  // count.
  EXPECT_EQ(stats.PropertyValue(CatLabel, "ЦЕЛЬ"), 1);
  EXPECT_EQ(interp.ParseLineNumber("1", v), "Ok");
  EXPECT_EQ(stats.CatPropertiesCount(CatNumber), 0);
  EXPECT_EQ(interp.ParseLineNumber(" цель", v), "Неверный символ   в параметре  цель");
}

TEST_F(InterpreterTest, EditingTheTextDuringARunChangesNothing) {
  std::vector<std::string> lines = Lines("MOV A, 1\nADD A, 1");
  ASSERT_EQ(interp.InitProgram(lines), "Ok");
  // InitProgram keeps its own lines, so changing the caller's vector does not change the run: A
  // ends at 2, not 101.
  lines[1] = "ADD A, 100";
  ExecuteLine(0);
  ExecuteLine(1);
  EXPECT_EQ(machine.Registers[0], 2);
}

} // namespace
} // namespace tarvel::testing
