#pragma once
// An arithmetic or logic expression as a tree: inner nodes are operations, leaves numbers.
// It prints itself as the pupil sees it, evaluates with the machine's 8-bit rules and says why
// an operation would not suit a task.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/Status.h"

namespace tarvel {

constexpr int32_t OpValue = 0;
constexpr int32_t OpAdd = 1;
constexpr int32_t OpSub = 2;
constexpr int32_t OpMul = 3;
constexpr int32_t OpDiv = 4;
constexpr int32_t OpOr = 5;
constexpr int32_t OpAnd = 6;
constexpr int32_t OpNot = 7;

struct TOperation {
  const char* Name;
  int32_t Priority; // smaller binds tighter
  int32_t Operands;
};

// Indexed by operation code 1 ... 7; entry 0 is the leaf.
using TOperations = std::array<TOperation, 8>;
inline constexpr TOperations Operations = {{{"", 0, 0},
                                            {"+", 5, 2},
                                            {"-", 5, 2},
                                            {"*", 4, 2},
                                            {"/", 4, 2},
                                            {" V ", 3, 2},
                                            {" && ", 2, 2},
                                            {"¬", 1, 1}}};

struct TValue {
  int32_t Val = 0;
  int32_t Count = 0;
};
using TValues = std::vector<TValue>;

class TArithmNode {
public:
  TArithmNode(int32_t theOperation, int32_t theValue) : Operation(theOperation), Value(theValue) {}

  // The text the pupil reads. Brackets stay wherever leaving them out would change the value
  // under the usual reading (left to right, * / before + -, integer division).
  std::string AsString() const;
  Status Calculate();
  int32_t AddNum() const { return Count(OpAdd); }
  int32_t SubNum() const { return Count(OpSub); }
  int32_t MulNum() const { return Count(OpMul); }
  int32_t DivNum() const { return Count(OpDiv); }
  int32_t NotNum() const { return Count(OpNot); }
  // Nodes of the operation Op in the tree.
  int32_t OperationCount(int32_t op) const { return Count(op); }
  void GetValues(TValues& values) const;

  bool IsLeaf() const { return Operation == OpValue; }
  // Operands of this node's operation (0 for a leaf or an unknown code).
  int32_t OperandsCount() const;

  int32_t Operation;
  int32_t Value;
  std::unique_ptr<TArithmNode> Operand1;
  std::unique_ptr<TArithmNode> Operand2;

private:
  int32_t Count(int32_t op) const;
};

} // namespace tarvel
