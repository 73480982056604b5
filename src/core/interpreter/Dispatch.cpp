// One line: the command table, and the decoded fast path that behaves like the text.
#include <array>
#include <utility>

#include "interpreter/Compiled.h"
#include "interpreter/Interpreter.h"
#include "interpreter/Numbers.h"
#include "lib/Utf8.h"

namespace tarvel {

namespace {
struct TCommandWord {
  const char* Word;
  TLineKind Kind;
  TOp Op;
};
// In the order the command words are matched.
constexpr std::array<TCommandWord, 24> kCommands = {{
    {"MOV", TLineKind::TwoOp, TOp::Mov}, {"ADD", TLineKind::TwoOp, TOp::Add},
    {"SUB", TLineKind::TwoOp, TOp::Sub}, {"CMP", TLineKind::TwoOp, TOp::Cmp},
    {"MUL", TLineKind::TwoOp, TOp::Mul}, {"DIV", TLineKind::TwoOp, TOp::Div},
    {"MOD", TLineKind::TwoOp, TOp::Mod}, {"NOT", TLineKind::Not, TOp::Mov},
    {"AND", TLineKind::TwoOp, TOp::And}, {"OR", TLineKind::TwoOp, TOp::Or},
    {"PUSH", TLineKind::Push, TOp::Mov}, {"POP", TLineKind::Pop, TOp::Mov},
    {"JP", TLineKind::Jump, TOp::Jp},    {"JZ", TLineKind::Jump, TOp::Jz},
    {"JNZ", TLineKind::Jump, TOp::Jnz},  {"JC", TLineKind::Jump, TOp::Jc},
    {"JNC", TLineKind::Jump, TOp::Jnc},  {"CALL", TLineKind::Call, TOp::Mov},
    {"RET", TLineKind::Ret, TOp::Mov},   {"LOOP", TLineKind::Loop, TOp::Mov},
    {"INT", TLineKind::Int, TOp::Mov},   {"HLT", TLineKind::Hlt, TOp::Mov},
    {"IN", TLineKind::TwoOp, TOp::In},   {"NOP", TLineKind::Nop, TOp::Mov},
}};

const TCommandWord* FindCommand(const std::string& word) {
  std::string upper = utf8::Upper(word);
  for (const auto& c : kCommands)
    if (upper == c.Word) return &c;
  return nullptr;
}

// Splits a trimmed line into its command word and parameters (after the first space).
std::pair<std::string, std::string> SplitCommand(const std::string& cmd) {
  size_t sp = cmd.find(' ');
  if (sp == std::string::npos) return {cmd, {}};
  return {cmd.substr(0, sp), cmd.substr(sp + 1)};
}

// Decodes an operand that ParseParam would accept without error whatever the machine state,
// except for the run-time address test of [A]..[D] and [D+-n]. False: keep the text path.
bool DecodeOperand(std::string_view text, uint32_t memorySize, TOperand& out) {
  text = numbers::TrimView(text);
  bool address = false;
  if (!text.empty() && text.front() == '[') {
    if (text.size() < 2 || text.back() != ']') return false;
    text = numbers::TrimView(text.substr(1, text.size() - 2));
    address = true;
  }
  auto split = numbers::SplitOperator(text);
  int reg = numbers::RegisterIndex(split.Left);
  if (reg >= 0) {
    const bool indexed = address && reg == RegisterDIndex;
    if (split.Op && !indexed) return false;
    out.Reg = reg;
    if (!address) {
      out.Form = TOperandForm::Register;
      return true;
    }
    if (!indexed || split.Right.empty()) {
      out.Form = TOperandForm::MemRegister;
      return true;
    }
    // The offset must be a plain number operand.
    std::string_view off = split.Right;
    if (!off.empty() && off.front() == '[') return false;
    auto inner = numbers::SplitOperator(off);
    if (numbers::RegisterIndex(inner.Left) >= 0) return false;
    int64_t v = 0;
    if (!numbers::ParseNumber(off, v).empty()) return false;
    out.Form = TOperandForm::MemDOffset;
    out.Value = split.Op == '+' ? v : -v;
    out.Counted = true;
    out.Number = {CatNumber, std::to_string(v), 0, -1};
    return true;
  }
  int64_t v = 0;
  if (!numbers::ParseNumber(text, v).empty()) return false;
  if (address && v >= static_cast<int64_t>(memorySize)) return false;
  out.Form = address ? TOperandForm::MemNumber : TOperandForm::Number;
  out.Value = v;
  out.Counted = true;
  out.Number = {CatNumber, std::to_string(v), 0, -1};
  return true;
}
} // namespace

void TInterpreter::SetLineDecoding(bool on) {
  decoding_ = on;
  compiled_.clear();
}

void TInterpreter::Compile() {
  compiled_.clear();
  compiled_.reserve(TheProgram.size());
  for (const std::string& raw : TheProgram) {
    auto line = std::make_unique<TCompiledLine>();
    std::string cmd = utf8::Trim(raw);
    if (cmd.empty() || cmd[0] == ';') {
      line->Kind = TLineKind::Empty;
      compiled_.push_back(std::move(line));
      continue;
    }
    auto [word, params] = SplitCommand(cmd);
    const TCommandWord* c = FindCommand(word);
    line->Params = params;
    line->Kind = TLineKind::Text;
    if (c && decoding_) {
      line->Op = c->Op;
      const uint32_t mem = machine_.MemorySize;
      switch (c->Kind) {
      case TLineKind::TwoOp: {
        size_t comma = params.find(',');
        if (comma != std::string::npos &&
            DecodeOperand(std::string_view(params).substr(comma + 1), mem, line->Src) &&
            DecodeOperand(std::string_view(params).substr(0, comma), mem, line->Dst))
          line->Kind = c->Kind;
        break;
      }
      case TLineKind::Not:
      case TLineKind::Push:
      case TLineKind::Pop:
        if (DecodeOperand(params, mem, line->Dst)) line->Kind = c->Kind;
        break;
      case TLineKind::Jump:
      case TLineKind::Call:
      case TLineKind::Loop: {
        int64_t v = LabelLineNum(params);
        line->TargetIsLabel = v >= 0;
        if (line->TargetIsLabel) line->Label = {CatLabel, utf8::Upper(params), 0, -1};
        else if (!numbers::ParseNumber(params, v).empty() || params.empty()) break;
        if (v < 1 || v > LineCount()) break;
        line->Target = static_cast<int32_t>(v);
        if (c->Kind == TLineKind::Call) line->CallTarget = {CatSubroutineCall, utf8::Upper(params), 0, -1};
        line->Kind = c->Kind;
        break;
      }
      case TLineKind::Int: {
        int64_t v = 0;
        if (params.empty() || !numbers::ParseNumber(params, v).empty()) break;
        line->Src.Value = v;
        line->Src.Number = {CatNumber, std::to_string(v), 0, -1};
        line->Kind = c->Kind;
        break;
      }
      case TLineKind::Ret:
      case TLineKind::Hlt:
      case TLineKind::Nop:
        line->Kind = c->Kind;
        break;
      default:
        break;
      }
    }
    compiled_.push_back(std::move(line));
  }
}

Status TInterpreter::DoCommandText(const std::string& line) {
  std::string cmd = utf8::Trim(line);
  if (cmd.empty() || cmd[0] == ';') {
    NextLNum = LNum + 1;
    return kOk;
  }
  auto [word, params] = SplitCommand(cmd);
  const TCommandWord* c = FindCommand(word);
  if (!c) return "Неизвестная команда " + word;
  Status s;
  switch (c->Kind) {
  case TLineKind::TwoOp: s = TwoOp(static_cast<int>(c->Op), params); break;
  case TLineKind::Not: s = DoNot(params); break;
  case TLineKind::Push: s = DoPush(params); break;
  case TLineKind::Pop: s = DoPop(params); break;
  case TLineKind::Jump:
    switch (c->Op) {
    case TOp::Jp: return DoJp(params);
    case TOp::Jz: return DoJz(params);
    case TOp::Jnz: return DoJnz(params);
    case TOp::Jc: return DoJc(params);
    default: return DoJnc(params);
    }
  case TLineKind::Call: return DoCall(params);
  case TLineKind::Ret: return DoRet(params);
  case TLineKind::Loop: return DoLoop(params);
  case TLineKind::Int: s = DoInt(params); break;
  case TLineKind::Hlt:
    if (host_) host_->Halt();
    return kOk;
  case TLineKind::Nop: s = kOk; break;
  default: s = kOk; break;
  }
  NextLNum = LNum + 1;
  return s;
}

Status TInterpreter::DoCommand(int32_t cmdNum) {
  Status error;
  return Execute(cmdNum, error) ? kOk : error;
}

bool TInterpreter::Execute(int32_t cmdNum, Status& error) {
  if (compiled_.size() != TheProgram.size()) Compile();
  LNum = cmdNum;
  const TCompiledLine& c = *compiled_[static_cast<size_t>(cmdNum)];
  TParamType st = ptValue, dt = ptValue;
  int64_t sv = 0, dv = 0;
  bool ok = true;
  switch (c.Kind) {
  case TLineKind::Empty:
  case TLineKind::Nop:
    break;
  case TLineKind::Text:
    error = DoCommandText(TheProgram[static_cast<size_t>(cmdNum)]);
    return IsOk(error);
  case TLineKind::TwoOp:
    ok = Resolve(c.Src, st, sv, error) && Resolve(c.Dst, dt, dv, error);
    if (ok && !ExecTwoOp(static_cast<int>(c.Op), dt, dv, st, sv)) return error = err_, false;
    break;
  case TLineKind::Not:
    ok = Resolve(c.Dst, dt, dv, error);
    if (ok && !ExecNot(dt, dv)) return error = err_, false;
    break;
  case TLineKind::Push:
  case TLineKind::Pop:
    if (LogOn())
      Log((c.Kind == TLineKind::Push ? "push " : "pop ") + c.Params +
          (c.Kind == TLineKind::Push ? " when Stack pointer=" : " when StackPointer=") +
          std::to_string(Sp()));
    ok = Resolve(c.Dst, dt, dv, error);
    if (ok && !(c.Kind == TLineKind::Push ? ExecPush(dt, dv) : ExecPop(dt, dv)))
      return error = err_, false;
    break;
  case TLineKind::Jump:
    if (c.Op == TOp::Jp && LogOn()) Log("jp " + c.Params);
    if (c.TargetIsLabel) stats_.IncProperty(c.Label);
    return ExecJump(static_cast<int>(c.Op), c.Params, c.Target) || (error = err_, false);
  case TLineKind::Call:
    if (LogOn()) Log("call " + c.Params + " when Stack pointer=" + std::to_string(Sp()));
    if (c.TargetIsLabel) stats_.IncProperty(c.Label);
    return ExecCall(c.Params, c.Target, &c.CallTarget) || (error = err_, false);
  case TLineKind::Loop:
    if (c.TargetIsLabel) stats_.IncProperty(c.Label);
    return ExecLoop(c.Target) || (error = err_, false);
  case TLineKind::Ret:
    return ExecRet(c.Params) || (error = err_, false);
  case TLineKind::Int:
    if (LogOn()) Log("int " + c.Params);
    stats_.IncProperty(c.Src.Number);
    ok = ExecInt(c.Src.Value);
    if (!ok) error = err_;
    break;
  case TLineKind::Hlt:
    if (host_) host_->Halt();
    return true;
  }
  NextLNum = LNum + 1;
  return ok;
}

} // namespace tarvel
