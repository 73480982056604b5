// MOV, ADD, SUB, CMP, MUL, DIV, MOD, NOT, AND, OR and IN.
#include "interpreter/Compiled.h"
#include "interpreter/Interpreter.h"
#include "interpreter/Numbers.h"

namespace tarvel {

namespace {
const char* const kWords[] = {"MOV", "ADD", "SUB", "CMP", "MUL", "DIV", "MOD", "AND", "OR", "IN"};
// Positions of the two-operand instructions among the command counters.
constexpr int kCounter[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10};

std::string CountMessage(int op) {
  return std::string("У команды ") + kWords[op] + " должно быть 2 параметра";
}
std::string FirstParamMessage(int op) {
  return std::string("Первым параметром команды ") + kWords[op] +
         " должно быть имя регистра или адрес ячейки памяти";
}
} // namespace

bool TInterpreter::SourceValue(TParamType type, int64_t value, int64_t& out) const {
  switch (type) {
  case ptValue: out = value; return true;
  case ptRegister: out = machine_.Registers[static_cast<size_t>(value)]; return true;
  case ptAddress: out = machine_.TheMemory[static_cast<size_t>(value)]; return true;
  }
  return false;
}

Status TInterpreter::TwoOp(int op, const std::string& params) {
  size_t comma = params.find(',');
  if (comma == std::string::npos) return CountMessage(op);
  std::string_view all(params);
  TParamType st, dt;
  int64_t sv = 0, dv = 0;
  Status s = ParseParamAt(numbers::TrimView(all.substr(comma + 1)), st, sv, 0);
  if (!IsOk(s)) return s;
  s = ParseParamAt(numbers::TrimView(all.substr(0, comma)), dt, dv, 0);
  if (!IsOk(s)) return s;
  return ExecTwoOp(op, dt, dv, st, sv) ? kOk : err_;
}

bool TInterpreter::ExecMov(TParamType dt, int64_t dv, TParamType st, int64_t sv) {
  TMachine& m = machine_;
  Status s = kOk;
  if (dt == ptRegister) {
    const auto& rd = m.RegisterDescriptions[static_cast<size_t>(dv)];
    int64_t& r = m.Registers[static_cast<size_t>(dv)];
    if (st == ptValue) {
      if (sv > rd.Max) return Fail("Переполнение регистра " + rd.Name);
      r = sv;
    } else if (st == ptRegister) {
      r = m.Registers[static_cast<size_t>(sv)] & (rd.MaxPlus1 - 1);
    } else if (dv == RegisterDIndex) { // a load takes a word into D, a byte elsewhere
      if (sv + 1 >= static_cast<int64_t>(m.MemorySize)) return Fail("Выход за пределы памяти");
      r = m.TheMemory[static_cast<size_t>(sv)] + 256 * m.TheMemory[static_cast<size_t>(sv + 1)];
    } else {
      r = m.TheMemory[static_cast<size_t>(sv)];
    }
  } else { // a memory cell, also a bare number as the address
    if (st == ptValue) {
      if (sv > 255) return Fail("Переполнение ячейки " + std::to_string(dv));
      s = m.WriteToMemoryB(dv, static_cast<uint8_t>(sv));
    } else if (st == ptRegister) {
      const auto& rs = m.RegisterDescriptions[static_cast<size_t>(sv)];
      int64_t v = m.Registers[static_cast<size_t>(sv)];
      s = rs.MaxPlus1 <= 256 ? m.WriteToMemoryB(dv, static_cast<uint8_t>(v & 0xFF))
                             : m.WriteToMemoryW(dv, static_cast<uint16_t>(v & 0xFFFF));
    } else {
      s = m.WriteToMemoryB(dv, m.TheMemory[static_cast<size_t>(sv)]);
    }
  }
  if (!IsOk(s)) return Fail(s);
  stats_.IncProperty(commandRefs_[cnMov]);
  return true;
}

bool TInterpreter::ExecTwoOp(int op, TParamType dt, int64_t dv, TParamType st, int64_t sv) {
  const TOp o = static_cast<TOp>(op);
  if (o == TOp::Mov) return ExecMov(dt, dv, st, sv);
  if (dt == ptValue) return Fail(FirstParamMessage(op));
  TMachine& m = machine_;
  int64_t s = 0;
  SourceValue(st, sv, s);
  const bool toRegister = dt == ptRegister;
  int64_t d = toRegister ? m.Registers[static_cast<size_t>(dv)] : m.TheMemory[static_cast<size_t>(dv)];
  const int64_t maxPlus1 = toRegister ? m.RegisterDescriptions[static_cast<size_t>(dv)].MaxPlus1 : 256;
  const int64_t max = maxPlus1 - 1;
  __int128 v = 0;
  bool store = true;
  switch (o) {
  case TOp::Add:
  case TOp::Mul:
    v = o == TOp::Add ? static_cast<__int128>(d) + s : static_cast<__int128>(d) * s;
    m.Flags[FlagCIndex] = v > max;
    if (v > max) v %= maxPlus1;
    break;
  case TOp::Sub:
  case TOp::Cmp:
    v = static_cast<__int128>(d) - s;
    m.Flags[FlagCIndex] = v < 0;
    if (v < 0) v = ((v % maxPlus1) + maxPlus1) % maxPlus1;
    store = o == TOp::Sub;
    break;
  case TOp::Div:
  case TOp::Mod:
    if (s == 0) return Fail("На ноль делить нельзя");
    v = o == TOp::Div ? d / s : d % s;
    break;
  case TOp::And: v = d & s; break;
  case TOp::Or: v = d | s; break;
  case TOp::In: v = m.GetFromPort(s); break;
  default: break;
  }
  m.Flags[FlagZIndex] = v == 0;
  if (store) {
    // OR and IN can exceed the destination's width: the result is cut to it (Z is taken before).
    if (toRegister) {
      int64_t r = static_cast<int64_t>(v);
      if (o == TOp::Or || o == TOp::In) r &= max;
      m.Registers[static_cast<size_t>(dv)] = r;
    } else {
      Status w = m.WriteToMemoryB(dv, static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF));
      if (!IsOk(w)) return Fail(w);
    }
  }
  stats_.IncProperty(commandRefs_[kCounter[op]]);
  return true;
}

Status TInterpreter::DoMov(const std::string& p) { return TwoOp(int(TOp::Mov), p); }
Status TInterpreter::DoAdd(const std::string& p) { return TwoOp(int(TOp::Add), p); }
Status TInterpreter::DoSub(const std::string& p) { return TwoOp(int(TOp::Sub), p); }
Status TInterpreter::DoCmp(const std::string& p) { return TwoOp(int(TOp::Cmp), p); }
Status TInterpreter::DoMul(const std::string& p) { return TwoOp(int(TOp::Mul), p); }
Status TInterpreter::DoDiv(const std::string& p) { return TwoOp(int(TOp::Div), p); }
Status TInterpreter::DoMod(const std::string& p) { return TwoOp(int(TOp::Mod), p); }
Status TInterpreter::DoAnd(const std::string& p) { return TwoOp(int(TOp::And), p); }
Status TInterpreter::DoOr(const std::string& p) { return TwoOp(int(TOp::Or), p); }
Status TInterpreter::DoIn(const std::string& p) { return TwoOp(int(TOp::In), p); }

bool TInterpreter::ExecNot(TParamType t, int64_t v) {
  TMachine& m = machine_;
  int64_t r = 0;
  if (t == ptRegister) {
    r = m.RegisterDescriptions[static_cast<size_t>(v)].Max - m.Registers[static_cast<size_t>(v)];
    m.Registers[static_cast<size_t>(v)] = r;
  } else if (t == ptAddress) {
    r = 255 - m.TheMemory[static_cast<size_t>(v)];
    Status w = m.WriteToMemoryB(v, static_cast<uint8_t>(r));
    if (!IsOk(w)) return Fail(w);
  } else {
    return Fail("Параметром команды NOT должно быть имя регистра или адрес ячейки памяти");
  }
  m.Flags[FlagZIndex] = r == 0;
  stats_.IncProperty(commandRefs_[cnNot]);
  return true;
}

Status TInterpreter::DoNot(const std::string& params) {
  TParamType t;
  int64_t v = 0;
  Status s = ParseParamAt(numbers::TrimView(params), t, v, 0);
  if (!IsOk(s)) return s;
  return ExecNot(t, v) ? kOk : err_;
}

} // namespace tarvel
