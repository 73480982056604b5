// Expressions as the tasks print them: read back with the usual reading, and the kind they
// stand for.
#include <vector>

#include "lib/Utf8.h"
#include "tasks/TaskKinds.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

namespace {

constexpr char32_t NotSign = 0x00AC;

class TExpressionParser {
public:
  explicit TExpressionParser(const std::string& text) : cps_(utf8::Decode(text)) {}

  // Parsing starts at level 5, the loosest priority; a tree is returned even when the status is a
  // failure.
  Status Parse(std::unique_ptr<TArithmNode>& tree) {
    tree = Level(5);
    // Blanks are skipped before the end test, so trailing spaces are not extra text.
    if (error_.empty() && (SkipBlanks(), pos_ < cps_.size())) Fail("лишний текст");
    return error_.empty() ? kOk : "Неверное выражение: " + error_;
  }

private:
  void SkipBlanks() {
    while (pos_ < cps_.size() && cps_[pos_] == ' ') ++pos_;
  }
  void Fail(const std::string& what) {
    if (!error_.empty()) return;
    // Only the first error is kept; its position counts code points from 1.
    error_ = what + (pos_ < cps_.size() ? " в позиции " + std::to_string(pos_ + 1) : " в конце");
  }
  // The binary operator at the current position (0 when none), and its length.
  int32_t PeekOperator(size_t& length) {
    SkipBlanks();
    length = 1;
    if (pos_ >= cps_.size()) return 0;
    switch (cps_[pos_]) {
    case '+': return OpAdd;
    case '-': return OpSub;
    case '*': return OpMul;
    case '/': return OpDiv;
    case 'V':
    case 'v': return OpOr;
    // A single & is not an operator, so parsing stops there and the rest is reported as extra
    // text.
    case '&': length = 2; return pos_ + 1 < cps_.size() && cps_[pos_ + 1] == '&' ? OpAnd : 0;
    default: return 0;
    }
  }
  // Each level parses its operands at the next tighter level and joins operators of exactly its
  // own priority from left to right, so 10-3-2 becomes (10-3)-2. Because V is priority 3, a+b V c
  // is read as a+(b V c).
  std::unique_ptr<TArithmNode> Level(int32_t priority) {
    if (priority <= 1) return Unary();
    auto left = Level(priority - 1);
    for (;;) {
      if (!error_.empty()) return left;
      size_t length = 0;
      const int32_t op = PeekOperator(length);
      if (op == 0 || Operations[static_cast<size_t>(op)].Priority != priority) return left;
      pos_ += length;
      auto node = std::make_unique<TArithmNode>(op, 0);
      node->Operand1 = std::move(left);
      node->Operand2 = Level(priority - 1);
      left = std::move(node);
    }
  }
  std::unique_ptr<TArithmNode> Unary() {
    SkipBlanks();
    if (pos_ < cps_.size() && cps_[pos_] == NotSign) {
      // Nested ¬ signs and brackets share one depth counter, at most 100 deep in all.
      if (++depth_ > MaxNesting) {
        Fail("слишком много знаков ¬ подряд");
        return std::make_unique<TArithmNode>(OpValue, 1);
      }
      ++pos_;
      auto node = std::make_unique<TArithmNode>(OpNot, 0);
      // ¬ takes only the next unary term, so ¬3+4 is (¬3)+4.
      node->Operand1 = Unary();
      --depth_;
      return node;
    }
    if (pos_ < cps_.size() && cps_[pos_] == '(') {
      // A bound on nesting keeps a hostile text from exhausting the stack.
      if (++depth_ > MaxNesting) {
        Fail("слишком много вложенных скобок");
        return std::make_unique<TArithmNode>(OpValue, 1);
      }
      ++pos_;
      auto inner = Level(5);
      --depth_;
      SkipBlanks();
      if (pos_ < cps_.size() && cps_[pos_] == ')')
        ++pos_;
      else
        Fail("нет закрывающей скобки");
      return inner;
    }
    const size_t start = pos_;
    int64_t value = 0;
    // Reading stops once the value passes 255, so long digit strings cannot overflow: 2560 reads
    // 2, 25, 256 and stops.
    while (pos_ < cps_.size() && cps_[pos_] >= '0' && cps_[pos_] <= '9' && value <= 255)
      value = value * 10 + (cps_[pos_++] - '0');
    if (pos_ == start) {
      Fail("ожидается число");
    } else if (value < 1 || value > 255) {
      // The position goes back to the number's start, so the error points at the number itself; 0
      // and 007 are read as 0 and 7.
      pos_ = start;
      Fail("число должно быть от 1 до 255");
    }
    // A leaf is returned even on failure, so the tree never holds a null operand; the failure is
    // carried in error_.
    return std::make_unique<TArithmNode>(OpValue, static_cast<int32_t>(value));
  }

  static constexpr int MaxNesting = 100;
  std::vector<char32_t> cps_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;
};

// Collects the operation codes in pre-order; leaves add nothing.
void Collect(const TArithmNode& n, std::vector<int32_t>& ops) {
  if (n.IsLeaf()) return;
  ops.push_back(n.Operation);
  if (n.Operand1) Collect(*n.Operand1, ops);
  if (n.OperandsCount() == 2 && n.Operand2) Collect(*n.Operand2, ops);
}

} // namespace

Status ParseExpression(const std::string& text, std::unique_ptr<TArithmNode>& tree) {
  return TExpressionParser(text).Parse(tree);
}

int32_t ExpressionKind(const TArithmNode& tree) {
  std::vector<int32_t> ops;
  Collect(tree, ops);
  uint32_t used = 0;
  // Each code sets its own bit: 5+3*2 gives bits 1 and 3.
  for (int32_t op : ops) used |= 1u << op;
  const auto count = static_cast<int32_t>(ops.size());
  // The first kind in table order whose operation count and allowed-operation mask both fit is the
  // answer, and 0 means none fits.
  for (const TTaskKind& kind : kTaskKinds) {
    const TExpressionShape& shape = kind.Expression;
    if (count >= shape.MinOps && count <= shape.MaxOps && (used & ~shape.OpsMask) == 0)
      return kind.Id;
  }
  return 0;
}

} // namespace tarvel
