// Expression trees: printing with the fewest brackets, 8-bit verdicts, counts, number lists.
#include <gtest/gtest.h>

#include "tasks/ArithmNode.h"

namespace tarvel {
namespace {

using PNode = std::unique_ptr<TArithmNode>;

PNode N(int32_t v) { return std::make_unique<TArithmNode>(OpValue, v); }
// Builds an operator node that owns its operands; a unary operator leaves Operand2 null.
PNode Op(int32_t op, PNode l, PNode r = nullptr) {
  auto n = std::make_unique<TArithmNode>(op, 0);
  n->Operand1 = std::move(l);
  n->Operand2 = std::move(r);
  return n;
}

// Brackets stay only where dropping them would change the value. Examples: 1+(2-3) and 2*(6/3)
// keep theirs, while 1+2+3 and 9-3-2 need none.
TEST(ArithmNode, AsStringUsesBracketsOnlyWhereTheValueNeedsThem) {
  struct Case {
    PNode Tree;
    const char* Text;
  };
  Case cases[] = {
      {N(17), "17"},
      {Op(OpNot, N(200)), "¬200"},
      {Op(OpSub, Op(OpAdd, N(1), N(2)), Op(OpAdd, N(3), N(4))), "1+2-(3+4)"},
      {Op(OpMul, Op(OpAdd, N(1), N(2)), N(3)), "(1+2)*3"},
      {Op(OpAdd, N(1), Op(OpAdd, N(2), N(3))), "1+2+3"},
      {Op(OpAdd, N(1), Op(OpSub, N(2), N(3))), "1+(2-3)"},
      {Op(OpDiv, N(8), Op(OpMul, N(2), N(2))), "8/(2*2)"},
      {Op(OpMul, N(2), Op(OpMul, N(3), N(4))), "2*3*4"},
      {Op(OpSub, N(1), Op(OpMul, N(2), N(3))), "1-2*3"},
      {Op(OpDiv, Op(OpMul, N(2), N(3)), N(4)), "2*3/4"},
      {Op(OpMul, N(2), Op(OpDiv, N(6), N(3))), "2*(6/3)"},
      {Op(OpSub, Op(OpSub, N(9), N(3)), N(2)), "9-3-2"},
      {Op(OpOr, N(5), N(6)), "5 V 6"},
      {Op(OpAnd, Op(OpOr, N(1), N(2)), N(3)), "(1 V 2) && 3"},
      {Op(OpNot, Op(OpAdd, N(1), N(2))), "¬1+2"}, // NOT never brackets its operand
      {Op(OpSub, Op(OpAdd, N(152), N(30)), Op(OpAdd, N(47), N(254))), "152+30-(47+254)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Tree->AsString(), c.Text);
}

// Results wrap to 8 bits: 200+100=300 is stored as 44, and 5-10 as 251. Multiplying by 1, dividing
// by 0, and a numerator smaller than the denominator leave Value at its previous 77. Division
// truncates, so 7/2 gives 3.
TEST(ArithmNode, CalculateStoresTheWrappedValueAndGivesItsVerdict) {
  struct Case {
    int32_t Op, L, R;
    int32_t Value; // stored afterwards (the node starts at 77)
    const char* Status;
  };
  const Case cases[] = {
      {OpAdd, 200, 100, 44, "Переполнение"},
      {OpAdd, 100, 155, 255, "Ok"},
      {OpAdd, 100, 156, 0, "Переполнение"},
      {OpSub, 5, 10, 251, "Отрицательное число"},
      {OpSub, 5, 5, 0, "Ok"},
      {OpMul, 1, 7, 77, "Умножение на 1"},
      {OpMul, 7, 1, 77, "Умножение на 1"},
      {OpMul, 16, 16, 0, "Переполнение"},
      {OpMul, 15, 17, 255, "Ok"},
      {OpDiv, 7, 0, 77, "Деление на 0"},
      {OpDiv, 3, 7, 77, "Числитель меньше знаменателя"},
      {OpDiv, 7, 2, 3, "Ok"},
      {OpOr, 15, 240, 255, "Ok"},
      {OpAnd, 12, 10, 8, "Ok"},
  };
  for (const auto& c : cases) {
    auto n = Op(c.Op, N(c.L), N(c.R));
    // Presetting 77 shows whether Calculate wrote a value.
    n->Value = 77;
    EXPECT_EQ(n->Calculate(), c.Status) << c.Op << " " << c.L << " " << c.R;
    EXPECT_EQ(n->Value, c.Value) << c.Op << " " << c.L << " " << c.R;
  }
  auto notZero = Op(OpNot, N(0));
  EXPECT_EQ(notZero->Calculate(), "Ok");
  // NOT of 0 is 255 in 8 bits.
  EXPECT_EQ(notZero->Value, 255);
  TArithmNode unknown(9, 0);
  EXPECT_EQ(unknown.Calculate(), "Неизвестная операция 9");
}

TEST(ArithmNode, InnerVerdictsAreNotPassedOnButValuesAreRefreshed) {
  // The inner 200+100 wraps to 44 and its overflow verdict is not passed up, so 44-4=40 gives
  // "Ok".
  auto t = Op(OpSub, Op(OpAdd, N(200), N(100)), N(4)); // 44 - 4
  EXPECT_EQ(t->Calculate(), "Ok");
  EXPECT_EQ(t->Value, 40);
}

TEST(ArithmNode, CountsAndNumberList) {
  // The tree is 5*7+5*¬3. GetValues lists distinct leaf values in first-seen order, with 5 counted
  // twice.
  auto t = Op(OpAdd, Op(OpMul, N(5), N(7)), Op(OpMul, N(5), Op(OpNot, N(3))));
  EXPECT_EQ(t->MulNum(), 2);
  EXPECT_EQ(t->AddNum(), 1);
  EXPECT_EQ(t->SubNum(), 0);
  EXPECT_EQ(t->DivNum(), 0);
  EXPECT_EQ(t->NotNum(), 1);
  TValues values;
  t->GetValues(values);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].Val, 5);
  EXPECT_EQ(values[0].Count, 2);
  EXPECT_EQ(values[1].Val, 7);
  EXPECT_EQ(values[2].Val, 3);

  auto leaf = N(9);
  // A lone leaf has no operators of any kind.
  EXPECT_EQ(leaf->AddNum() + leaf->SubNum() + leaf->MulNum() + leaf->DivNum() + leaf->NotNum(), 0);
}

} // namespace
} // namespace tarvel
