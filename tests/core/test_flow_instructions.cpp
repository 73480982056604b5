// Stack, jumps, calls, loops and interrupts.
#include "InterpreterFixture.h"

namespace tarvel::testing {
namespace {

// Cases use index 4 as the stack pointer. It starts at 1000, and each push lowers it by two, so
// PUSH D leaves 998.
constexpr int A = RegisterAIndex, B = RegisterBIndex, C = RegisterCIndex, D = RegisterDIndex;
constexpr int SP = 4;

// Line is the 1-based number of the failing line. Regs lists register indices with their expected
// values after the run.
struct Case {
  const char* Program;
  const char* Message;
  int Line; // failing line, 0 when none
  std::vector<std::pair<int, int64_t>> Regs;
};

// Line numbers are 1-based, so JP 0 and JP 2 in a one-line program are refused. Labels match in
// any case, so "mov:" is a label and метка is reached as МЕТКА. LOOP with C at 3 runs its body
// three times, leaving A at 6.
const Case kCases[] = {
    {"MOV A, 7\nPUSH A\nPOP B", "Ok", 0, {{B, 7}, {SP, 1000}}},
    {"MOV D, 1234H\nPUSH D", "Ok", 0, {{SP, 998}}},
    {"POP A", "Выход за пределы памяти", 1, {{SP, 1000}}},
    {"RET", "Выход за пределы памяти", 1, {}},
    {"PUSH 5", "Неизвестный тип параметра", 1, {}},
    {"PUSH [5]", "Неизвестный тип параметра", 1, {}},
    {"RET 1", "У команды ret не должно быть параметров", 1, {}},
    {"JP 0", "Неверный номер строки 0", 1, {}},
    {"JP 2", "Неверный номер строки 2", 1, {}},
    {"JP  x", "Неверный символ   в параметре  x", 1, {}},
    {"JP nowhere", "Неверный символ n в параметре nowhere", 1, {}},
    {"JP 3\nMOV A, 1\nMOV B, 2", "Ok", 0, {{A, 0}, {B, 2}}},
    {"loop1:\nADD A, 1\nCMP A, 3\nJNZ loop1", "Ok", 0, {{A, 3}}},
    {"CMP A, 1\nJZ 4\nMOV B, 1\nNOP", "Ok", 0, {{B, 1}}},
    {"JC 3\nMOV B, 1\nNOP", "Ok", 0, {{B, 1}}},
    {"SUB A, 1\nJC 4\nMOV B, 1\nNOP", "Ok", 0, {{B, 0}}},
    {"JNC 3\nMOV B, 1\nNOP", "Ok", 0, {{B, 0}}},
    {"MOV C, 1\nLOOP 1", "Ok", 0, {{C, 0}}},
    {"MOV C, 3\nl: ADD A, 2\nLOOP l", "Ok", 0, {{A, 6}, {C, 0}}},
    {"INT 15", "Неизвестное прерывание 15", 1, {}},
    {"MOV A, 1\nINT 16", "Неизвестная функция 1 прерывания 16", 2, {}},
    {"MOV A, 2\nINT 21", "Неизвестная функция 2 прерывания 21", 2, {}},
    {"MOV A, 2\nMOV D, 0305H\nINT 10H", "Ok", 0, {}},
    {"HLT\nMOV A, 1", "Ok", 0, {{A, 0}}},
    {"MOV A, 1\nstart : NOP", "Неизвестная команда start", 2, {}},
    {"mov: MOV A, 4", "Ok", 0, {{A, 4}}},
    {"\n; only a comment\n   \n", "Ok", 0, {{A, 0}}},
    {"FOO A", "Неизвестная команда FOO", 1, {}},
    {"метка: MOV A, 1\nJP МЕТКА", "Ok", 0, {}}, // loops until the line budget
};

// Every case runs once on the decoded path and once on the text path, with the same expectations,
// so the two paths must agree. The third argument of Run bounds the run, which lets the endless
// label loop finish with Ok.
TEST_F(InterpreterTest, FlowInstructionTable) {
  for (bool decoding : {true, false}) {
    for (const auto& c : kCases) {
      interp.SetLineDecoding(decoding);
      TRun r = Run(
          c.Program, [] {}, 1000);
      SCOPED_TRACE(std::string(c.Program) + (decoding ? " (decoded)" : " (text)"));
      EXPECT_EQ(r.Message, c.Message);
      EXPECT_EQ(r.Line, c.Line);
      for (auto [reg, v] : c.Regs) EXPECT_EQ(Reg(reg), v) << "register " << reg;
    }
  }
}

TEST_F(InterpreterTest, StackOverflowAndTheStackPointerRole) {
  // With the stack pointer at 0, a push does not fit. With it at 1, the two bytes a CALL pushes do
  // not fit either.
  EXPECT_EQ(Run("PUSH A", [&] { machine.Registers[SP] = 0; }).Message, "Переполнение стека");
  EXPECT_EQ(Run("CALL 1", [&] { machine.Registers[SP] = 1; }).Message, "Переполнение стека");
  // Pushing the stack pointer itself stores the lowered value; popping into it adds the width.
  machine.StackPointerRegisterIndex = A;
  machine.AddRegister("A", 16, "");
  ASSERT_EQ(Run("PUSH A").Message, "Ok");
  EXPECT_EQ(Reg(A), 998);
  // The stored word is the already lowered value: 998 is 230 + 256 × 3, low byte first.
  EXPECT_EQ(machine.TheMemory[998] + 256 * machine.TheMemory[999], 998);
}

TEST_F(InterpreterTest, PushStoresLowByteFirst) {
  ASSERT_EQ(Run("MOV D, 1234H\nPUSH D").Message, "Ok");
  // 1234H is stored as 34H at 998 and 12H at 999.
  EXPECT_EQ(machine.TheMemory[998], 0x34);
  EXPECT_EQ(machine.TheMemory[999], 0x12);
}

TEST_F(InterpreterTest, CallAndReturnMeasureTheSubroutine) {
  // CALL on line 4 to line 10; the RET on line 13 returns to line 5.
  const char* program = "MOV A, 1\nNOP\nNOP\nCALL sub\nMOV B, 2\nHLT\nNOP\nNOP\nNOP\n"
                        "sub: ADD A, 1\nNOP\nNOP\nRET";
  interp.InitProgram(Lines(program));
  ASSERT_NE(ExecuteLine(3).End, rlError);
  EXPECT_EQ(interp.NextLNum, 9);
  // The return address is the zero-based index 4. Its low byte sits at 998 because the stack
  // pointer was 1000.
  EXPECT_EQ(machine.TheMemory[998], 4); // the index of line 5
  ASSERT_EQ(Run(program).Message, "Ok");
  EXPECT_EQ(Reg(B), 2);
  // The call is counted under the upper-cased label name. Its comment and the minimum length are
  // 3, the lines run between the label and RET, and the list of open calls is empty again after
  // RET.
  EXPECT_EQ(stats.PropertyValue(CatSubroutineCall, "SUB"), 1);
  EXPECT_EQ(
      stats.Data()[static_cast<size_t>(stats.PropertyIndex(CatSubroutineCall, "SUB"))].Comments,
      "3");
  EXPECT_EQ(stats.PropertyValue(CatLabel, "SUB"), 1);
  EXPECT_EQ(stats.MinSubroutineLength(), 3);
  EXPECT_TRUE(stats.Subroutines.empty());
}

TEST_F(InterpreterTest, LoopWrapsAndJumps) {
  interp.InitProgram(Lines("LOOP 1"));
  ASSERT_NE(ExecuteLine(0).End, rlError);
  EXPECT_EQ(Reg(C), 255);
  EXPECT_EQ(interp.NextLNum, 0);
  // With C at 1 the decrement reaches 0, so execution falls through to index 1.
  machine.Registers[C] = 1;
  ASSERT_NE(ExecuteLine(0).End, rlError);
  EXPECT_EQ(Reg(C), 0);
  EXPECT_EQ(interp.NextLNum, 1);
}

TEST_F(InterpreterTest, ConditionalJumpsCountEvenWhenNotTaken) {
  // A is 1, so neither JZ is taken, yet both are counted.
  ASSERT_EQ(Run("l: NOP\nMOV A, 1\nCMP A, 0\nJZ l\nJZ 1").Message, "Ok");
  EXPECT_EQ(stats.PropertyValue(CatCommand, "JZ"), 2);
  EXPECT_EQ(stats.PropertyValue(CatLabel, "L"), 1);
  EXPECT_EQ(stats.PropertyValue(CatNumber, "1"),
            1); // MOV's 1; the jump's line number is not counted
}

TEST_F(InterpreterTest, ScreenInterruptWritesGlyphsAndHistory) {
  // D = 0203H puts the cursor at X 3, Y 2. The glyph rows land at 163 + 10·r, that is (2·8)·10 +
  // 3, with ten bytes per pixel row. The cursor does not advance after printing.
  ASSERT_EQ(Run("MOV A, 2\nMOV D, 0203H\nINT 16\nMOV A, 10\nMOV B, 0C0H\nINT 16").Message, "Ok");
  EXPECT_EQ(machine.CursorX, 3);
  EXPECT_EQ(machine.CursorY, 2);
  for (int r = 0; r < 8; ++r)
    EXPECT_EQ(machine.TheMemory[static_cast<size_t>(163 + 10 * r)], machine.Font8x8[0xC0 * 8 + r]);
  EXPECT_EQ(machine.VideoHistory.Count(), 1u);
  EXPECT_EQ(stats.PropertyValue(CatCommand, "INT 16"), 2);
  EXPECT_EQ(stats.PropertyValue(CatNumber, "16"), 2);
  // Function 0 of interrupt 16 leaves address 5 at zero again after the MOV that set it.
  ASSERT_EQ(Run("MOV A, 0\nMOV [5], 1\nINT 16").Message, "Ok");
  EXPECT_EQ(machine.TheMemory[5], 0);
  EXPECT_EQ(machine.VideoHistory.Count(), 1u);
}

TEST_F(InterpreterTest, DelayAndKeyboard) {
  // Function 86H waits C × 10 milliseconds, so C at 50 gives 500.
  ASSERT_EQ(Run("MOV A, 86H\nMOV C, 50\nINT 21").Message, "Ok");
  EXPECT_EQ(host.DelayedMs, 500);
  // INT 22 puts the key code in A, and with no key pressed A becomes 0.
  host.Key = 65;
  ASSERT_EQ(Run("INT 22").Message, "Ok");
  host.Key = 0;
  EXPECT_EQ(Reg(A), 65);
  ASSERT_EQ(Run("MOV A, 9\nINT 22").Message, "Ok");
  EXPECT_EQ(Reg(A), 0);
}

TEST_F(InterpreterTest, MemoryWritesIntoVideoRecordHistoryWhenAsked) {
  ASSERT_EQ(Run("MOV [719], 1\nMOV [720], 1", [&] { machine.SaveVideoHistory = true; }).Message,
            "Ok");
  EXPECT_EQ(machine.VideoHistory.Count(), 1u);
  // Recording is switched off again so later runs on this machine start without it.
  machine.SaveVideoHistory = false;
}

} // namespace
} // namespace tarvel::testing
