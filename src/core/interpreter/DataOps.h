#pragma once
// The computed rows (ADD, SUB, CMP, MUL, DIV, MOD, NOT, AND, OR, IN) and MOV. A computed row is
// a small struct: Compute gives the value stored and the flags from the destination's value,
// the source's (two operands) and the largest value the destination holds; SetsC says whether
// C is assigned, Stores whether the destination receives the value. The steps for every shape
// follow from it (TwoOperands, OneOperand in Instructions.h), so a new row is as quick as ADD.
// Included by Instructions.h: the steps are here so that a line and its jump inline into one
// executor (Chains.cpp).
#include <cstdint>

namespace tarvel {

namespace ops {
inline const char* const kDivisionByZero = "На ноль делить нельзя";

// Past the destination's width a sum or product keeps its low bits and sets C (every width is
// a power of two; operands are at most 2^32 - 1, so a product fits 64 bits).
constexpr TArithResult Wrapped(uint64_t v, int64_t max) {
  const uint64_t stored = v & static_cast<uint64_t>(max);
  return {static_cast<int64_t>(stored), stored == 0, v > static_cast<uint64_t>(max)};
}
// Below zero a difference wraps around within the width and sets C.
constexpr TArithResult Difference(int64_t d, int64_t s, int64_t max) {
  int64_t v = d - s;
  const bool c = v < 0;
  if (c) [[unlikely]]
    v &= max;
  return {v, v == 0, c};
}
// OR and IN can exceed the destination's width: the result is cut to it, Z taken before.
constexpr TArithResult Cut(int64_t v, int64_t max) { return {v & max, v == 0, false}; }
} // namespace ops

struct TAdd {
  static constexpr bool SetsC = true, Stores = true;
  static TArithResult Compute(int64_t d, int64_t s, int64_t max, TMachine&) {
    return ops::Wrapped(static_cast<uint64_t>(d) + static_cast<uint64_t>(s), max);
  }
};
struct TMul {
  static constexpr bool SetsC = true, Stores = true;
  static TArithResult Compute(int64_t d, int64_t s, int64_t max, TMachine&) {
    return ops::Wrapped(static_cast<uint64_t>(d) * static_cast<uint64_t>(s), max);
  }
};
struct TSub {
  static constexpr bool SetsC = true, Stores = true;
  static TArithResult Compute(int64_t d, int64_t s, int64_t max, TMachine&) {
    return ops::Difference(d, s, max);
  }
};
struct TCmp {
  static constexpr bool SetsC = true, Stores = false;
  static TArithResult Compute(int64_t d, int64_t s, int64_t max, TMachine&) {
    return ops::Difference(d, s, max);
  }
};
struct TDiv {
  static constexpr bool SetsC = false, Stores = true;
  static TArithResult Compute(int64_t d, int64_t s, int64_t, TMachine&) {
    if (s == 0) return {.Error = ops::kDivisionByZero};
    return {d / s, d / s == 0, false};
  }
};
struct TMod {
  static constexpr bool SetsC = false, Stores = true;
  static TArithResult Compute(int64_t d, int64_t s, int64_t, TMachine&) {
    if (s == 0) return {.Error = ops::kDivisionByZero};
    return {d % s, d % s == 0, false};
  }
};
struct TAnd {
  static constexpr bool SetsC = false, Stores = true;
  static TArithResult Compute(int64_t d, int64_t s, int64_t, TMachine&) {
    return {d & s, (d & s) == 0, false};
  }
};
struct TOr {
  static constexpr bool SetsC = false, Stores = true;
  static TArithResult Compute(int64_t d, int64_t s, int64_t max, TMachine&) {
    return ops::Cut(d | s, max);
  }
};
struct TIn {
  static constexpr bool SetsC = false, Stores = true;
  static TArithResult Compute(int64_t, int64_t port, int64_t max, TMachine& m) {
    return ops::Cut(m.GetFromPort(port), max);
  }
};
// One operand: Compute(value, max).
struct TNot {
  static constexpr bool SetsC = false;
  static TArithResult Compute(int64_t v, int64_t max) { return {max - v, max - v == 0, false}; }
};

// Sets the flags of a result: Z, and C when the row sets it.
template <bool SetsC> inline void SetFlags(TMachine& m, const TArithResult& a) {
  if constexpr (SetsC) {
    static_assert(FlagZIndex == 0 && FlagCIndex == 1);
    m.Flags = {a.Z, a.C}; // one store for both
  } else {
    m.Flags[FlagZIndex] = a.Z;
  }
}

template <class Op, TShape S>
inline TNextLine TExecutors::Arith(TInterpreter& in, const TDecodedLine& d) {
  if constexpr (S == TShape::Any) {
    return ArithAny<Op>(in, d);
  } else {
    const size_t r = static_cast<size_t>(d.DstValue);
    int64_t& reg = in.regs_[r];
    const int64_t s = S == TShape::RegNum ? d.SrcValue : in.regs_[static_cast<size_t>(d.SrcValue)];
    const TArithResult a = Op::Compute(reg, s, in.max_[r], in.machine_);
    if (a.Error) [[unlikely]]
      return Failed(in, d, 2, a.Error);
    SetFlags<Op::SetsC>(in.machine_, a);
    if constexpr (Op::Stores) reg = a.Stored;
    return Next(d);
  }
}

template <class Op>
[[gnu::noinline]] TNextLine TExecutors::ArithAny(TInterpreter& in, const TDecodedLine& d) {
  TMachine& m = in.machine_;
  TParamType st, dt;
  int64_t sv = 0, dv = 0;
  if (!Resolve(in, d.SrcForm, d.SrcValue, st, sv)) return Failed(in, d, 1, in.err_);
  if (!Resolve(in, d.DstForm, d.DstValue, dt, dv)) return Failed(in, d, 2, in.err_);
  if (dt == ptValue) return Failed(in, d, 2, DestinationMessage(d.Op, false));
  const int64_t s = st == ptValue      ? sv
                    : st == ptRegister ? m.Registers[static_cast<size_t>(sv)]
                                       : m.TheMemory[static_cast<size_t>(sv)];
  int64_t* reg = dt == ptRegister ? &m.Registers[static_cast<size_t>(dv)] : nullptr;
  const int64_t max = reg ? m.RegisterDescriptions[static_cast<size_t>(dv)].Max : 255;
  const TArithResult a = Op::Compute(reg ? *reg : m.TheMemory[static_cast<size_t>(dv)], s, max, m);
  if (a.Error) return Failed(in, d, 2, a.Error);
  m.Flags[FlagZIndex] = a.Z;
  if constexpr (Op::SetsC) m.Flags[FlagCIndex] = a.C;
  if constexpr (Op::Stores) {
    if (reg) *reg = a.Stored;
    else if (!Store(in, d, dv, static_cast<uint64_t>(a.Stored & 0xFF), 1))
      return Failed(in, d, 2, in.err_);
  }
  return Next(d);
}

template <class Op, TShape S>
inline TNextLine TExecutors::Unary(TInterpreter& in, const TDecodedLine& d) {
  if constexpr (S != TShape::Reg) {
    return UnaryAny<Op>(in, d);
  } else {
    const size_t r = static_cast<size_t>(d.DstValue);
    const TArithResult a = Op::Compute(in.regs_[r], in.max_[r]);
    SetFlags<Op::SetsC>(in.machine_, a);
    in.regs_[r] = a.Stored;
    return Next(d);
  }
}

template <class Op>
[[gnu::noinline]] TNextLine TExecutors::UnaryAny(TInterpreter& in, const TDecodedLine& d) {
  TMachine& m = in.machine_;
  TParamType t;
  int64_t v = 0;
  if (!Resolve(in, d.DstForm, d.DstValue, t, v)) return Failed(in, d, 2, in.err_);
  if (t == ptValue) return Failed(in, d, 2, DestinationMessage(d.Op, true));
  const bool reg = t == ptRegister;
  const size_t at = static_cast<size_t>(v);
  const TArithResult a = reg ? Op::Compute(m.Registers[at], m.RegisterDescriptions[at].Max)
                             : Op::Compute(m.TheMemory[at], 255);
  if (reg) m.Registers[at] = a.Stored;
  else if (!Store(in, d, v, static_cast<uint64_t>(a.Stored & 0xFF), 1))
    return Failed(in, d, 2, in.err_);
  m.Flags[FlagZIndex] = a.Z;
  if constexpr (Op::SetsC) m.Flags[FlagCIndex] = a.C;
  return Next(d);
}

template <TShape S> inline TNextLine TExecutors::Mov(TInterpreter& in, const TDecodedLine& d) {
  if constexpr (S == TShape::RegNum) {
    const size_t r = static_cast<size_t>(d.DstValue);
    if (d.SrcValue > in.max_[r]) [[unlikely]]
      return MovAny(in, d); // says which register overflows
    in.regs_[r] = d.SrcValue;
    return Next(d);
  } else if constexpr (S == TShape::RegReg) {
    const size_t r = static_cast<size_t>(d.DstValue);
    in.regs_[r] = in.regs_[static_cast<size_t>(d.SrcValue)] & in.max_[r];
    return Next(d);
  } else {
    return MovAny(in, d);
  }
}

} // namespace tarvel
