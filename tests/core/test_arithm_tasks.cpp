// Arithmetic and logic tasks: what the generators accept over many seeds, and the judgement of
// real programs against an expression.
#include "test_assignments_fixture.h"

namespace tarvel::testing {
namespace {

// Every operation of an accepted tree computes without wrap-around, negative difference,
// multiplication by 1 or 0, division by 0, a quotient of 0 or 1, or an AND or OR answering with
// an operand; every leaf is 1 ... 255. Returns the operation count.
int CheckAccepted(const TArithmNode& n, const std::string& where) {
  // Leaves count no operation and must hold 1 ... 255, so a generated number is never 0 and always
  // fits one byte.
  if (n.IsLeaf()) {
    EXPECT_TRUE(n.Value >= 1 && n.Value <= 255) << where;
    return 0;
  }
  // The count is this node plus every operation below it, so 2*(3+4) gives 1 + 0 + 1 = 2; children
  // are checked before their values are read.
  int ops = 1 + CheckAccepted(*n.Operand1, where);
  const int32_t l = n.Operand1->Value;
  // NOT has only Operand1, and its value is the 8-bit complement: NOT 200 must hold 55.
  if (n.Operation == OpNot) {
    EXPECT_EQ(n.Value, 255 - l) << where;
    return ops;
  }
  ops += CheckAccepted(*n.Operand2, where);
  const int32_t r = n.Operand2->Value;
  switch (n.Operation) {
  case OpAdd: EXPECT_LE(l + r, 255) << where; break;
  case OpSub: EXPECT_GE(l, r) << where; break;
  // Both factors above 1 exclude multiplying by 0 or 1; 15*17 = 255 passes, 16*16 = 256 does not.
  case OpMul: EXPECT_TRUE(l > 1 && r > 1 && l * r <= 255) << where; break;
  // A quotient of at least 2 rules out dividing by a larger number or by the number itself: 9/4
  // gives 2 and passes, 9/5 gives 1 and fails.
  case OpDiv: EXPECT_TRUE(r >= 1 && l / r >= 2) << where; break;
  case OpAnd:
  // The result must differ from both operands: 12 AND 10 = 8 passes, while 12 AND 8 = 8 answers
  // with an operand and fails.
  case OpOr: EXPECT_TRUE(n.Value != l && n.Value != r) << where; break;
  default: break;
  }
  // Rebuilding the node over two plain leaves and recalculating checks that the stored Value is
  // what Calculate gives from the children's values.
  TArithmNode copy(n.Operation, 0);
  copy.Operand1 = std::make_unique<TArithmNode>(OpValue, l);
  copy.Operand2 = std::make_unique<TArithmNode>(OpValue, r);
  EXPECT_EQ(copy.Calculate(), "Ok") << where;
  EXPECT_EQ(copy.Value, n.Value) << where;
  return ops;
}

// ResultBits gives the width of the register the expression names, or -1 when the machine has no
// register of that name.
class AssignmentsArithm : public AssignmentsTest {
protected:
  int32_t ResultBits() const {
    const int32_t reg = machine.RegWithNameIndex(tasks.Expression().Register);
    return reg < 0 ? -1 : machine.RegisterDescriptions[static_cast<size_t>(reg)].Bits;
  }
};

// Ops is the exact operation count of every tree of the kind, and SubsMin and SubsMax bound the
// subroutines the task may demand.
TEST_F(AssignmentsArithm, GeneratorsOnlyAcceptSuitableExpressions) {
  struct Kind {
    int32_t Id, Ops, SubsMin, SubsMax;
    int32_t OnlyOps[2]; // 0: any of 1 ... 4
  };
  const Kind kinds[] = {
      {AddID, 1, 0, 0, {OpAdd, OpAdd}},
      {SubID, 1, 0, 0, {OpSub, OpSub}},
      {MulID, 1, 0, 0, {OpMul, OpMul}},
      {DivID, 1, 0, 0, {OpDiv, OpDiv}},
      {NotID, 1, 0, 0, {OpNot, OpNot}},
      {AndID, 1, 0, 0, {OpAnd, OpAnd}},
      {OrID, 1, 0, 0, {OpOr, OpOr}},
      {Operations2NoSubDivID, 2, 0, 0, {OpAdd, OpMul}},
      {Operations2SubDivID, 2, 0, 0, {OpSub, OpDiv}},
      {Operations2ID, 2, 0, 0, {0, 0}},
      {Operations3ID, 3, 0, 0, {0, 0}},
      {Operations4ID, 4, 2, 3, {0, 0}},
      {Operations5ID, 5, 2, 4, {0, 0}},
      {Operations6ID, 6, 2, 5, {0, 0}},
  };
  for (const auto& k : kinds) {
    for (uint32_t seed = 1; seed <= 150; ++seed) {
      const std::string where = "kind " + std::to_string(k.Id) + " seed " + std::to_string(seed);
      ASSERT_EQ(Generate(k.Id, seed), "Ok") << where;
      const TArithmNode& e = *tasks.Expression().Tree;
      EXPECT_EQ(CheckAccepted(e, where + " " + e.AsString()), k.Ops) << where;
      // For kinds limited to one or two operations, the ADD, SUB, MUL, DIV and NOT counts together
      // must equal those of the allowed ones, so none of the others appears.
      if (k.OnlyOps[0] != 0) {
        const int other = e.AddNum() + e.SubNum() + e.MulNum() + e.DivNum() + e.NotNum();
        auto count = [&](int32_t op) {
          switch (op) {
          case OpAdd: return e.AddNum();
          case OpSub: return e.SubNum();
          case OpMul: return e.MulNum();
          case OpDiv: return e.DivNum();
          case OpNot: return e.NotNum();
          default: return 1; // AND, OR: one node of their own
          }
        };
        // When both entries name the same operation it is counted once; for Operations2SubDivID
        // and 9-3-2, wanted is 2 SUB + 0 DIV and other is 2.
        const int wanted =
            count(k.OnlyOps[0]) + (k.OnlyOps[1] != k.OnlyOps[0] ? count(k.OnlyOps[1]) : 0);
        // The tree offers no AND or OR counters, so these kinds only compare the root's operation
        // and leave wanted unused.
        if (k.OnlyOps[0] != OpAnd && k.OnlyOps[0] != OpOr) {
          EXPECT_EQ(wanted, other) << where;
        } else {
          EXPECT_EQ(e.Operation, k.OnlyOps[0]) << where;
        }
      }
      EXPECT_GE(tasks.Expression().Subroutines, k.SubsMin) << where;
      EXPECT_LE(tasks.Expression().Subroutines, k.SubsMax) << where;
      EXPECT_EQ(ResultBits(), 8);
      EXPECT_FALSE(machine.SaveVideoHistory);
    }
  }
  // Each successful Generate executes the presenter once: 14 kinds times 150 seeds is 2100.
  EXPECT_EQ(presenter.Executed, 14 * 150);
}

TEST_F(AssignmentsArithm, ViewShowsTheExpressionRegisterAndSubroutines) {
  // A spec names the expression after "expr:", the result register after "->", and optionally a
  // subroutine demand after ";subs=".
  SetTask("expr:12+7->B");
  TTaskView v = tasks.View();
  EXPECT_EQ(v.Lines[0], "Вычислите значение выражения:");
  EXPECT_EQ(v.Lines[1], "12+7");
  EXPECT_EQ(v.Lines[2], "Можно использовать регистры A, B, C.");
  EXPECT_EQ(v.Lines[3], "Результат поместите в регистр B.");
  EXPECT_EQ(v.Lines[4], "");
  EXPECT_EQ(v.Opening, toDescription);
  EXPECT_FALSE(v.LetterGrid);
  SetTask("expr:2*3+4*5->A;subs=2");
  // The fifth line stays empty unless the task demands subroutines.
  EXPECT_EQ(tasks.View().Lines[4], "Использовать подпрограмм: 2");
}

TEST_F(AssignmentsArithm, TestModeGivesTheFixedExpressionsWithTheirOwnResult) {
  catalogue.TestMode = true;
  ASSERT_EQ(Generate(Operations3ID, 5), "Ok");
  EXPECT_EQ(tasks.Expression().Tree->AsString(), "152+30-(47+254)");
  EXPECT_EQ(tasks.Expression().Tree->Value, 137); // 182 - (301 mod 256), as the machine computes it
  ASSERT_EQ(Generate(Operations4ID, 5), "Ok");
  EXPECT_EQ(tasks.Expression().Tree->AsString(), "152/30-47*(254+128)");
  // With 8-bit wrap: 152/30 = 5, 254+128 = 382 becomes 126, 47*126 = 5922 becomes 34, and 5-34
  // wraps to 227.
  EXPECT_EQ(tasks.Expression().Tree->Value, 227);
}

TEST_F(AssignmentsArithm, DataBoundToTheComputerIsRefused) {
  // Data on an arithmetic kind is refused before anything is generated, so the presenter never
  // executes.
  catalogue.Tasks[AddID].Data = "5";
  EXPECT_EQ(Generate(AddID, 1), "Не реализовано");
  EXPECT_EQ(presenter.Executed, 0);
}

TEST_F(AssignmentsArithm, JudgementComparesValueOperationsAndNumbers) {
  struct Case {
    const char* Program;
    bool Passes;
  };
  // A program passes only with the value in the named register, the expression's operations in
  // equal number and each of its numbers used once; 0, AND and OR are not counted.
  const Case cases[] = {
      {"MOV A, 12\nADD A, 7", true},
      {"MOV B, 0\nMOV A, 12\nADD A, 7\nADD A, B", false}, // a second ADD
      {"MOV B, 0\nMOV A, 12\nADD A, 7\nMOV C, B", true},  // 0 is free
      {"MOV A, 19", false},                               // the result loaded directly
      {"MOV A, 12\nADD A, 7\nMOV B, 12", false},          // 12 used twice
      {"MOV B, 12\nADD B, 7", false},                     // the wrong register
      {"MOV A, 12\nADD A, 7\nAND A, 255", false},         // 255 is not in the expression
      {"MOV A, 12\nADD A, 7\nOR A, A", true},             // AND and OR are free
  };
  for (const auto& c : cases) {
    SetTask("expr:12+7->A");
    EXPECT_EQ(Passes(c.Program), c.Passes) << c.Program;
  }
  // ¬ is the spec's sign for NOT, and the result goes to C here.
  SetTask("expr:¬200->C");
  EXPECT_TRUE(Passes("MOV C, 200\nNOT C"));
}

TEST_F(AssignmentsArithm, SubroutineCountIsRequired) {
  const char* twoSubroutines =
      "MOV A, 2\nCALL m1\nMOV B, 4\nCALL m2\nADD A, B\nHLT\nm1: MUL A, 3\nRET\nm2: MUL B, 5\nRET";
  const char* oneSubroutine =
      "MOV A, 2\nMOV B, 3\nCALL m\nMOV C, A\nMOV A, 4\nMOV B, 5\nCALL m\nADD A, C\nHLT\n"
      "m: MUL A, B\nRET";
  // Both programs leave 2*3+4*5 = 26 in A with each number once; the first calls two subroutines,
  // the second one subroutine twice, which a demand of 2 refuses and no demand accepts.
  SetTask("expr:2*3+4*5->A;subs=2");
  EXPECT_TRUE(Passes(twoSubroutines));
  SetTask("expr:2*3+4*5->A;subs=2");
  EXPECT_FALSE(Passes(oneSubroutine));
  SetTask("expr:2*3+4*5->A");
  EXPECT_TRUE(Passes(oneSubroutine));
}

TEST_F(AssignmentsArithm, ResultRegisterFollowsTheRegisterTable) {
  ASSERT_EQ(machine.AddRegister("A", 16, ""), "Ok");
  ASSERT_EQ(machine.AddRegister("C", 16, ""), "Ok");
  // With A and C widened to 16 bits, the 8-bit register is preferred over the remaining 16-bit
  // ones.
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    ASSERT_EQ(Generate(AddID, seed), "Ok");
    EXPECT_EQ(tasks.Expression().Register, "B"); // the only register of 8 bits
  }
  ASSERT_EQ(machine.AddRegister("B", 16, ""), "Ok");
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    ASSERT_EQ(Generate(AddID, seed), "Ok");
    // Once no register has 8 bits, a 16-bit one is taken.
    EXPECT_EQ(ResultBits(), 16);
  }
  ASSERT_EQ(machine.AddRegister("D", 32, ""), "Ok");
  ASSERT_EQ(machine.AddRegister("SP", 32, ""), "Ok");
  for (const char* name : {"A", "B", "C"}) ASSERT_EQ(machine.AddRegister(name, 32, ""), "Ok");
  // With A, B, C, D and SP all 32 bits, no register fits and Generate returns this message instead
  // of a task.
  EXPECT_EQ(Generate(AddID, 1), "Нет регистра размером 8 или 16 бит для результата");
}

} // namespace
} // namespace tarvel::testing
