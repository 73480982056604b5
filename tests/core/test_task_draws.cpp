// The numbers drawn for a task teach something: over fixed seeds no AND or OR answers with one
// of its operands, no division gives 1 and no multiplication has a factor of 0.
#include <iostream>

#include "test_assignments_fixture.h"

namespace tarvel::testing {
namespace {

bool AnswerIsAnOperand(const TArithmNode& n) {
  return n.Value == n.Operand1->Value || n.Value == n.Operand2->Value;
}

bool HasZeroFactor(const TArithmNode& n) {
  if (n.IsLeaf()) return false;
  if (n.Operation == OpMul && (n.Operand1->Value == 0 || n.Operand2->Value == 0)) return true;
  return HasZeroFactor(*n.Operand1) || (n.Operand2 && HasZeroFactor(*n.Operand2));
}

using TaskDraws = AssignmentsTest;

TEST_F(TaskDraws, NoDullAnswersOverFixedSeeds) {
  struct Case {
    const char* What;
    std::vector<int32_t> Kinds;
    bool (*Dull)(const TArithmNode&);
  };
  const Case cases[] = {
      {"AND answer = operand", {AndID}, AnswerIsAnOperand},
      {"OR answer = operand", {OrID}, AnswerIsAnOperand},
      {"quotient 1", {DivID}, [](const TArithmNode& n) { return n.Value == 1; }},
      {"zero factor", {Operations3ID, Operations4ID, Operations5ID, Operations6ID}, HasZeroFactor},
  };
  constexpr uint32_t kSeeds = 200;
  for (const Case& c : cases) {
    int dull = 0, drawn = 0;
    for (int32_t kind : c.Kinds)
      for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        ASSERT_EQ(Generate(kind, seed), "Ok") << kind << " " << seed;
        ++drawn;
        if (c.Dull(*tasks.Expression().Tree)) ++dull;
      }
    std::cout << c.What << ": " << dull << " of " << drawn << "\n";
    EXPECT_EQ(dull, 0) << c.What;
  }
}

} // namespace
} // namespace tarvel::testing
