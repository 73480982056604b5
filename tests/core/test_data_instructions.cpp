// MOV and the arithmetic and logic instructions: registers, flags, memory, widths and messages.
#include "InterpreterFixture.h"

namespace tarvel::testing {
namespace {

// One row: a program, the message its run must end with, and the registers, flags and memory bytes
// it must leave.
struct Case {
  const char* Program;
  const char* Message;                       // "Ok" or the failing line's message
  std::vector<std::pair<int, int64_t>> Regs; // register index -> expected value
  int Z = -1, C = -1;                        // -1: not checked
  std::vector<std::pair<int, int>> Mem;      // address -> expected byte
};

constexpr int A = RegisterAIndex, B = RegisterBIndex, C_ = RegisterCIndex, D = RegisterDIndex;

// Worked rows: ADD A, 1000 from 0 gives 1000 mod 256 = 232 with C set; 5 - 300 gives -295 + 512 =
// 217; 40000*2 = 80000 - 65536 = 14464; 40000*60000 leaves 6144 in D's 16 bits; 200 + 100 in a
// byte gives 44; OR A, 300 cuts 300 to 44, then 1 OR 44 = 45.
const Case kCases[] = {
    {"MOV A, 255", "Ok", {{A, 255}}},
    {"MOV A, 256", "Переполнение регистра A", {{A, 0}}},
    {"MOV A, 0FFH", "Ok", {{A, 255}}},
    {"MOV D, 1234H\nMOV A, D", "Ok", {{A, 0x34}}},
    {"MOV A, 34H\nMOV D, A", "Ok", {{D, 0x34}}},
    {"MOV [10], 34H\nMOV [11], 12H\nMOV D, [10]\nMOV A, [10]", "Ok", {{D, 0x1234}, {A, 0x34}}},
    {"MOV D, [999]", "Выход за пределы памяти", {{D, 0}}},
    {"MOV D, 1234H\nMOV [10], D", "Ok", {}, -1, -1, {{10, 0x34}, {11, 0x12}}},
    {"MOV A, 7\nMOV [10], A", "Ok", {}, -1, -1, {{10, 7}, {11, 0}}},
    {"MOV 10, 7", "Ok", {}, -1, -1, {{10, 7}}},
    {"MOV 1000, 7", "Выход за пределы памяти", {}},
    {"MOV [10], 256", "Переполнение ячейки 10", {}},
    {"MOV [5], 9\nMOV [6], [5]", "Ok", {}, -1, -1, {{6, 9}}},
    {"MOV A, B, C", "Неверный символ B в параметре B, C", {}},
    {"MOV A", "У команды MOV должно быть 2 параметра", {}},
    {"MOV A, 255\nADD A, 1", "Ok", {{A, 0}}, 1, 1},
    {"ADD A, 1000", "Ok", {{A, 232}}, 0, 1},
    {"ADD A, 3", "Ok", {{A, 3}}, 0, 0},
    {"SUB A, 1", "Ok", {{A, 255}}, 0, 1},
    {"MOV A, 5\nSUB A, 300", "Ok", {{A, 217}}, 0, 1},
    {"MOV A, 5\nCMP A, 5", "Ok", {{A, 5}}, 1, 0},
    {"MOV A, 3\nCMP A, 5", "Ok", {{A, 3}}, 0, 1},
    {"MOV D, 40000\nMUL D, 2", "Ok", {{D, 14464}}, 0, 1},
    {"MOV D, 40000\nMUL D, 60000", "Ok", {{D, 6144}}, 0, 1},
    {"MOV [3], 200\nADD [3], 100", "Ok", {}, 0, 1, {{3, 44}}},
    {"DIV A, 0", "На ноль делить нельзя", {}},
    {"MOD A, [5]", "На ноль делить нельзя", {}},
    {"MOV A, 9\nDIV A, 4", "Ok", {{A, 2}}, 0},
    {"MOV A, 9\nMOD A, 4", "Ok", {{A, 1}}, 0},
    {"MOV A, 9\nSUB A, 10\nDIV A, 255", "Ok", {{A, 1}}, 0, 1}, // DIV keeps C
    {"MOV A, 5\nNOT A", "Ok", {{A, 250}}, 0},
    {"NOT D", "Ok", {{D, 65535}}, 0},
    {"NOT [7]", "Ok", {}, 0, -1, {{7, 255}}},
    {"NOT", "У команды NOT должен быть 1 параметр", {}},
    {"PUSH  ", "У команды PUSH должен быть 1 параметр", {}},
    {"NOT 5", "Параметром команды NOT должно быть имя регистра или адрес ячейки памяти", {}},
    {"MOV A, 12\nAND A, 10", "Ok", {{A, 8}}, 0},
    {"MOV A, 12\nAND A, 3", "Ok", {{A, 0}}, 1},
    {"MOV A, 12\nOR A, 3", "Ok", {{A, 15}}, 0},
    {"MOV A, 1\nOR A, 300", "Ok", {{A, 45}}, 0}, // cut to the register's width
    {"MOV [4], 0F0H\nOR [4], 10FH", "Ok", {}, 0, -1, {{4, 0xFF}}},
    {"ADD 5, A",
     "Первым параметром команды ADD должно быть имя регистра или адрес ячейки памяти",
     {}},
    {"ADD A", "У команды ADD должно быть 2 параметра", {}},
    {"IN 5, 986",
     "Первым параметром команды IN должно быть имя регистра или адрес ячейки памяти",
     {}},
    {"IN A, 3DAH", "Ok", {{A, 0}}, 1},
    {"MOV A, [1000]", "Адрес 1000 находится за пределами памяти", {}},
    {"MOV A, 5 ;comment", "Неверный символ   в параметре 5 ;comment", {}},
    {"mov a, 5", "Ok", {{A, 5}}},
    {"MOV [D+3], 9\nMOV D, 2\nMOV B, [D+1]", "Ok", {{B, 9}}},
};

// Each row runs with line decoding on and off, and both must agree; every row starts from cleared
// state, as ADD A, 3 ending at 3 shows, and a word read at 999 needs byte 1000 and fails.
TEST_F(InterpreterTest, DataInstructionTable) {
  for (bool decoding : {true, false}) {
    for (const auto& c : kCases) {
      interp.SetLineDecoding(decoding);
      TRun r = Run(c.Program);
      SCOPED_TRACE(std::string(c.Program) + (decoding ? " (decoded)" : " (text)"));
      EXPECT_EQ(r.Message, c.Message);
      for (auto [reg, v] : c.Regs) EXPECT_EQ(Reg(reg), v) << "register " << reg;
      // Flags are checked only for 0 or 1, so 9 - 10 then DIV A, 255 = 1 can verify that DIV keeps
      // the borrow in C.
      if (c.Z >= 0) {
        EXPECT_EQ(machine.Flags[FlagZIndex], c.Z == 1);
      }
      if (c.C >= 0) {
        EXPECT_EQ(machine.Flags[FlagCIndex], c.C == 1);
      }
      for (auto [addr, v] : c.Mem)
        EXPECT_EQ(machine.TheMemory[static_cast<size_t>(addr)], v) << "byte " << addr;
    }
  }
}

TEST_F(InterpreterTest, InReadsThePortOncePerRefresh) {
  interp.InitProgram(Lines("IN A, 3DAH\nIN B, 3DAH"));
  machine.SignalScreenRefreshed();
  // After one refresh signal the first IN reads 8 with Z clear, and the next reads 0 with Z set.
  ASSERT_NE(ExecuteLine(0).End, rlError);
  EXPECT_EQ(Reg(A), 8);
  EXPECT_FALSE(machine.Flags[FlagZIndex]);
  ASSERT_NE(ExecuteLine(1).End, rlError);
  EXPECT_EQ(Reg(B), 0);
  EXPECT_TRUE(machine.Flags[FlagZIndex]);
}

TEST_F(InterpreterTest, CommandsAndNumbersAreCounted) {
  // 3 appears twice, in MOV A, 3 and ADD A, 3, and with 5 makes two distinct numbers.
  ASSERT_EQ(Run("MOV A, 3\nMOV B, 5\nADD A, 3\nHLT").Message, "Ok");
  EXPECT_EQ(stats.PropertyValue(CatCommand, "MOV"), 2);
  EXPECT_EQ(stats.PropertyValue(CatCommand, "ADD"), 1);
  EXPECT_EQ(stats.PropertyValue(CatNumber, "3"), 2);
  EXPECT_EQ(stats.CatPropertiesCount(CatNumber), 2);
  // The order is that of first appearance: the source's number before the command.
  ASSERT_GE(stats.Data().size(), 2u);
  EXPECT_EQ(stats.Data()[0].Name, "3");
  EXPECT_EQ(stats.Data()[1].Name, "MOV");
}

TEST_F(InterpreterTest, ValuesWrittenToARegisterAreCutToItsWidth) {
  ASSERT_EQ(machine.AddRegister("D", 8, ""), "Ok"); // a word load into a byte register
  ASSERT_EQ(machine.AddRegister("B", 12, ""), "Ok");
  for (bool decoding : {true, false}) {
    interp.SetLineDecoding(decoding);
    // The word at 10 is 1234H; the 8-bit D keeps its low byte 34H.
    EXPECT_EQ(Run("MOV [10], 34H\nMOV [11], 12H\nMOV D, [10]").Message, "Ok");
    EXPECT_EQ(Reg(D), 0x34);
    // POP reads the register's two bytes, of which B keeps twelve bits; NOT stays in them.
    EXPECT_EQ(Run("PUSH B\nMOV [998], 0FFH\nMOV [999], 0FFH\nPOP B\nNOT B").Message, "Ok");
    // The popped FFFFH keeps twelve bits, FFFH, whose NOT within twelve bits is 0.
    EXPECT_EQ(Reg(B), 0);
    EXPECT_EQ(Reg(4), 1000);
    host.Key = 300;
    // The key code 300 is cut to A's 8 bits, 44, and NOT gives 255 - 44 = 211.
    EXPECT_EQ(Run("INT 22\nNOT A").Message, "Ok");
    EXPECT_EQ(Reg(A), 255 - (300 & 255));
    host.Key = 0;
  }
}

TEST_F(InterpreterTest, WideRegistersKeepExactLimits) {
  ASSERT_EQ(machine.AddRegister("A", 32, ""), "Ok");
  EXPECT_EQ(machine.RegisterDescriptions[0].Max, 4294967295LL);
  // 2147483647 * 2 = 4294967294, one more reaches the 32-bit maximum, and the last ADD wraps to 0
  // setting C.
  TRun r = Run("MOV A, 2147483647\nADD A, 2147483647\nADD A, 1\nADD A, 1");
  EXPECT_EQ(r.Message, "Ok");
  EXPECT_EQ(Reg(A), 0);
  EXPECT_TRUE(machine.Flags[FlagCIndex]);
  // 65535 * 65537 = 4294967295 exactly, so the product stays within 32 bits.
  EXPECT_EQ(Run("MOV A, 65535\nMUL A, 65537").Message, "Ok");
  EXPECT_EQ(Reg(A), 4294967295LL);
}

} // namespace
} // namespace tarvel::testing
