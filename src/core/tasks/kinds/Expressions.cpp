// Generation, presentation and judgement of the arithmetic and logic tasks.
#include "tasks/kinds/Expressions.h"

#include <algorithm>

#include "interpreter/Instructions.h"
#include "lib/Utf8.h"
#include "statistics/Statistics.h"

namespace tarvel {

namespace {

// Counted per call, so a nested node starts again at 0 each time its parent retries;
// MaxParameterWork is what caps the total.
constexpr int32_t MaxParameterAttempts = 10000; // attempts 0 ... 10000 at every operation node
// How many times a whole set of operations is drawn anew when the number search hangs.
constexpr int32_t MaxOperationDraws = 20;
// Passed down the recursion by reference and decremented before each attempt at any node.
constexpr int64_t MaxParameterWork = 200000; // node attempts of one parameter search
// Callers compare a Status with this text to tell a hang, worth a new draw of operations, from any
// other failure.
const char* const HangMessage = "Зависание при подборе параметров";

// Numbers that teach little are drawn again: an AND or OR whose answer is one of its operands
// (107 && 255), a quotient of 1, a factor of 0 ((76-76)*5).
bool Dull(const TArithmNode& n) {
  // A missing operand counts as 0; for a one-operand node the second value is unused, since only
  // the cases below read it.
  const int32_t l = n.Operand1 ? n.Operand1->Value : 0;
  const int32_t r = n.Operand2 ? n.Operand2->Value : 0;
  switch (n.Operation) {
  case OpAnd:
  case OpOr: return n.Value == l || n.Value == r;
  case OpDiv: return n.Value == 1;
  // A leaf is drawn as 1 + RandomInt(255), so a zero factor comes from a subtree such as (76-76).
  case OpMul: return l == 0 || r == 0;
  default: return false;
  }
}

// A leaf's value stays 0 until SetParametersWithin draws it.
std::unique_ptr<TArithmNode> Leaf() { return std::make_unique<TArithmNode>(OpValue, 0); }

std::unique_ptr<TArithmNode> Binary(int32_t op, std::unique_ptr<TArithmNode> l,
                                    std::unique_ptr<TArithmNode> r) {
  auto n = std::make_unique<TArithmNode>(op, 0);
  n->Operand1 = std::move(l);
  n->Operand2 = std::move(r);
  return n;
}

// Overwrites operations (pre-order) and leaves (left to right) keeping the shape.
void Overwrite(TArithmNode& n, const std::vector<int32_t>& ops, size_t& oi,
               const std::vector<int32_t>& leaves, size_t& li) {
  // Lists shorter than the tree leave the remaining nodes as they are; extra entries are ignored.
  if (n.IsLeaf()) {
    if (li < leaves.size()) n.Value = leaves[li++];
    return;
  }
  if (oi < ops.size()) n.Operation = ops[oi++];
  if (n.Operand1) Overwrite(*n.Operand1, ops, oi, leaves, li);
  // A one-operand node such as NOT walks only Operand1.
  if (n.OperandsCount() == 2 && n.Operand2) Overwrite(*n.Operand2, ops, oi, leaves, li);
}

// Every attempt at every node draws all numbers below it afresh, so nested nodes multiply their
// attempts; the shared work limit keeps one generation well under a second however the
// operations fell (six operations could otherwise take minutes).
Status SetParametersWithin(TAssignments& a, TArithmNode& opNode, int64_t& work) {
  for (int32_t i = 0;; ++i) {
    if (work-- <= 0) return HangMessage;
    bool drawn = true;
    // Both operands are drawn before the node is calculated; for a one-operand node the loop stops
    // before Operand2.
    for (TArithmNode* operand : {opNode.Operand1.get(), opNode.Operand2.get()}) {
      if (operand == opNode.Operand2.get() && opNode.OperandsCount() != 2) break;
      if (!operand) continue;
      if (operand->IsLeaf()) {
        operand->Value = 1 + a.RandomInt(255);
      } else if (!IsOk(SetParametersWithin(a, *operand, work))) {
        drawn = false;
        break;
      }
    }
    if (drawn) {
      Status s = opNode.Calculate();
      if (IsOk(s) && !Dull(opNode)) return kOk;
      // An unknown operation is returned at once, since no new numbers could fix it; other
      // Calculate failures, such as a value out of range, lead to another draw.
      if (s.rfind("Неизвестная операция", 0) == 0) return s;
    }
    // Checked after the attempt, so attempt 10000 is the last one made.
    if (i >= MaxParameterAttempts) return HangMessage;
  }
}

// Each top-level search gets a fresh budget, so each redraw of operations gets one too.
Status SetParameters(TAssignments& a, TArithmNode& opNode) {
  int64_t work = MaxParameterWork;
  return SetParametersWithin(a, opNode, work);
}

// The right operand is made and expanded before the left, so operations go to the right side
// first. With count 3 the root leaves 2: Operand2 and Operand1 each take one, giving (a o b) o (c
// o d).
void AddNodes(TAssignments& a, TArithmNode& opNode, int32_t& opsCount) {
  auto next = [&]() {
    if (opsCount > 0) {
      --opsCount;
      return std::make_unique<TArithmNode>(1 + a.RandomInt(4), 0);
    }
    return Leaf();
  };
  opNode.Operand2 = next();
  opNode.Operand1 = next();
  if (!opNode.Operand2->IsLeaf()) AddNodes(a, *opNode.Operand2, opsCount);
  if (!opNode.Operand1->IsLeaf()) AddNodes(a, *opNode.Operand1, opsCount);
}

// In test mode the fixed operations and numbers replace the drawn ones in the same shape. The
// result register is an 8-bit one if the machine has one, else a 16-bit one.
Status FinishArithmTask(TAssignments& a, std::unique_ptr<TArithmNode> tree,
                        const TExpressionRules& rules) {
  if (a.Catalogue().TestMode && !rules.TestOperations.empty()) {
    size_t oi = 0, li = 0;
    Overwrite(*tree, rules.TestOperations, oi, rules.TestNumbers, li);
    // The stored result follows the expression shown, so the right program is accepted.
    tree->Calculate();
  }
  TMachine& machine = a.Machine();
  int32_t reg = machine.RandomRegIndex(8, a.Random());
  if (reg < 0) reg = machine.RandomRegIndex(16, a.Random());
  if (reg < 0) return "Нет регистра размером 8 или 16 бит для результата";
  // The register is kept by name; JudgeExpression looks its index up again by that name.
  TExpressionTask task{std::move(tree), machine.RegisterDescriptions[static_cast<size_t>(reg)].Name,
                       0};
  // A span of 0 leaves Subroutines at 0, which the judge takes as no subroutine requirement.
  if (rules.SubroutinesSpan > 0)
    task.Subroutines = rules.SubroutinesFrom + a.RandomInt(rules.SubroutinesSpan);
  std::string line = "Задано выражение " + task.Tree->AsString() + " -> " + task.Register;
  if (rules.SubroutinesSpan > 0) line += " подпрограмм: " + std::to_string(task.Subroutines);
  a.Log(line);
  a.SetState(std::move(task));
  a.Present();
  return kOk;
}

// The commands counted against the operations of the expression; AND and OR are free.
constexpr std::pair<int32_t, TOpCode> CountedOperations[] = {{OpAdd, TOpCode::Add},
                                                             {OpSub, TOpCode::Sub},
                                                             {OpMul, TOpCode::Mul},
                                                             {OpDiv, TOpCode::Div},
                                                             {OpNot, TOpCode::Not}};

} // namespace

Status GenerateOneOperation(TAssignments& a, int32_t operation) {
  std::unique_ptr<TArithmNode> tree;
  // NOT gets a single leaf operand; every other operation gets two.
  if (operation == OpNot) {
    tree = std::make_unique<TArithmNode>(OpNot, 0);
    tree->Operand1 = Leaf();
  } else {
    tree = Binary(operation, Leaf(), Leaf());
  }
  if (!a.CurrentTask().Data.empty()) return "Не реализовано";
  Status s = SetParameters(a, *tree);
  if (!IsOk(s)) return s;
  return FinishArithmTask(a, std::move(tree), {});
}

Status GenerateTwoOperations(TAssignments& a, int32_t first, int32_t second) {
  auto draw = [&]() {
    // first 0 means each operation is drawn from the four codes; otherwise each is first or second
    // with even odds, so both may come out the same.
    if (first == 0) return 1 + a.RandomInt(4);
    return a.RandomReal() < 0.5 ? first : second;
  };
  std::unique_ptr<TArithmNode> tree;
  auto build = [&]() {
    const int32_t op1 = draw();
    const int32_t op2 = draw();
    // The shape is always op1(leaf, op2(leaf, leaf)); only the operations change between draws.
    tree = Binary(op1, Leaf(), Binary(op2, Leaf(), Leaf()));
  };
  build();
  if (!a.CurrentTask().Data.empty()) return "Не реализовано";
  Status s = SetParameters(a, *tree);
  // Only a hang leads to a new draw, up to MaxOperationDraws builds in all; any other failure is
  // returned as it is.
  for (int32_t redraw = 1; s == HangMessage && redraw < MaxOperationDraws; ++redraw) {
    build();
    s = SetParameters(a, *tree);
  }
  if (!IsOk(s)) return s;
  return FinishArithmTask(a, std::move(tree), {});
}

Status GenerateOperations(TAssignments& a, int32_t count, const TExpressionRules& rules) {
  if (!a.CurrentTask().Data.empty()) return "Не реализовано";
  // Some drawn operations admit almost no numbers ((a+b)*(c+d) must stay within 255): such a
  // draw is given up for new operations rather than leaving the pupil without a task.
  Status s;
  std::unique_ptr<TArithmNode> tree;
  for (int32_t draw = 0; draw < MaxOperationDraws; ++draw) {
    tree = std::make_unique<TArithmNode>(1 + a.RandomInt(4), 0);
    // The root is already one operation, so count 3 leaves 2 for AddNodes.
    int32_t left = count - 1;
    AddNodes(a, *tree, left);
    s = SetParameters(a, *tree);
    // Stops on success and on any failure other than a hang.
    if (s != HangMessage) break;
  }
  if (!IsOk(s)) return s;
  return FinishArithmTask(a, std::move(tree), rules);
}

// Checks in order: the result register, the count of each counted command, how often each number
// of the expression occurs, numbers the expression lacks, then subroutines; the first mismatch is
// the reason.
TTaskResult JudgeExpression(TAssignments& a) {
  const TMachine& machine = a.Machine();
  const TStatistics& stats = a.Statistics();
  const TExpressionTask& task = a.Expression();
  if (!task.Tree) return Refused("у задания нет выражения");
  const int32_t index = machine.RegWithNameIndex(task.Register);
  const auto reg = static_cast<size_t>(index);
  if (index < 0 || reg >= machine.Registers.size()) return Refused("нет регистра для результата");
  const TArithmNode& e = *task.Tree;
  if (machine.Registers[reg] != e.Value)
    return Refused("в регистре " + machine.RegisterDescriptions[reg].Name + " число " +
                   std::to_string(machine.Registers[reg]) + ", а должно быть " +
                   std::to_string(e.Value));
  for (const auto& [op, command] : CountedOperations) {
    const std::string counter(InstructionOf(command).Counter);
    const int64_t done = stats.PropertyValue(CatCommand, counter);
    const int32_t needed = e.OperationCount(op);
    // Counts must match exactly: an expression with two additions needs Add counted exactly twice,
    // no fewer and no more.
    if (done != needed)
      return Refused("команда " + counter + " выполнена " + Times(done) + ", а нужно " +
                     Times(needed));
  }
  TValues values;
  e.GetValues(values);
  // Each number must occur as often as in the expression: 30+30 needs 30 counted twice.
  for (const auto& v : values) {
    const int64_t used = stats.PropertyValue(CatNumber, std::to_string(v.Val));
    if (used != v.Count)
      return Refused("число " + std::to_string(v.Val) + " встречается в программе " + Times(used) +
                     ", а в выражении " + Times(v.Count));
  }
  // The counts above matching, only a number the expression lacks can be left.
  for (const TProperty& p : stats.Data()) {
    // 0 may appear in the program even when the expression has none.
    if (p.Category != CatNumber || p.Name == "0") continue;
    const bool inExpression = std::any_of(values.begin(), values.end(), [&](const TValue& v) {
      return std::to_string(v.Val) == p.Name;
    });
    if (!inExpression)
      return Refused("число " + p.Name +
                     " есть в программе, а в выражении его нет (кроме чисел выражения можно "
                     "только 0)");
  }
  // A required count of 0 skips both subroutine checks.
  if (task.Subroutines != 0) {
    const int32_t called = stats.CatPropertiesCount(CatSubroutineCall);
    if (called != task.Subroutines)
      return Refused("подпрограмм " + std::to_string(called) + ", а нужно " +
                     std::to_string(task.Subroutines));
    if (stats.MinSubroutineLength() < 1)
      return Refused("в каждой подпрограмме перед RET должна выполниться хотя бы одна строка");
  }
  return Accepted();
}

void ExpressionLines(const TAssignments& a, TTaskView& v) {
  v.Lines[0] = "Вычислите значение выражения:";
  const TExpressionTask& task = a.Expression();
  v.Lines[1] = task.Tree ? task.Tree->AsString() : "";
  v.Lines[2] = "Можно использовать регистры " + a.Machine().RegistersNames(8) + ".";
  v.Lines[3] = "Результат поместите в регистр " + task.Register + ".";
  // The subroutine line is only set when a count is required.
  if (task.Subroutines >= 1)
    v.Lines[4] = "Использовать подпрограмм: " + std::to_string(task.Subroutines);
}

// Reads "expression->register" with an optional ";subs=N" after the register. For
// "152-30->R;subs=2" the last "->" splits off " R;subs=2", the option gives 2 subroutines and the
// register is "R". The state is stored even when the expression fails to parse; the kind is set
// only on success.
Status ParseExpressionSpec(const TSpecText& t, TTaskSpec& spec) {
  TExpressionTask task;
  const std::string& rest = t.Rest;
  const size_t arrow = rest.rfind("->");
  if (arrow == std::string::npos) return "В задании expr нет \"->\" и имени регистра";
  std::string target = rest.substr(arrow + 2);
  const size_t semicolon = target.find(';');
  if (semicolon != std::string::npos) {
    const std::string option = utf8::Trim(target.substr(semicolon + 1));
    if (option.rfind("subs=", 0) != 0 || !SpecNumber(option.substr(5), task.Subroutines) ||
        task.Subroutines < 0)
      return "Неверное указание числа подпрограмм: " + option;
    target = target.substr(0, semicolon);
  }
  task.Register = utf8::Trim(target);
  if (task.Register.empty()) return "В задании expr не указан регистр";
  Status s = ParseExpression(rest.substr(0, arrow), task.Tree);
  if (IsOk(s)) spec.Kind = ExpressionKind(*task.Tree);
  spec.State = std::move(task);
  return InSpec(s, t);
}

// Writes the form ParseExpressionSpec reads, without spaces, so the printed spec parses back to
// the same task.
std::string PrintExpressionSpec(const TAssignments& a) {
  const TExpressionTask& task = a.Expression();
  if (!task.Tree) return "";
  std::string spec = task.Tree->AsString() + "->" + task.Register;
  if (task.Subroutines > 0) spec += ";subs=" + std::to_string(task.Subroutines);
  return spec;
}

namespace kinds {

// Each kind fixes its operation or pair; GenerateTwo passes 0 so both operations are drawn freely.
Status GenerateAdd(TAssignments& a) { return GenerateOneOperation(a, OpAdd); }
Status GenerateSub(TAssignments& a) { return GenerateOneOperation(a, OpSub); }
Status GenerateMul(TAssignments& a) { return GenerateOneOperation(a, OpMul); }
Status GenerateDiv(TAssignments& a) { return GenerateOneOperation(a, OpDiv); }
Status GenerateNot(TAssignments& a) { return GenerateOneOperation(a, OpNot); }
Status GenerateAnd(TAssignments& a) { return GenerateOneOperation(a, OpAnd); }
Status GenerateOr(TAssignments& a) { return GenerateOneOperation(a, OpOr); }
Status GenerateAddMul(TAssignments& a) { return GenerateTwoOperations(a, OpMul, OpAdd); }
Status GenerateSubDiv(TAssignments& a) { return GenerateTwoOperations(a, OpDiv, OpSub); }
Status GenerateTwo(TAssignments& a) { return GenerateTwoOperations(a, 0, 0); }

// The test mode gives the three- and four-operation kinds a fixed expression, the one the
// teacher's sample programs solve.
Status GenerateThree(TAssignments& a) {
  // In test mode, operations go pre-order over the shape (a o b) o (c o d): Sub at the root, Add
  // on the left, Add on the right, with 152 and 30 on the left and 47 and 254 on the right. The
  // two zeros leave no subroutine requirement.
  static const TExpressionRules rules{0, 0, {OpSub, OpAdd, OpAdd}, {152, 30, 47, 254}};
  return GenerateOperations(a, 3, rules);
}
Status GenerateFour(TAssignments& a) {
  static const TExpressionRules rules{2, 2, {OpSub, OpDiv, OpMul, OpAdd}, {152, 30, 47, 254, 128}};
  return GenerateOperations(a, 4, rules);
}
// Five and six operations have no test expression, so the drawn one stays in test mode too.
Status GenerateFive(TAssignments& a) { return GenerateOperations(a, 5, {2, 3, {}, {}}); }
Status GenerateSix(TAssignments& a) { return GenerateOperations(a, 6, {2, 4, {}, {}}); }

} // namespace kinds
} // namespace tarvel
