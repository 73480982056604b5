// Arbitrary program texts, including invalid UTF-8, must never crash, hang or misbehave; and the
// decoded path must leave exactly the state the text path leaves.
#include <random>

#include "InterpreterFixture.h"
#include "interpreter/Instructions.h"

namespace tarvel::testing {
namespace {

// Every command word of the instruction table, one in lower case, and words that are none.
std::vector<std::string> Words() {
  std::vector<std::string> words;
  for (const TInstruction& in : kInstructions) words.emplace_back(in.Word);
  for (const char* other : {"mov", "xyz", ";", "l1:", "метка:"}) words.emplace_back(other);
  return words;
}
const std::vector<std::string> kWords = Words();
const char* const kOperands[] = {
    "A",    "B",          "C",         "D",     "d",   "SP",    "0",     "1",     "255",   "256",
    "0FFH", "17O",        "3DAH",      "[5]",   "[A]", "[D+3]", "[D-1]", "[D+A]", "[999]", "[1000]",
    "l1",   "метка",      "1",         "2",     "16",  "21",    "22",    "[",     "]",     "A+1",
    "",     "2147483648", "[D+[D+1]]", "65535", "10H", "B+",    "[C-]",  "d -"};

std::string RandomLine(std::mt19937& rng) {
  auto pick = [&](const auto& arr) { return std::string(arr[rng() % std::size(arr)]); };
  switch (rng() % 10) {
  case 0: { // raw bytes, often invalid UTF-8
    std::string s;
    for (int n = static_cast<int>(rng() % 12); n > 0; --n) s += static_cast<char>(rng() % 256);
    return s;
  }
  case 1: return pick(kWords);
  case 2: return pick(kWords) + " " + pick(kOperands);
  default: return pick(kWords) + " " + pick(kOperands) + ", " + pick(kOperands);
  }
}

void Compare(const TMachine& a, const TMachine& b, const TStatistics& sa, const TStatistics& sb) {
  EXPECT_EQ(a.Registers, b.Registers);
  EXPECT_EQ(a.Flags, b.Flags);
  EXPECT_EQ(a.TheMemory, b.TheMemory);
  EXPECT_EQ(a.VideoHistory.Count(), b.VideoHistory.Count());
  ASSERT_EQ(sa.Data().size(), sb.Data().size());
  for (size_t i = 0; i < sa.Data().size(); ++i) {
    EXPECT_EQ(sa.Data()[i].Category, sb.Data()[i].Category);
    EXPECT_EQ(sa.Data()[i].Name, sb.Data()[i].Name);
    EXPECT_EQ(sa.Data()[i].Value, sb.Data()[i].Value);
    EXPECT_EQ(sa.Data()[i].Comments, sb.Data()[i].Comments);
  }
}

TEST(Fuzz, RandomProgramsBehaveTheSameDecodedOrNot) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::string> program;
    for (int n = 1 + static_cast<int>(rng() % 14); n > 0; --n) program.push_back(RandomLine(rng));
    TMachine m1, m2;
    TStatistics s1, s2;
    TInterpreter fast(m1, s1), text(m2, s2);
    text.SetLineDecoding(false);
    TTestHost h1, h2;
    Status i1 = fast.InitProgram(program), i2 = text.InitProgram(program);
    ASSERT_EQ(i1, i2);
    if (!IsOk(i1)) continue;
    auto r1 = fast.RunLines(5000, &h1);
    auto r2 = text.RunLines(5000, &h2);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(r1.End, r2.End);
    EXPECT_EQ(r1.Message, r2.Message);
    EXPECT_EQ(r1.Executed, r2.Executed);
    EXPECT_EQ(fast.LNum, text.LNum);
    Compare(m1, m2, s1, s2);
  }
}

// A line and the jump after it run as one call once both have run; a line limit, a failing
// line, the counts taken between runs and a breakpoint on the jump must still land exactly where
// the text path lands. Every limit from 1 line to more than a round of each loop.
TEST(Fuzz, LoopsStayExactWhateverTheLineLimit) {
  struct TCase {
    const char* Program;
    int32_t Jump; // a jump after a line
  };
  const TCase cases[] = {
      {"mov c, 3\nl: mov b, 4\nm: sub b, 1\njnz m\nsub c, 1\njnz l\nmov a, 9", 3},
      {"mov a, 3\nmov b, 60\nl: sub a, 1\ndiv b, a\njnz l", 4}, // fails in the pair, late
      {"mov [10], 3\nl: sub [10], 1\njnz l\nl2: add a, 100\njnc l2", 4}, // C as the test
      {"l: cmp a, 5\njz e\nadd a, 1\njp l\ne: and a, 4\njz l\nnot b\njz l\nhlt", 1},
      {"mov d, 20\nl: push a\njp m\nm: pop b\nadd a, 1\ncmp a, 6\njc l", 6},
  };
  for (const TCase& c : cases) {
    for (bool stop : {false, true}) {
      for (uint64_t limit = 1; limit <= 24; ++limit) {
        SCOPED_TRACE(std::string(c.Program) + (stop ? ", a breakpoint on the jump" : "") +
                     ", lines per run " + std::to_string(limit));
        TMachine m1, m2;
        TStatistics s1, s2;
        TInterpreter fast(m1, s1), text(m2, s2);
        text.SetLineDecoding(false);
        for (TInterpreter* in : {&fast, &text}) {
          in->SetBreakpoints(stop ? std::vector<int32_t>{c.Jump} : std::vector<int32_t>{});
          ASSERT_EQ(in->InitProgram(Lines(c.Program)), "Ok");
        }
        TTestHost h1, h2;
        int stops = 0;
        for (int run = 0; run < 400; ++run) {
          const TRunResult r1 = fast.RunLines(limit, &h1), r2 = text.RunLines(limit, &h2);
          ASSERT_EQ(r1.End, r2.End);
          ASSERT_EQ(r1.Executed, r2.Executed);
          ASSERT_EQ(r1.Message, r2.Message);
          ASSERT_EQ(fast.LNum, text.LNum);
          stops += r1.End == rlBreakpoint;
          if (r1.End != rlBudget && r1.End != rlBreakpoint) break;
        }
        EXPECT_EQ(stops > 0, stop);
        Compare(m1, m2, s1, s2);
      }
    }
  }
}

} // namespace
} // namespace tarvel::testing
