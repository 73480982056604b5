// MOV, ADD, SUB, CMP, MUL, DIV, MOD, NOT, AND, OR and IN.
#include <utility>

#include "interpreter/Instructions.h"

namespace tarvel {

namespace {
std::string FirstParamMessage(TOpCode op) {
  return "Первым параметром команды " + std::string(InstructionOf(op).Word) +
         " должно быть имя регистра или адрес ячейки памяти";
}

// The result of an arithmetic or logic operation on a destination.
struct TArithResult {
  int64_t Stored = 0; // the value the destination receives
  bool Z = false;
  bool C = false;
  const char* Error = nullptr; // the operation cannot be done
};
} // namespace

bool TExecutors::Resolve(TInterpreter& in, TOperandForm form, int32_t value, TParamType& type,
                         int64_t& out) {
  const TMachine& m = in.machine_;
  switch (form) {
  case TOperandForm::Register: type = ptRegister; out = value; return true;
  case TOperandForm::Number: type = ptValue; out = value; return true;
  case TOperandForm::MemNumber: type = ptAddress; out = value; return true;
  case TOperandForm::MemRegister: out = m.Registers[static_cast<size_t>(value)]; break;
  case TOperandForm::MemDOffset: out = m.Registers[RegisterDIndex] + value; break;
  }
  type = ptAddress;
  if (out >= 0 && out < static_cast<int64_t>(m.MemorySize)) return true;
  in.err_ = in.AddressTest(out);
  return false;
}

[[gnu::noinline, gnu::cold]] TNext TExecutors::Failed(TInterpreter& in, const TDecodedLine& d,
                                                     int counted, Status message) {
  if (counted > 0) in.CountIf(d.SrcSlot);
  if (counted > 1) in.CountIf(d.DstSlot);
  return in.Fail(std::move(message));
}

TNext TExecutors::Mov(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  TMachine& m = in.machine_;
  in.Writing(line);
  TParamType dt, st;
  int64_t dv = 0, sv = 0;
  if (!Resolve(in, d.SrcForm, d.SrcValue, st, sv)) return Failed(in, d, 1, in.err_);
  if (!Resolve(in, d.DstForm, d.DstValue, dt, dv)) return Failed(in, d, 2, in.err_);
  Status s = kOk;
  if (dt == ptRegister) {
    const auto& rd = m.RegisterDescriptions[static_cast<size_t>(dv)];
    const size_t r = static_cast<size_t>(dv);
    if (st == ptValue) {
      if (sv > rd.Max) return Failed(in, d, 2, "Переполнение регистра " + rd.Name);
      in.SetRegister(r, sv);
    } else if (st == ptRegister) {
      in.SetRegister(r, m.Registers[static_cast<size_t>(sv)]);
    } else if (dv == RegisterDIndex) { // a load takes a word into D, a byte elsewhere
      if (sv + 1 >= static_cast<int64_t>(m.MemorySize))
        return Failed(in, d, 2, "Выход за пределы памяти");
      in.SetRegister(r, m.TheMemory[static_cast<size_t>(sv)] +
                            256 * m.TheMemory[static_cast<size_t>(sv + 1)]);
    } else {
      in.SetRegister(r, m.TheMemory[static_cast<size_t>(sv)]);
    }
  } else { // a memory cell, also a bare number as the address
    if (st == ptValue) {
      if (sv > 255) return Failed(in, d, 2, "Переполнение ячейки " + std::to_string(dv));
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
  return IsOk(s) ? Next(d) : Failed(in, d, 2, std::move(s));
}

// The two-operand operations but MOV: Compute(destination, source, MaxPlus1) gives the value
// stored and the flags; SetsC: C is assigned; Stores: the destination receives the value. A
// register and a number are the common case; everything else resolves its operands first.
template <bool SetsC, bool Stores, class Compute>
[[gnu::always_inline]] inline TNext TExecutors::Arith(TInterpreter& in, const TDecodedLine& d,
                                                     int32_t line, Compute compute) {
  if (!d.RegNum) [[unlikely]]
    return ArithOperands<SetsC, Stores>(in, d, line, compute);
  TMachine& m = in.machine_;
  const size_t r = static_cast<size_t>(d.DstValue);
  int64_t& reg = in.regs_[r];
  const TArithResult a = compute(reg, d.SrcValue, in.maxPlus1_[r]);
  if (a.Error) [[unlikely]]
    return Failed(in, d, 2, a.Error);
  if constexpr (SetsC) {
    static_assert(FlagZIndex == 0 && FlagCIndex == 1);
    m.Flags = {a.Z, a.C}; // one store for both
  } else {
    m.Flags[FlagZIndex] = a.Z;
  }
  if constexpr (Stores) reg = a.Stored;
  return Next(d);
}

template <bool SetsC, bool Stores, class Compute>
[[gnu::noinline]] TNext TExecutors::ArithOperands(TInterpreter& in, const TDecodedLine& d,
                                                    int32_t line, Compute compute) {
  TMachine& m = in.machine_;
  in.Writing(line);
  TParamType st, dt;
  int64_t sv = 0, dv = 0;
  if (!Resolve(in, d.SrcForm, d.SrcValue, st, sv)) return Failed(in, d, 1, in.err_);
  if (!Resolve(in, d.DstForm, d.DstValue, dt, dv)) return Failed(in, d, 2, in.err_);
  if (dt == ptValue) return Failed(in, d, 2, FirstParamMessage(d.Op));
  const int64_t s = st == ptValue      ? sv
                    : st == ptRegister ? m.Registers[static_cast<size_t>(sv)]
                                       : m.TheMemory[static_cast<size_t>(sv)];
  int64_t* reg = dt == ptRegister ? &m.Registers[static_cast<size_t>(dv)] : nullptr;
  const int64_t maxPlus1 = reg ? m.RegisterDescriptions[static_cast<size_t>(dv)].MaxPlus1 : 256;
  const TArithResult a = compute(reg ? *reg : m.TheMemory[static_cast<size_t>(dv)], s, maxPlus1);
  if (a.Error) return Failed(in, d, 2, a.Error);
  m.Flags[FlagZIndex] = a.Z;
  if constexpr (SetsC) m.Flags[FlagCIndex] = a.C;
  if constexpr (Stores) {
    if (reg) {
      *reg = a.Stored;
    } else {
      Status w = m.WriteToMemoryB(dv, static_cast<uint8_t>(a.Stored & 0xFF));
      if (!IsOk(w)) return Failed(in, d, 2, std::move(w));
    }
  }
  return Next(d);
}

namespace {
const char* const kDivisionByZero = "На ноль делить нельзя";

// Past the destination's width a sum or product keeps its remainder and sets C.
TArithResult Wrapped(__int128 v, int64_t maxPlus1) {
  const bool c = v >= maxPlus1;
  const int64_t stored = static_cast<int64_t>(c ? v % maxPlus1 : v);
  return {stored, stored == 0, c};
}
// Below zero a difference wraps around within the width and sets C.
TArithResult Difference(int64_t d, int64_t s, int64_t maxPlus1) {
  int64_t v = d - s;
  const bool c = v < 0;
  if (c) [[unlikely]]
    v = ((v % maxPlus1) + maxPlus1) % maxPlus1;
  return {v, v == 0, c};
}
// OR and IN can exceed the destination's width: the result is cut to it, Z taken before.
TArithResult Cut(int64_t v, int64_t maxPlus1) { return {v & (maxPlus1 - 1), v == 0, false}; }
} // namespace

TNext TExecutors::Add(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  return Arith<true, true>(in, d, line, [](int64_t a, int64_t b, int64_t m) {
    return Wrapped(static_cast<__int128>(a) + b, m);
  });
}
TNext TExecutors::Mul(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  return Arith<true, true>(in, d, line, [](int64_t a, int64_t b, int64_t m) {
    return Wrapped(static_cast<__int128>(a) * b, m);
  });
}
TNext TExecutors::Sub(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  return Arith<true, true>(in, d, line, Difference);
}
TNext TExecutors::Cmp(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  return Arith<true, false>(in, d, line, Difference);
}
TNext TExecutors::Div(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  return Arith<false, true>(in, d, line, [](int64_t a, int64_t b, int64_t) {
    if (b == 0) return TArithResult{.Error = kDivisionByZero};
    return TArithResult{a / b, a / b == 0, false};
  });
}
TNext TExecutors::Mod(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  return Arith<false, true>(in, d, line, [](int64_t a, int64_t b, int64_t) {
    if (b == 0) return TArithResult{.Error = kDivisionByZero};
    return TArithResult{a % b, a % b == 0, false};
  });
}
TNext TExecutors::And(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  return Arith<false, true>(in, d, line, [](int64_t a, int64_t b, int64_t) {
    return TArithResult{a & b, (a & b) == 0, false};
  });
}
TNext TExecutors::Or(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  return Arith<false, true>(in, d, line, [](int64_t a, int64_t b, int64_t m) { return Cut(a | b, m); });
}
TNext TExecutors::In(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  TMachine& machine = in.machine_;
  return Arith<false, true>(in, d, line, [&machine](int64_t, int64_t port, int64_t m) {
    return Cut(machine.GetFromPort(port), m);
  });
}

// NOT, PUSH and POP: the one operand, then the operation.
TNext TExecutors::OneOperand(TInterpreter& in, const TDecodedLine& d,
                            bool (*execute)(TInterpreter&, TParamType, int64_t)) {
  TParamType t;
  int64_t v = 0;
  if (!Resolve(in, d.DstForm, d.DstValue, t, v)) return Failed(in, d, 2, in.err_);
  if (execute(in, t, v)) return Next(d);
  in.CountIf(d.DstSlot);
  return kLineError;
}

TNext TExecutors::Not(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  in.Writing(line);
  return OneOperand(in, d, [](TInterpreter& it, TParamType t, int64_t v) {
    TMachine& m = it.machine_;
    int64_t r = 0;
    if (t == ptRegister) {
      r = m.RegisterDescriptions[static_cast<size_t>(v)].Max - m.Registers[static_cast<size_t>(v)];
      m.Registers[static_cast<size_t>(v)] = r;
    } else if (t == ptAddress) {
      r = 255 - m.TheMemory[static_cast<size_t>(v)];
      Status w = m.WriteToMemoryB(v, static_cast<uint8_t>(r));
      if (!IsOk(w)) return it.Failing(w);
    } else {
      return it.Failing("Параметром команды NOT должно быть имя регистра или адрес ячейки памяти");
    }
    m.Flags[FlagZIndex] = r == 0;
    return true;
  });
}

// The lines run as one, built here where the executors of the rows they join are defined, so
// that a row's executor and the jump inline into one function.
namespace {
template <size_t Row, size_t JumpRow> constexpr TExecutor FusedOf() {
  if constexpr (Fusable(kInstructions[Row]) && kInstructions[JumpRow].Jump != TJump::None)
    return &TExecutors::Fused<Row, JumpRow>;
  else
    return nullptr;
}
using TFusedRow = std::array<TExecutor, kOperationCount>;
template <size_t Row, size_t... Jump> constexpr TFusedRow FusedRow(std::index_sequence<Jump...>) {
  return {FusedOf<Row, Jump>()...};
}
template <size_t... Row>
constexpr std::array<TFusedRow, kOperationCount> FusedTable(std::index_sequence<Row...>) {
  return {FusedRow<Row>(std::make_index_sequence<kOperationCount>())...};
}
const std::array<TFusedRow, kOperationCount> kFused =
    FusedTable(std::make_index_sequence<kOperationCount>());
} // namespace

TExecutor FusedExecutor(TOpCode first, TOpCode jump) {
  return kFused[static_cast<size_t>(first)][static_cast<size_t>(jump)];
}

} // namespace tarvel
