// Printed expressions mean what is judged: read as a pupil reads them they give the tree's
// value, and the --task spec printed for a generated task accepts a program computing it.
#include <cctype>

#include "test_assignments_fixture.h"

namespace tarvel::testing {
namespace {

// The usual reading, written independently of the task parser: left to right, ¬ first, then
// * /, then + -, then &&, then V; exact integers, integer division.
class TUsualReading {
public:
  // The reader keeps its own copy of the text, and parsing begins at position 0.
  explicit TUsualReading(const std::string& text) : s_(text) {}
  // Value parses from the lowest level down and then records a failure if any text is left over. A
  // printed form with stray tokens therefore fails instead of quietly yielding the value of its
  // prefix.
  int64_t Value() {
    const int64_t v = Or();
    EXPECT_EQ(pos_, s_.size()) << s_;
    return v;
  }

private:
  // Eat skips spaces and then consumes the token only if it matches at the cursor. On a mismatch
  // the cursor stays after the skipped spaces. Because the comparison is bytewise, the multi-byte
  // ¬ is matched as a whole.
  bool Eat(const std::string& token) {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    if (s_.compare(pos_, token.size(), token) != 0) return false;
    pos_ += token.size();
    return true;
  }
  // V is a bitwise OR of the operand values, taken left to right. For example, "1 V 2 && 3" reads
  // as 1 | (2 & 3), which is 3.
  int64_t Or() {
    int64_t v = And();
    while (Eat("V")) v |= And();
    return v;
  }
  int64_t And() {
    int64_t v = Sum();
    while (Eat("&&")) v &= Sum();
    return v;
  }
  // The loop makes subtraction left-associative, so "20-8-3" is (20-8)-3 = 9, not 20-5.
  int64_t Sum() {
    int64_t v = Product();
    for (;;) {
      if (Eat("+"))
        v += Product();
      else if (Eat("-"))
        v -= Product();
      else
        return v;
    }
  }
  // Division truncates as C++ integer division does, so 255/91 is 2. A zero divisor records a
  // failure and yields 0, which lets the rest of the text still be read.
  int64_t Product() {
    int64_t v = Unary();
    for (;;) {
      if (Eat("*")) {
        v *= Unary();
      } else if (Eat("/")) {
        const int64_t d = Unary();
        EXPECT_NE(d, 0) << s_;
        v = d == 0 ? 0 : v / d;
      } else {
        return v;
      }
    }
  }
  int64_t Unary() {
    // ¬ complements within eight bits: ¬5 is ~5 & 255 = 250. Because it recurses, ¬¬5 gives back
    // 5.
    if (Eat("¬")) return ~Unary() & 255;
    // A bracket restarts at the lowest level, so anything may appear inside it. The closing
    // bracket must follow.
    if (Eat("(")) {
      const int64_t v = Or();
      EXPECT_TRUE(Eat(")")) << s_;
      return v;
    }
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    int64_t v = 0;
    const size_t start = pos_;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
      v = v * 10 + (s_[pos_++] - '0');
    EXPECT_GT(pos_, start) << s_;
    return v;
  }
  std::string s_;
  size_t pos_ = 0;
};

int64_t UsualValue(const std::string& text) { return TUsualReading(text).Value(); }

using ExpressionText = AssignmentsTest;

TEST_F(ExpressionText, PrintedTextGivesTheJudgedValueAndItsSpecAcceptsTheAnswer) {
  // Fourteen task kinds, each drawn with 200 seeds.
  const int32_t kinds[] = {AddID,
                           SubID,
                           MulID,
                           DivID,
                           Operations2NoSubDivID,
                           Operations2SubDivID,
                           Operations2ID,
                           Operations3ID,
                           Operations4ID,
                           Operations5ID,
                           Operations6ID,
                           NotID,
                           AndID,
                           OrID};
  int tasksDrawn = 0;
  for (int32_t kind : kinds) {
    for (uint32_t seed = 1; seed <= 200; ++seed) {
      ASSERT_EQ(Generate(kind, seed), "Ok") << kind << " " << seed;
      const int32_t value = tasks.Expression().Tree->Value;
      const std::string text = tasks.Expression().Tree->AsString();
      // The tree's judged value must equal what the independent left-to-right reading gives for
      // the printed text.
      ASSERT_EQ(UsualValue(text), value) << "kind " << kind << " seed " << seed << ": " << text;

      // The spec is printed and parsed back by SetTask, and the tree must keep its value. A
      // program built from that tree must then pass the judge.
      const std::string spec = TaskSpecOf(tasks);
      const std::string target = tasks.Expression().Register;
      SetTask(spec);
      EXPECT_EQ(tasks.Expression().Tree->Value, value) << spec;
      const std::string program =
          ExpressionSolution(*tasks.Expression().Tree, target, tasks.Expression().Subroutines);
      EXPECT_TRUE(Passes(program)) << spec << "\n" << tasks.Judge(true).Reason << "\n" << program;
      ++tasksDrawn;
    }
  }
  // Because an ASSERT failure leaves the test early, this count shows that all 2800 draws were
  // checked.
  EXPECT_EQ(tasksDrawn, 14 * 200);
}

TEST_F(ExpressionText, DivisionsInARightHandProductKeepTheirBrackets) {
  const struct {
    const char* Spec;
    const char* Printed;
  } cases[] = {
      // (255/91)*((116/46)*(37+6)) is 172; without brackets it reads as 215.
      {"255/91*(116/46*(37+6))", "255/91*(116/46*(37+6))"},
      {"2*(3*4)", "2*3*4"},
      {"2*(3*(8/4))", "2*(3*(8/4))"},
      {"2*(8/4)", "2*(8/4)"},
      {"20-(8-3)", "20-(8-3)"},
      {"20/(2*5)", "20/(2*5)"},
      {"2+(3+4)", "2+3+4"},
      {"2+(8-3)", "2+(8-3)"},
      {"(8/4)*3", "8/4*3"},
  };
  // Going by the table, the printer drops brackets only around a product without division on the
  // right of *, around a sum on the right of +, and around a quotient on the left of *.
  for (const auto& c : cases) {
    std::unique_ptr<TArithmNode> tree;
    ASSERT_EQ(ParseExpression(c.Spec, tree), "Ok") << c.Spec;
    // Value is read only after Calculate has run on the parsed tree.
    tree->Calculate();
    EXPECT_EQ(tree->AsString(), c.Printed);
    EXPECT_EQ(UsualValue(tree->AsString()), tree->Value) << c.Spec;
  }
}

} // namespace
} // namespace tarvel::testing
