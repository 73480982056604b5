// The instruction table: every command word is counted under its counter and writes its
// level-10 trace line, the same on the text path and the decoded path.
#include <memory>
#include <set>

#include "InterpreterFixture.h"
#include "TestFiles.h"
#include "app/Startup.h"
#include "interpreter/Instructions.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"

namespace tarvel::testing {
namespace {

// Word ties a case to a row of kInstructions for the coverage check. Several cases may share one
// word, as INT does.
struct TableCase {
  const char* Word; // the row the case stands for
  const char* Program;
  const char* Counter; // the command counter; empty: the program counts no command
  int64_t Count;
  std::vector<std::string> Trace; // the level-10 lines, in order
};

// Conditional jumps count every time they run but trace only when taken. INT is counted as "INT"
// plus the decimal number even when written 10H. HLT and NOP count nothing. RET's trace has two
// spaces because its operand is empty.
const TableCase kTable[] = {
    {"MOV", "MOV A, 1", "MOV", 1, {}},
    {"ADD", "ADD A, 1", "ADD", 1, {}},
    {"SUB", "SUB A, 1", "SUB", 1, {}},
    {"CMP", "CMP A, 1", "CMP", 1, {}},
    {"MUL", "MUL A, 1", "MUL", 1, {}},
    {"DIV", "DIV A, 1", "DIV", 1, {}},
    {"MOD", "MOD A, 1", "MOD", 1, {}},
    {"NOT", "NOT A", "NOT", 1, {}},
    {"AND", "AND A, 1", "AND", 1, {}},
    {"OR", "OR A, 1", "OR", 1, {}},
    {"PUSH", "PUSH A", "PUSH", 1, {"push A when Stack pointer=1000"}},
    {"POP",
     "PUSH D\nPOP B",
     "POP",
     1,
     {"push D when Stack pointer=1000", "pop B when StackPointer=998"}},
    {"JP", "JP 2\nNOP", "JP", 1, {"jp 2"}},
    {"JZ", "JZ 2\nCMP A, 0\nJZ 4\nNOP", "JZ", 2, {"jz 4"}}, // traced only when taken
    {"JNZ", "JNZ 2\nCMP A, 0\nJNZ 4\nNOP", "JNZ", 2, {"jnz 2"}},
    {"JC", "JC 2\nSUB A, 1\nJC 4\nNOP", "JC", 2, {"jc 4"}},
    {"JNC", "JNC l\nl: NOP", "JNC", 1, {"jnc l"}},
    {"CALL",
     "CALL s\nHLT\ns: RET",
     "CALL",
     1,
     {"call s when Stack pointer=1000", "ret  when Stack pointer=998"}},
    {"RET",
     "CALL 3\nHLT\nRET",
     "RET",
     1,
     {"call 3 when Stack pointer=1000", "ret  when Stack pointer=998"}},
    {"LOOP", "MOV C, 3\nl: LOOP l", "LOOP", 3, {}},
    {"INT", "INT 22", "INT 22", 1, {"int 22"}},
    {"INT", "MOV A, 2\nINT 10H", "INT 16", 1, {"int 10H"}},
    {"INT", "MOV A, 86H\nMOV C, 0\nINT 21", "INT 21", 1, {"int 21", "Delay 0"}},
    {"HLT", "HLT 5\nMOV A, 1", "", 0, {}},
    {"IN", "IN A, 3DAH", "IN", 1, {}},
    {"NOP", "nop anything", "", 0, {}},
};

class InstructionTableTest : public InterpreterTest {
protected:
  // The ini asks for log level 10, so trace lines are written to the log. The logger and the ini
  // files share one lock.
  void SetUp() override {
    const std::string dir = FreshTestDir();
    WriteFile(dir + "/tarvel.ini", "[System]\nLogLevel=10\n");
    logger = std::make_unique<TLogger>(dir + "/tarvel", lock);
    ini = std::make_unique<TIniFiles>(dir + "/tarvel", lock, logger.get());
    ASSERT_EQ(InitLogFile(*logger, *ini), "Ok");
  }
  // The level-10 lines written since the last call.
  std::vector<std::string> NewTrace() {
    std::vector<std::string> out;
    const std::string text = ReadFile(logger->LogFilePath);
    // Reading resumes where the previous call stopped. Only CRLF-terminated lines containing ":
    // 10: " are kept, and only the text after that marker.
    size_t pos = seen_;
    seen_ = text.size();
    for (size_t nl; (nl = text.find("\r\n", pos)) != std::string::npos; pos = nl + 2) {
      const std::string line = text.substr(pos, nl - pos);
      const size_t at = line.find(": 10: ");
      if (at != std::string::npos) out.push_back(line.substr(at + 6));
    }
    return out;
  }

  TFileLock lock;
  std::unique_ptr<TLogger> logger;
  std::unique_ptr<TIniFiles> ini;

private:
  size_t seen_ = 0;
};

TEST_F(InstructionTableTest, EveryCommandCountsAndTracesAlikeOnBothPaths) {
  std::set<std::string> covered;
  for (const auto& c : kTable) covered.insert(c.Word);
  // Every instruction word must have at least one case.
  for (const TInstruction& in : kInstructions)
    EXPECT_TRUE(covered.count(std::string(in.Word))) << "no case for " << in.Word;

  for (bool decoding : {true, false}) {
    TInterpreter traced(machine, stats, logger.get());
    traced.SetLineDecoding(decoding);
    for (const auto& c : kTable) {
      SCOPED_TRACE(std::string(c.Program) + (decoding ? " (decoded)" : " (text)"));
      // Lines written before this case are consumed and thrown away, so only this program's trace
      // is compared.
      NewTrace();
      ASSERT_EQ(traced.InitProgram(Lines(c.Program)), "Ok");
      TRunResult r = traced.RunLines(1000);
      EXPECT_TRUE(r.End == rlEndOfText || r.End == rlHalt) << r.Message;
      if (*c.Counter) {
        EXPECT_EQ(stats.PropertyValue(CatCommand, c.Counter), c.Count);
      }
      const int64_t others = *c.Counter ? 1 : 0;
      // In a one-line program the only command counter may be the case's own, so the count is 1,
      // or 0 for HLT and NOP.
      if (std::string(c.Program).find('\n') == std::string::npos) {
        EXPECT_EQ(stats.CatPropertiesCount(CatCommand), others); // nothing else was counted
      }
      EXPECT_EQ(NewTrace(), c.Trace);
    }
  }
}

TEST(InstructionTable, WordsMatchInAnyCaseAndOnlyWhole) {
  // Lookup ignores case but needs the whole word; a longer word, an empty one or a Cyrillic
  // look-alike finds nothing.
  EXPECT_EQ(FindInstruction("mOv")->Operation, TOpCode::Mov);
  EXPECT_EQ(FindInstruction("in")->Operation, TOpCode::In);
  EXPECT_EQ(FindInstruction("ınt")->Operation, TOpCode::Int); // dotless i upper-cases to I
  EXPECT_EQ(FindInstruction("MOVE"), nullptr);
  EXPECT_EQ(FindInstruction(""), nullptr);
  EXPECT_EQ(FindInstruction("МОV"), nullptr); // a Cyrillic М
}

} // namespace
} // namespace tarvel::testing
