#pragma once
// The steps of PUSH, POP, the jumps and LOOP, here so that they inline into the executors
// (Chains.cpp); CALL, RET, INT and the text path are in FlowOps.cpp. Included by
// Instructions.h.
#include <array>
#include <cstdint>

namespace tarvel {

// What a jump tests, by its condition: the flag and the value it jumps on (no flag: it always
// jumps, but for None). The jumps change no flag, so the trace asks before a jump runs.
struct TJumpTest {
  int32_t Flag;
  bool On;
};
inline constexpr std::array<TJumpTest, 6> kJumpTests = {{
    {-1, false},       // None
    {-1, true},        // Always
    {FlagZIndex, true}, {FlagZIndex, false}, {FlagCIndex, true}, {FlagCIndex, false},
}};
static_assert(static_cast<size_t>(TJump::IfNotC) + 1 == kJumpTests.size());
constexpr bool Jumps(TJump when, const std::array<bool, 2>& flags) {
  const TJumpTest t = kJumpTests[static_cast<size_t>(when)];
  return t.Flag < 0 ? t.On : flags[static_cast<size_t>(t.Flag)] == t.On;
}

// JP and the conditional jumps. A conditional jump's trace line is written by the run before
// it runs (see TInterpreter::TraceBefore), so the jump itself tests nothing but its flag.
template <TJump When>
inline TNextLine TExecutors::Jump(TInterpreter& in, const TDecodedLine& d) {
  static_assert(When != TJump::None);
  constexpr TJumpTest test = kJumpTests[static_cast<size_t>(When)];
  if constexpr (test.Flag < 0) return Jumped(d);
  else return in.machine_.Flags[test.Flag] == test.On ? Jumped(d) : Next(d);
}

// The counter wraps within its own width: 0 becomes its largest value (255 for C).
inline TNextLine TExecutors::Loop(TInterpreter& in, const TDecodedLine& d) {
  TMachine& m = in.machine_;
  const size_t c = static_cast<size_t>(m.CounterRegisterIndex);
  int64_t& counter = m.Registers[c];
  counter = counter == 0 ? m.RegisterDescriptions[c].Max : counter - 1;
  return counter != 0 ? Jumped(d) : Next(d);
}

// PUSH and POP take a register only; the shape Reg has it decoded, Any resolves it first.
template <TShape S>
[[gnu::always_inline]] inline TNextLine TExecutors::Push(TInterpreter& in, const TDecodedLine& d) {
  size_t r = static_cast<size_t>(d.DstValue);
  if constexpr (S == TShape::Any) {
    TParamType t;
    int64_t v = 0;
    if (!Resolve(in, d.DstForm, d.DstValue, t, v)) return Failed(in, d, 2, in.err_);
    if (t != ptRegister) return Failed(in, d, 2, "Неизвестный тип параметра");
    r = static_cast<size_t>(v);
  }
  const int32_t n = in.bytes_[r];
  int64_t& sp = *in.sp_;
  if (n > sp) [[unlikely]]
    return Failed(in, d, 2, "Переполнение стека");
  sp -= n; // lowered first: pushing the stack pointer itself stores the lowered value
  if (!Store(in, d, sp, static_cast<uint64_t>(in.regs_[r]), n)) [[unlikely]]
    return Failed(in, d, 2, in.err_);
  return Next(d);
}

template <TShape S>
[[gnu::always_inline]] inline TNextLine TExecutors::Pop(TInterpreter& in, const TDecodedLine& d) {
  size_t r = static_cast<size_t>(d.DstValue);
  if constexpr (S == TShape::Any) {
    TParamType t;
    int64_t v = 0;
    if (!Resolve(in, d.DstForm, d.DstValue, t, v)) return Failed(in, d, 2, in.err_);
    if (t != ptRegister) return Failed(in, d, 2, "Неизвестный тип параметра");
    r = static_cast<size_t>(v);
  }
  const TMachine& m = in.machine_;
  const int32_t n = in.bytes_[r];
  int64_t& sp = *in.sp_;
  if (sp < 0 || sp + n > static_cast<int64_t>(m.MemorySize)) [[unlikely]]
    return Failed(in, d, 2, "Выход за пределы памяти");
  const uint8_t* at = m.TheMemory.data() + sp;
  uint64_t value = 0;
  if (n == 1) [[likely]]
    value = at[0];
  else
    for (int32_t i = n - 1; i >= 0; --i) value = (value << 8) | at[i];
  in.regs_[r] = static_cast<int64_t>(value) & in.max_[r];
  sp += n;
  return Next(d);
}

} // namespace tarvel
