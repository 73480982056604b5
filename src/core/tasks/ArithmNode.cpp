// Expression trees of the arithmetic and logic tasks.
#include "tasks/ArithmNode.h"

namespace tarvel {

namespace {

// Only operations in this range index Operations; any other code makes OperandsCount return 0 and
// AsString print Value.
bool KnownOperation(int32_t op) { return op >= OpAdd && op <= OpNot; }

} // namespace

int32_t TArithmNode::OperandsCount() const {
  return KnownOperation(Operation) ? Operations[static_cast<size_t>(Operation)].Operands : 0;
}

// A larger Priority binds more loosely, so a left operand is bracketed only when its priority
// exceeds this node's. A right operand is also bracketed at equal priority: a-(b-c) keeps its
// brackets and a+(b+c) drops them.
std::string TArithmNode::AsString() const {
  if (!KnownOperation(Operation)) return std::to_string(Value);
  const TOperation& op = Operations[static_cast<size_t>(Operation)];
  if (op.Operands == 1) return std::string(op.Name) + (Operand1 ? Operand1->AsString() : "");
  auto priority = [](const TArithmNode& n) {
    return Operations[static_cast<size_t>(n.Operation)].Priority;
  };
  std::string left = Operand1 ? Operand1->AsString() : "";
  if (Operand1 && KnownOperation(Operand1->Operation) && priority(*Operand1) > op.Priority)
    left = "(" + left + ")";
  std::string right = Operand2 ? Operand2->AsString() : "";
  if (Operand2 && KnownOperation(Operand2->Operation) && priority(*Operand2) >= op.Priority) {
    // a+(b+c) and a*(b*c) keep their value without brackets; a-(b-c), a/(b*c) do not, nor
    // a*(b/c*d): read from the left, the integer division would come after a*b.
    const bool associative =
        Operand2->Operation == Operation &&
        (Operation == OpAdd || (Operation == OpMul && Operand2->DivNum() == 0));
    if (!associative) right = "(" + right + ")";
  }
  return left + op.Name + right;
}

// The operands' statuses are ignored; only this node's status is returned. Results are kept in
// 0..255 where the code wraps them: 200+100 gives 44 with "Переполнение", and 3-5 gives 254 with
// "Отрицательное число".
Status TArithmNode::Calculate() {
  if (Operation == OpValue) return kOk;
  if (!KnownOperation(Operation)) return "Неизвестная операция " + std::to_string(Operation);
  if (Operand1) Operand1->Calculate();
  if (OperandsCount() == 2 && Operand2) Operand2->Calculate();
  const int32_t l = Operand1 ? Operand1->Value : 0;
  const int32_t r = Operand2 ? Operand2->Value : 0;
  switch (Operation) {
  case OpAdd:
    Value = l + r;
    if (Value >= 256) {
      Value %= 256;
      return "Переполнение";
    }
    return kOk;
  case OpSub:
    Value = l - r;
    if (Value < 0) {
      Value = ((Value + 256) % 256 + 256) % 256;
      return "Отрицательное число";
    }
    return kOk;
  case OpMul: {
    // Returns before Value is assigned, so the node keeps its previous Value; the division
    // refusals below do the same.
    if (l == 1 || r == 1) return "Умножение на 1";
    const int64_t product = static_cast<int64_t>(l) * r;
    Value = static_cast<int32_t>(product >= 256 ? product % 256 : product);
    return product >= 256 ? "Переполнение" : kOk;
  }
  case OpDiv:
    if (r == 0) return "Деление на 0";
    if (l < r) return "Числитель меньше знаменателя";
    Value = l / r;
    return kOk;
  case OpOr: Value = (l | r) & 255; return kOk;
  case OpAnd: Value = (l & r) & 255; return kOk;
  case OpNot: Value = (~l) & 255; return kOk;
  }
  return kOk;
}

// Counts this node and its descendants whose Operation equals op; value leaves add nothing.
int32_t TArithmNode::Count(int32_t op) const {
  if (Operation == OpValue) return 0;
  int32_t n = Operation == op ? 1 : 0;
  if (Operand1) n += Operand1->Count(op);
  if (OperandsCount() == 2 && Operand2) n += Operand2->Count(op);
  return n;
}

// Collects each distinct leaf value with its number of occurrences, in the order the values are
// first met from left to right; values passed in are extended, not reset.
void TArithmNode::GetValues(TValues& values) const {
  if (Operation == OpValue) {
    for (auto& v : values)
      if (v.Val == Value) {
        ++v.Count;
        return;
      }
    values.push_back({Value, 1});
    return;
  }
  if (Operand1) Operand1->GetValues(values);
  if (OperandsCount() == 2 && Operand2) Operand2->GetValues(values);
}

} // namespace tarvel
