// Task specs: parsing, applying to the current task, and printing the current task as one.
#include "tasks/TaskSpec.h"

#include <charconv>

#include "lib/Utf8.h"
#include "machine/Machine.h"
#include "tasks/Assignments.h"

namespace tarvel {

namespace {

constexpr char32_t NotSign = 0x00AC;

class TExpressionParser {
public:
  explicit TExpressionParser(const std::string& text) : cps_(utf8::Decode(text)) {}

  Status Parse(std::unique_ptr<TArithmNode>& tree) {
    tree = Level(5);
    if (error_.empty() && (SkipBlanks(), pos_ < cps_.size())) Fail("лишний текст");
    return error_.empty() ? kOk : "Неверное выражение: " + error_;
  }

private:
  void SkipBlanks() {
    while (pos_ < cps_.size() && cps_[pos_] == ' ') ++pos_;
  }
  void Fail(const std::string& what) {
    if (!error_.empty()) return;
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
    case '&': length = 2; return pos_ + 1 < cps_.size() && cps_[pos_ + 1] == '&' ? OpAnd : 0;
    default: return 0;
    }
  }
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
      if (++depth_ > MaxNesting) {
        Fail("слишком много знаков ¬ подряд");
        return std::make_unique<TArithmNode>(OpValue, 1);
      }
      ++pos_;
      auto node = std::make_unique<TArithmNode>(OpNot, 0);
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
    while (pos_ < cps_.size() && cps_[pos_] >= '0' && cps_[pos_] <= '9' && value <= 255)
      value = value * 10 + (cps_[pos_++] - '0');
    if (pos_ == start) {
      Fail("ожидается число");
    } else if (value < 1 || value > 255) {
      pos_ = start;
      Fail("число должно быть от 1 до 255");
    }
    return std::make_unique<TArithmNode>(OpValue, static_cast<int32_t>(value));
  }

  static constexpr int MaxNesting = 100;
  std::vector<char32_t> cps_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;
};

bool ToInt(const std::string& s, int32_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(
        utf8::Trim(s.substr(start, at == std::string::npos ? std::string::npos : at - start)));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Letters of the task alphabet only, upper-cased; Count 0 means any number from 1.
Status Letters(const std::string& text, size_t count, std::string& out) {
  out = utf8::Upper(utf8::Trim(text));
  const size_t n = utf8::Length(out);
  if (n == 0 || (count != 0 && n != count))
    return count == 1 ? "Нужна одна буква" : "Нужно " + std::to_string(count) + " буквы";
  for (char32_t cp : utf8::Decode(out))
    if (utf8::CharPos(Alphabet, cp) == 0)
      return "Буква " + utf8::Encode(cp) + " не найдена в алфавите.";
  return kOk;
}

Status Coordinates(const std::vector<std::string>& parts, TTaskSpec& spec) {
  if (!ToInt(parts[1], spec.X) || !ToInt(parts[2], spec.Y) || spec.X < 0 || spec.Y < 0)
    return "Координаты должны быть целыми числами не меньше 0";
  return kOk;
}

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
  if (ops.size() == 1) {
    const int32_t byOp[] = {0, AddID, SubID, MulID, DivID, OrID, AndID, NotID};
    return byOp[ops[0]];
  }
  auto only = [&](int32_t a, int32_t b) {
    for (int32_t op : ops)
      if (op != a && op != b) return false;
    return true;
  };
  if (ops.size() == 2)
    return only(OpAdd, OpMul)   ? Operations2NoSubDivID
           : only(OpSub, OpDiv) ? Operations2SubDivID
                                : Operations2ID;
  if (ops.empty()) return AddID; // a lone number: judged like any expression
  return std::min<int32_t>(Operations3ID + static_cast<int32_t>(ops.size()) - 3, Operations6ID);
}

Status ParseTaskSpec(const std::string& text, TTaskSpec& spec) {
  spec = TTaskSpec{};
  const size_t colon = text.find(':');
  const std::string head = utf8::Trim(text.substr(0, colon));
  const std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
  const bool hasRest = colon != std::string::npos;
  const std::vector<std::string> parts = Split(rest, ',');
  Status s = kOk;
  if (head == "letter" && hasRest) {
    spec.Kind = LetterInAnyCoordsID;
    s = Letters(rest, 1, spec.Letters);
  } else if (head == "letter-at" && parts.size() == 3) {
    spec.Kind = LetterAtSpecifiedCoordsID;
    s = Letters(parts[0], 1, spec.Letters);
    if (IsOk(s)) s = Coordinates(parts, spec);
  } else if (head == "word" && hasRest) {
    spec.Kind = WordInAnyCoordsID;
    s = Letters(rest, 0, spec.Letters);
  } else if (head == "word-at" && parts.size() == 3) {
    spec.Kind = WordAtSpecifiedCoordsID;
    s = Letters(parts[0], 0, spec.Letters);
    if (IsOk(s)) s = Coordinates(parts, spec);
  } else if (head == "expr" && hasRest) {
    const size_t arrow = rest.rfind("->");
    if (arrow == std::string::npos) return "В задании expr нет \"->\" и имени регистра";
    std::string target = rest.substr(arrow + 2);
    const size_t semicolon = target.find(';');
    if (semicolon != std::string::npos) {
      const std::string option = utf8::Trim(target.substr(semicolon + 1));
      if (option.rfind("subs=", 0) != 0 || !ToInt(option.substr(5), spec.Subroutines) ||
          spec.Subroutines < 0)
        return "Неверное указание числа подпрограмм: " + option;
      target = target.substr(0, semicolon);
    }
    spec.Register = utf8::Trim(target);
    if (spec.Register.empty()) return "В задании expr не указан регистр";
    s = ParseExpression(rest.substr(0, arrow), spec.Expression);
    if (IsOk(s)) spec.Kind = ExpressionKind(*spec.Expression);
  } else if (head == "game1" && !hasRest) {
    spec.Kind = Game1ID;
  } else if (head == "game2" && hasRest) {
    spec.Kind = Game2ID;
    s = Letters(rest, 1, spec.Letters);
  } else if (head == "game3" && parts.size() == 2) {
    spec.Kind = Game3ID;
    s = Letters(parts[0] + parts[1], 2, spec.Letters);
    if (IsOk(s) && parts[0] == parts[1]) s = "Герой и бабочка должны быть разными буквами";
  } else if (head == "effect" && hasRest) {
    spec.Kind = EffectID;
    if (!ToInt(utf8::Trim(rest), spec.Effect) || spec.Effect < 0 || spec.Effect > LastEffectNum)
      s = "Номер эффекта должен быть от 0 до " + std::to_string(LastEffectNum);
  } else {
    return "Неизвестное задание \"" + text + "\"";
  }
  return IsOk(s) ? kOk : s + " (задание \"" + text + "\")";
}

Status ApplyTaskSpec(TTaskSpec& spec, TAssignments& a, TMachine& machine) {
  TTaskCatalogue& catalogue = a.Catalogue();
  int32_t reg = -1;
  if (spec.Expression) {
    reg = machine.RegWithNameIndex(spec.Register);
    if (reg < 0) return "Нет регистра " + spec.Register;
  }
  catalogue.CurrentTaskType = spec.Kind;
  catalogue.TaskInBlockNumber = 1;
  catalogue.TaskNumber = 1;
  machine.SaveVideoHistory = TAssignments::RecordsVideoHistory(spec.Kind);
  a.TaskChars = spec.Letters;
  a.TaskCharRasters.clear();
  a.TaskX = spec.X;
  a.TaskY = spec.Y;
  a.TaskSubroutinesCount = spec.Subroutines;
  if (spec.Expression) {
    a.ArithmExpression = std::move(spec.Expression);
    a.ArithmExpression->Calculate();
    a.TaskResultReg = reg;
  }
  if (spec.Kind == EffectID) {
    a.EffectNum = spec.Effect;
    a.SetSmileToRaster();
    return kOk;
  }
  return a.AddLettersToTaskCharRasters(a.TaskChars);
}

std::string TaskSpecOf(const TAssignments& a, const TMachine& machine) {
  const int32_t kind = a.Kind();
  const std::string coords = "," + std::to_string(a.TaskX) + "," + std::to_string(a.TaskY);
  if (kind == LetterInAnyCoordsID) return "letter:" + utf8::Substr(a.TaskChars, 0, 1);
  if (kind == LetterAtSpecifiedCoordsID)
    return "letter-at:" + utf8::Substr(a.TaskChars, 0, 1) + coords;
  if (kind == WordInAnyCoordsID) return "word:" + a.TaskChars;
  if (kind == WordAtSpecifiedCoordsID) return "word-at:" + a.TaskChars + coords;
  if (kind == Game1ID) return "game1";
  if (kind == Game2ID) return "game2:" + utf8::Substr(a.TaskChars, 0, 1);
  if (kind == Game3ID)
    return "game3:" + utf8::Substr(a.TaskChars, 0, 1) + "," + utf8::Substr(a.TaskChars, 1, 1);
  if (kind == EffectID) return "effect:" + std::to_string(a.EffectNum);
  if (!a.ArithmExpression) return "";
  const auto reg = static_cast<size_t>(a.TaskResultReg);
  std::string spec =
      "expr:" + a.ArithmExpression->AsString() + "->" +
      (reg < machine.RegisterDescriptions.size() ? machine.RegisterDescriptions[reg].Name : "");
  if (a.TaskSubroutinesCount > 0) spec += ";subs=" + std::to_string(a.TaskSubroutinesCount);
  return spec;
}

} // namespace tarvel
