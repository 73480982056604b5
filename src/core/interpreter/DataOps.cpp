// MOV, ADD, SUB, CMP, MUL, DIV, MOD, NOT, AND, OR and IN.
#include "interpreter/Arith.h"
#include "interpreter/Instructions.h"
#include "interpreter/Numbers.h"

namespace tarvel {

namespace {
std::string CountMessage(TOpCode op) {
  return "У команды " + std::string(InstructionOf(op).Word) + " должно быть 2 параметра";
}
std::string FirstParamMessage(TOpCode op) {
  return "Первым параметром команды " + std::string(InstructionOf(op).Word) +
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

Status TInterpreter::TwoOp(TOpCode op, const std::string& params) {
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
    const size_t r = static_cast<size_t>(dv);
    if (st == ptValue) {
      if (sv > rd.Max) return Fail("Переполнение регистра " + rd.Name);
      SetRegister(r, sv);
    } else if (st == ptRegister) {
      SetRegister(r, m.Registers[static_cast<size_t>(sv)]);
    } else if (dv == RegisterDIndex) { // a load takes a word into D, a byte elsewhere
      if (sv + 1 >= static_cast<int64_t>(m.MemorySize)) return Fail("Выход за пределы памяти");
      SetRegister(r, m.TheMemory[static_cast<size_t>(sv)] +
                         256 * m.TheMemory[static_cast<size_t>(sv + 1)]);
    } else {
      SetRegister(r, m.TheMemory[static_cast<size_t>(sv)]);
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
  Count(CommandSlot(TOpCode::Mov));
  return true;
}

bool TInterpreter::ExecTwoOp(TOpCode op, TParamType dt, int64_t dv, TParamType st, int64_t sv) {
  if (op == TOpCode::Mov) return ExecMov(dt, dv, st, sv);
  if (dt == ptValue) return Fail(FirstParamMessage(op));
  TMachine& m = machine_;
  int64_t s = 0;
  SourceValue(st, sv, s);
  if ((op == TOpCode::Div || op == TOpCode::Mod) && s == 0) return Fail("На ноль делить нельзя");
  if (op == TOpCode::In) s = m.GetFromPort(s);
  const bool toRegister = dt == ptRegister;
  int64_t* reg = toRegister ? &m.Registers[static_cast<size_t>(dv)] : nullptr;
  const int64_t d = reg ? *reg : m.TheMemory[static_cast<size_t>(dv)];
  const int64_t maxPlus1 =
      toRegister ? m.RegisterDescriptions[static_cast<size_t>(dv)].MaxPlus1 : 256;
  TArithResult a = Arith(op, d, s, maxPlus1);
  m.Flags[FlagZIndex] = a.Z;
  if (a.SetsC) m.Flags[FlagCIndex] = a.C;
  if (a.Store) {
    if (reg) {
      *reg = a.Stored;
    } else {
      Status w = m.WriteToMemoryB(dv, static_cast<uint8_t>(a.Stored & 0xFF));
      if (!IsOk(w)) return Fail(w);
    }
  }
  Count(CommandSlot(op));
  return true;
}

Status TInterpreter::DoMov(const std::string& p) { return TwoOp(TOpCode::Mov, p); }
Status TInterpreter::DoAdd(const std::string& p) { return TwoOp(TOpCode::Add, p); }
Status TInterpreter::DoSub(const std::string& p) { return TwoOp(TOpCode::Sub, p); }
Status TInterpreter::DoCmp(const std::string& p) { return TwoOp(TOpCode::Cmp, p); }
Status TInterpreter::DoMul(const std::string& p) { return TwoOp(TOpCode::Mul, p); }
Status TInterpreter::DoDiv(const std::string& p) { return TwoOp(TOpCode::Div, p); }
Status TInterpreter::DoMod(const std::string& p) { return TwoOp(TOpCode::Mod, p); }
Status TInterpreter::DoAnd(const std::string& p) { return TwoOp(TOpCode::And, p); }
Status TInterpreter::DoOr(const std::string& p) { return TwoOp(TOpCode::Or, p); }
Status TInterpreter::DoIn(const std::string& p) { return TwoOp(TOpCode::In, p); }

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
  Count(CommandSlot(TOpCode::Not));
  return true;
}

Status TInterpreter::DoNot(const std::string& params) { return OneOp(TOpCode::Not, params); }

} // namespace tarvel
