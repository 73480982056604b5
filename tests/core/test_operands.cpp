// Numbers and operands: every accepted form and every message.
#include "InterpreterFixture.h"

namespace tarvel::testing {
namespace {

// One ParseNumber expectation: the text, the expected status, and the value v must hold
// afterwards, which is checked even when parsing fails.
struct NumberCase {
  const char* Text;
  const char* Status;
  int64_t Value;
};

TEST_F(InterpreterTest, NumbersInThreeBases) {
  // A trailing H means hex and a trailing O means octal, in either case; anything else is decimal,
  // so "AH" is 10. On failure v keeps what was parsed so far: "12A" leaves 12, and "2147483648"
  // stops at 214748364 because one more digit passes 2147483647. With a suffix present, the
  // reported bad character is upper-cased and the quoted parameter drops the suffix ("1gH" names G
  // in "1g").
  const NumberCase cases[] = {
      {"0FFH", "Ok", 255},
      {"ffh", "Ok", 255},
      {"FFH", "Ok", 255},
      {"17O", "Ok", 15},
      {"17o", "Ok", 15},
      {"019", "Ok", 19},
      {"2147483647", "Ok", 2147483647},
      {"AH", "Ok", 10},
      {"H", "Отсутствует число", 0},
      {"O", "Отсутствует число", 0},
      {"", "Отсутствует число", -1},
      {"12A", "Неверный символ A в параметре 12A", 12},
      {"8O", "Неверный символ 8 в параметре 8", 0},
      {"1gH", "Неверный символ G в параметре 1g", 1},
      {"101B", "Неверный символ B в параметре 101B", 101},
      {"-5", "Неверный символ - в параметре -5", 0},
      {"1ж", "Неверный символ ж в параметре 1ж", 1},
      {"1жH", "Неверный символ Ж в параметре 1ж", 1},
      {"2147483648", "Слишком большое число 2147483648: наибольшее допустимое число 2147483647",
       214748364},
      {"80000000H", "Слишком большое число 80000000: наибольшее допустимое число 2147483647",
       0x8000000},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows the difference between the empty text, which leaves v alone, and "H" or
    // "O", which set it to 0.
    int64_t v = -1;
    EXPECT_EQ(interp.ParseNumber(c.Text, v, false), c.Status) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
  }
}

TEST_F(InterpreterTest, NumbersAreCountedWhateverTheOutcome) {
  int64_t v = 0;
  interp.ParseNumber("0CH", v, true);
  interp.ParseNumber("12", v, true);
  interp.ParseNumber("12A", v, true); // counted with the value reached so far
  interp.ParseNumber("7", v, false);
  // Three under "12": "0CH" is twelve, "12" itself, and "12A" by its partial value. "7" was parsed
  // with counting off, so it has no entry.
  EXPECT_EQ(stats.PropertyValue(CatNumber, "12"), 3);
  EXPECT_EQ(stats.PropertyValue(CatNumber, "7"), 0);
}

// One ParseParam expectation; Type and Value are compared only when Status is "Ok".
struct ParamCase {
  const char* Text;
  const char* Status;
  TParamType Type;
  int64_t Value;
};

TEST_F(InterpreterTest, OperandForms) {
  // These register values give the expected addresses: [B] is 7 and [D+2] is 100 + 2 = 102.
  machine.Registers[RegisterBIndex] = 7;
  machine.Registers[RegisterDIndex] = 100;
  // Register letters map to indices A=0, B=1, C=2, D=3. "BH" is the hex number 11, not a register.
  // Only D takes an offset inside brackets, and one bare trailing sign is ignored.
  const ParamCase cases[] = {
      {"A", "Ok", ptRegister, 0},
      {"b", "Ok", ptRegister, 1},
      {"d", "Ok", ptRegister, 3},
      {"BH", "Ok", ptValue, 11},
      {"42", "Ok", ptValue, 42},
      {"[B]", "Ok", ptAddress, 7},
      {"[ 5 ]", "Ok", ptAddress, 5},
      {"[D + 2]", "Ok", ptAddress, 102},
      {"[D-2]", "Ok", ptAddress, 98},
      {"[D]", "Ok", ptAddress, 100},
      {"[D+]", "Ok", ptAddress, 100},
      {"[]", "Отсутствует число", ptAddress, 0},
      {"[5", "Ожидается \"]\"", ptValue, 0},
      {"[", "Ожидается \"]\"", ptValue, 0},
      {"5]", "Неверный символ ] в параметре 5]", ptValue, 5},
      {"[1000]", "Адрес 1000 находится за пределами памяти", ptAddress, 1000},
      {"[D+A]", "Недопустимый тип операнда", ptAddress, 100},
      {"[D+[5]]", "Недопустимый тип операнда", ptAddress, 100},
      {"[D+5+1]", "Неверный символ + в параметре 5+1", ptAddress, 100},
      {"5+3", "Неверный символ + в параметре 5+3", ptValue, 5},
      {"B+", "Ok", ptRegister, 1}, // a bare trailing sign leaves the register alone
      {"c -", "Ok", ptRegister, 2},
      {"[B-]", "Ok", ptAddress, 7},
      {"SP", "Неверный символ S в параметре SP", ptValue, 0},
      {"A+1",
       "Недопустимый операнд A+1: прибавлять и вычитать можно только в виде [D+число] или "
       "[D-число]",
       ptValue, -1},
      {"[B-2]",
       "Недопустимый операнд B-2: прибавлять и вычитать можно только в виде [D+число] или "
       "[D-число]",
       ptAddress, -1},
  };
  for (const auto& c : cases) {
    TParamType t = ptValue;
    int64_t v = -1;
    EXPECT_EQ(interp.ParseParam(c.Text, t, v), c.Status) << c.Text;
    if (std::string(c.Status) == "Ok") {
      EXPECT_EQ(t, c.Type) << c.Text;
      EXPECT_EQ(v, c.Value) << c.Text;
    }
  }
  // With D = 1, [D-2] gives 1 - 2 = -1, which is refused as out of memory just as 1000 is.
  machine.Registers[RegisterDIndex] = 1;
  TParamType t;
  int64_t v;
  EXPECT_EQ(interp.ParseParam("[D-2]", t, v), "Адрес -1 находится за пределами памяти");
}

TEST_F(InterpreterTest, IndexOffsetIsCounted) {
  TParamType t;
  int64_t v;
  ASSERT_EQ(interp.ParseParam("[D+5]", t, v), "Ok");
  // The offset inside [D+5] is counted as a number like any other.
  EXPECT_EQ(stats.PropertyValue(CatNumber, "5"), 1);
}

TEST_F(InterpreterTest, DeeplyNestedOperandIsRefusedNotRecursed) {
  std::string deep;
  // 100000 levels of "[D+" must give a refusal message, not a stack overflow from recursion.
  for (int i = 0; i < 100000; ++i) deep += "[D+";
  TParamType t;
  int64_t v;
  EXPECT_NE(interp.ParseParam(deep + std::string(100000, ']'), t, v), "Ok");
}

// A message quotes at most 100 characters of what the pupil wrote, then "…".
TEST_F(InterpreterTest, LongQuotesInMessagesAreShortened) {
  std::string nested;
  // The expected quote starts at character 3 * 33 = 99 of the operand, after 33 "[D+" groups, and
  // is cut to 100 characters.
  for (int i = 0; i < 200000; ++i) nested += "[D+";
  nested += std::string(200000, ']');
  std::string ж100;
  // Each "Ж" is two bytes in UTF-8, yet the quote keeps all 100, so the limit counts characters,
  // not bytes.
  for (int i = 0; i < 100; ++i) ж100 += "Ж";
  const std::pair<std::string, std::string> cases[] = {
      {"MOV A, " + nested, "Слишком сложный операнд " + nested.substr(3 * 33, 100) + "…"},
      {ж100 + ж100 + " A", "Неизвестная команда " + ж100 + "…"},
      {"MOV A, 1" + std::string(200, '2'), "Слишком большое число 1" + std::string(99, '2') +
                                               "…: наибольшее допустимое число 2147483647"},
      {"JP x" + std::string(5000, '1'),
       "Неверный символ x в параметре x" + std::string(99, '1') + "…"},
  };
  for (bool decoding : {true, false}) {
    // Every message must come out the same with line decoding on and off.
    interp.SetLineDecoding(decoding);
    for (const auto& [program, message] : cases) EXPECT_EQ(Run(program).Message, message);
  }
}

} // namespace
} // namespace tarvel::testing
