// Generation and judgement of the arithmetic and logic tasks.
#include <algorithm>

#include "interpreter/Instructions.h"
#include "lib/LogFile.h"
#include "statistics/Statistics.h"
#include "tasks/Assignments.h"

namespace tarvel {

namespace {

// The check runs after each attempt with i counting from 0, so one node can make up to 10001
// attempts; in practice the shared work limit usually stops the search long before that.
constexpr int32_t MaxParameterAttempts = 10000; // attempts 0 ... 10000 at every operation node
// Total draws of operations a generator tries when the number search gives up; the first draw
// counts, so at most 20 trees are built.
constexpr int32_t MaxOperationDraws = 20;
// Each attempt at any node takes one unit, nested nodes included; SetParameters refills it, so
// every top-level search gets its own budget.
constexpr int64_t MaxParameterWork = 200000; // node attempts of one SetParameters
// Returned both when the budget and when the attempt limit runs out; the generators compare
// statuses against this constant to tell a draw of operations that admits no numbers from any
// other failure.
const char* const HangMessage = "Зависание при подборе параметров";

// Numbers that teach little are drawn again: an AND or OR whose answer is one of its operands
// (107 && 255), a quotient of 1, a factor of 0 ((76-76)*5).
bool Dull(const TArithmNode& n) {
  // A missing operand counts as 0; for NOT this only matters in the default branch, which ignores
  // it.
  const int32_t l = n.Operand1 ? n.Operand1->Value : 0;
  const int32_t r = n.Operand2 ? n.Operand2->Value : 0;
  switch (n.Operation) {
  case OpAnd:
  // For example 12 && 10 = 8 is kept, but 12 V 4 = 12 is drawn again because the answer equals the
  // left operand.
  case OpOr: return n.Value == l || n.Value == r;
  case OpDiv: return n.Value == 1;
  case OpMul: return l == 0 || r == 0;
  default: return false;
  }
}

// Leaves start at 0; SetParametersWithin writes their numbers before anything is calculated.
std::unique_ptr<TArithmNode> Leaf() { return std::make_unique<TArithmNode>(OpValue, 0); }

// Takes ownership of both subtrees and hangs them under a new node whose value is still 0.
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
  if (n.IsLeaf()) {
    // Once the leaf list runs out, the remaining leaves keep their drawn numbers; operations at
    // the next step behave the same way.
    if (li < leaves.size()) n.Value = leaves[li++];
    return;
  }
  if (oi < ops.size()) n.Operation = ops[oi++];
  if (n.Operand1) Overwrite(*n.Operand1, ops, oi, leaves, li);
  // A one-operand node visits only Operand1, so a NOT uses up one operation and the leaves under
  // its single operand.
  if (n.OperandsCount() == 2 && n.Operand2) Overwrite(*n.Operand2, ops, oi, leaves, li);
}

} // namespace

int32_t TAssignments::RandomInt(int32_t n) {
  // Returning 0 for n of 1 or less avoids building a distribution whose upper bound would be below
  // 0, and no number is taken from the engine.
  if (n <= 1) return 0;
  return std::uniform_int_distribution<int32_t>(0, n - 1)(random_);
}

double TAssignments::RandomReal() {
  return std::uniform_real_distribution<double>(0.0, 1.0)(random_);
}

// Generators call this rather than SetParametersWithin, so that each tree starts with a full
// budget.
Status TAssignments::SetParameters(TArithmNode& opNode) {
  parameterWork_ = MaxParameterWork;
  return SetParametersWithin(opNode);
}

// Every attempt at every node draws all numbers below it afresh, so nested nodes multiply their
// attempts; the shared work limit keeps one generation well under a second however the
// operations fell (six operations could otherwise take minutes).
Status TAssignments::SetParametersWithin(TArithmNode& opNode) {
  // A child's own search spends from the same budget. If a child needs about 50 attempts per
  // success, every attempt of its parent costs 51 units or more.
  for (int32_t i = 0;; ++i) {
    if (parameterWork_-- <= 0) return HangMessage;
    bool drawn = true;
    for (TArithmNode* operand : {opNode.Operand1.get(), opNode.Operand2.get()}) {
      // The operands are visited first then second; a one-operand operation stops before its
      // second slot, whatever it holds.
      if (operand == opNode.Operand2.get() && opNode.OperandsCount() != 2) break;
      if (!operand) continue;
      if (operand->IsLeaf()) {
        // Leaves are always 1 ... 255, the same range the expression parser accepts.
        operand->Value = 1 + RandomInt(255);
      } else if (!IsOk(SetParametersWithin(*operand))) {
        drawn = false;
        break;
      }
    }
    if (drawn) {
      Status s = opNode.Calculate();
      // A failed calculation or a dull result costs one attempt only.
      if (IsOk(s) && !Dull(opNode)) return kOk;
      // An unknown operation fails with any numbers, so redrawing cannot help; rfind at position 0
      // tests that the status starts with that text.
      if (s.rfind("Неизвестная операция", 0) == 0) return s;
    }
    if (i >= MaxParameterAttempts) return HangMessage;
  }
}

// Every node it grows gets two children, and every operation is one of + - * /. It takes the right
// child first, then the left, and fills the right subtree first. With three operations in all this
// gives (a?b)?(c?d); with four, (a?b)?(c?(d?e)). It always returns kOk.
Status TAssignments::AddNodes(TArithmNode& opNode, int32_t& opsCount) {
  auto next = [&]() {
    if (opsCount > 0) {
      --opsCount;
      return std::make_unique<TArithmNode>(1 + RandomInt(4), 0);
    }
    return Leaf();
  };
  opNode.Operand2 = next();
  opNode.Operand1 = next();
  if (!opNode.Operand2->IsLeaf()) AddNodes(*opNode.Operand2, opsCount);
  if (!opNode.Operand1->IsLeaf()) AddNodes(*opNode.Operand1, opsCount);
  return kOk;
}

Status TAssignments::CreateMultiOperationsExpression(std::unique_ptr<TArithmNode>& tree,
                                                     int32_t opsNum) {
  // The root is one of the opsNum operations; with opsNum 1, AddNodes is left 0 and puts in two
  // leaves.
  tree = std::make_unique<TArithmNode>(1 + RandomInt(4), 0);
  --opsNum;
  AddNodes(*tree, opsNum);
  return SetParameters(*tree);
}

// In test mode kinds Operations3 and Operations4 get fixed operations and numbers on the drawn
// shape. For three operations the root becomes - over 152+30 and 47+254.
Status TAssignments::FinishArithmTask(std::unique_ptr<TArithmNode> tree) {
  const int32_t kind = catalogue_.CurrentTaskType;
  if (catalogue_.TestMode && (kind == Operations3ID || kind == Operations4ID)) {
    size_t oi = 0, li = 0;
    if (kind == Operations3ID)
      Overwrite(*tree, {OpSub, OpAdd, OpAdd}, oi, {152, 30, 47, 254}, li);
    else
      Overwrite(*tree, {OpSub, OpDiv, OpMul, OpAdd}, oi, {152, 30, 47, 254, 128}, li);
    // The stored result follows the expression shown, so the right program is accepted.
    tree->Calculate();
  }
  // A negative index means the machine has no register of that width; an 8-bit register is
  // preferred and a 16-bit one is taken only if there is none.
  int32_t reg = machine_.RandomRegIndex(8, random_);
  if (reg < 0) reg = machine_.RandomRegIndex(16, random_);
  if (reg < 0) return "Нет регистра размером 8 или 16 бит для результата";
  // Subroutines stays 0 for kinds without a subroutine demand, and ArithmComplete then skips that
  // check.
  TExpressionTask task{std::move(tree),
                       machine_.RegisterDescriptions[static_cast<size_t>(reg)].Name, 0};
  // Operations4 asks for 2 or 3 subroutines, Operations5 for 2 ... 4, Operations6 for 2 ... 5.
  if (kind == Operations4ID) task.Subroutines = 2 + RandomInt(2);
  if (kind == Operations5ID) task.Subroutines = 2 + RandomInt(3);
  if (kind == Operations6ID) task.Subroutines = 2 + RandomInt(4);
  std::string line = "Задано выражение " + task.Tree->AsString() + " -> " + task.Register;
  if (kind >= Operations4ID && kind <= Operations6ID)
    line += " подпрограмм: " + std::to_string(task.Subroutines);
  Log(line);
  // The state is set before Present, so the window reads the new task and not the previous one.
  SetState(std::move(task));
  Present();
  return kOk;
}

Status TAssignments::NextSimpleArithmTask(int32_t operation) {
  std::unique_ptr<TArithmNode> tree;
  if (operation == OpNot) {
    tree = std::make_unique<TArithmNode>(OpNot, 0);
    tree->Operand1 = Leaf();
  } else {
    tree = Binary(operation, Leaf(), Leaf());
  }
  // A kind whose catalogue entry carries task data is refused, and the state before stays current.
  if (!catalogue_.Tasks[static_cast<size_t>(catalogue_.CurrentTaskType)].Data.empty())
    return "Не реализовано";
  Status s = SetParameters(*tree);
  if (!IsOk(s)) return s;
  return FinishArithmTask(std::move(tree));
}

Status TAssignments::NextTwoOperationsTask(int32_t kind) {
  auto draw = [&]() {
    // Each operation is drawn on its own: * or + with even chances, or / or -, or any of the four
    // for the other kind.
    if (kind == Operations2NoSubDivID) return RandomReal() < 0.5 ? OpMul : OpAdd;
    if (kind == Operations2SubDivID) return RandomReal() < 0.5 ? OpDiv : OpSub;
    return 1 + RandomInt(4);
  };
  std::unique_ptr<TArithmNode> tree;
  auto build = [&]() {
    const int32_t op1 = draw();
    const int32_t op2 = draw();
    // The second operation always sits in the right operand: a op1 (b op2 c).
    tree = Binary(op1, Leaf(), Binary(op2, Leaf(), Leaf()));
  };
  build();
  if (!catalogue_.Tasks[static_cast<size_t>(kind)].Data.empty()) return "Не реализовано";
  Status s = SetParameters(*tree);
  // Only HangMessage leads to new operations; any other failure is returned as it is.
  for (int32_t redraw = 1; s == HangMessage && redraw < MaxOperationDraws; ++redraw) {
    build();
    s = SetParameters(*tree);
  }
  if (!IsOk(s)) return s;
  return FinishArithmTask(std::move(tree));
}

Status TAssignments::NextAddTask() { return NextSimpleArithmTask(OpAdd); }
Status TAssignments::NextSubTask() { return NextSimpleArithmTask(OpSub); }
Status TAssignments::NextMulTask() { return NextSimpleArithmTask(OpMul); }
Status TAssignments::NextDivTask() { return NextSimpleArithmTask(OpDiv); }
Status TAssignments::NextNotTask() { return NextSimpleArithmTask(OpNot); }
Status TAssignments::NextAndTask() { return NextSimpleArithmTask(OpAnd); }
Status TAssignments::NextOrTask() { return NextSimpleArithmTask(OpOr); }
Status TAssignments::NextOperations2NoSubDivTask() {
  return NextTwoOperationsTask(Operations2NoSubDivID);
}
Status TAssignments::NextOperations2SubDivTask() {
  return NextTwoOperationsTask(Operations2SubDivID);
}
Status TAssignments::NextOperations2Task() { return NextTwoOperationsTask(Operations2ID); }

// Kinds 12 ... 15: three to six operations in the fixed shape AddNodes grows.
Status TAssignments::NextMultiOperationsTask(int32_t kind) {
  if (!catalogue_.Tasks[static_cast<size_t>(kind)].Data.empty()) return "Не реализовано";
  // Some drawn operations admit almost no numbers ((a+b)*(c+d) must stay within 255): such a
  // draw is given up for new operations rather than leaving the pupil without a task.
  Status s;
  std::unique_ptr<TArithmNode> tree;
  for (int32_t draw = 0; draw < MaxOperationDraws; ++draw) {
    // Operations3ID gives three operations; the loop ends on success or on any failure that is not
    // HangMessage.
    s = CreateMultiOperationsExpression(tree, kind - Operations3ID + 3);
    if (s != HangMessage) break;
  }
  if (!IsOk(s)) return s;
  return FinishArithmTask(std::move(tree));
}

Status TAssignments::NextOperations3Task() { return NextMultiOperationsTask(Operations3ID); }
Status TAssignments::NextOperations4Task() { return NextMultiOperationsTask(Operations4ID); }
Status TAssignments::NextOperations5Task() { return NextMultiOperationsTask(Operations5ID); }
Status TAssignments::NextOperations6Task() { return NextMultiOperationsTask(Operations6ID); }

// The commands counted against the operations of the expression; AND and OR are free.
constexpr std::pair<int32_t, TOpCode> CountedOperations[] = {{OpAdd, TOpCode::Add},
                                                             {OpSub, TOpCode::Sub},
                                                             {OpMul, TOpCode::Mul},
                                                             {OpDiv, TOpCode::Div},
                                                             {OpNot, TOpCode::Not}};

// Checks run in a fixed order, and the first mismatch gives the refusal: the result in the
// register, then command counts, then the count of each number, then numbers the expression lacks,
// then subroutines.
TTaskResult TAssignments::ArithmComplete() {
  const TExpressionTask& task = Expression();
  if (!task.Tree) return Refused("у задания нет выражения");
  const int32_t index = machine_.RegWithNameIndex(task.Register);
  const auto reg = static_cast<size_t>(index);
  // The index is checked both for a negative value and against the register list before it is
  // used.
  if (index < 0 || reg >= machine_.Registers.size()) return Refused("нет регистра для результата");
  const TArithmNode& e = *task.Tree;
  // The whole register must equal the expression's value, so a 16-bit result register must hold
  // exactly that number.
  if (machine_.Registers[reg] != e.Value)
    return Refused("в регистре " + machine_.RegisterDescriptions[reg].Name + " число " +
                   std::to_string(machine_.Registers[reg]) + ", а должно быть " +
                   std::to_string(e.Value));
  for (const auto& [op, command] : CountedOperations) {
    const std::string counter(InstructionOf(command).Counter);
    const int64_t done = stats_.PropertyValue(CatCommand, counter);
    const int32_t needed = e.OperationCount(op);
    // Counts must be exact, not just enough: (a+b)*(c+d) needs Add twice, Mul once, and no Sub,
    // Div or Not.
    if (done != needed)
      return Refused("команда " + counter + " выполнена " + Times(done) + ", а нужно " +
                     Times(needed));
  }
  TValues values;
  e.GetValues(values);
  for (const auto& v : values) {
    // Each distinct number must appear exactly as often as in the expression: 5*5+7 needs 5 twice
    // and 7 once.
    const int64_t used = stats_.PropertyValue(CatNumber, std::to_string(v.Val));
    if (used != v.Count)
      return Refused("число " + std::to_string(v.Val) + " встречается в программе " + Times(used) +
                     ", а в выражении " + Times(v.Count));
  }
  // The counts above matching, only a number the expression lacks can be left.
  for (const TProperty& p : stats_.Data()) {
    // 0 is the only number a program may use beyond the expression's numbers.
    if (p.Category != CatNumber || p.Name == "0") continue;
    const bool inExpression = std::any_of(values.begin(), values.end(), [&](const TValue& v) {
      return std::to_string(v.Val) == p.Name;
    });
    if (!inExpression)
      return Refused("число " + p.Name +
                     " есть в программе, а в выражении его нет (кроме чисел выражения можно "
                     "только 0)");
  }
  if (task.Subroutines != 0) {
    const int32_t called = stats_.CatPropertiesCount(CatSubroutineCall);
    if (called != task.Subroutines)
      return Refused("подпрограмм " + std::to_string(called) + ", а нужно " +
                     std::to_string(task.Subroutines));
    // Both the count of called subroutines and a non-empty body for each are needed.
    if (stats_.MinSubroutineLength() < 1)
      return Refused("в каждой подпрограмме перед RET должна выполниться хотя бы одна строка");
  }
  return Accepted();
}

} // namespace tarvel
