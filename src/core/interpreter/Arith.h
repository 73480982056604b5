#pragma once
// The arithmetic and logic of the two-operand instructions on a destination of a given width,
// shared by the text path and the decoded path. The run loop's inline forms (MOV, ADD, SUB, CMP
// on a register and a number) compute their own, kept equal to these by the fuzz test.
#include <cstdint>

#include "interpreter/Operation.h"

namespace tarvel {

struct TArithResult {
  int64_t Stored = 0; // the value the destination receives
  bool Z = false;
  bool C = false;
  bool SetsC = false; // ADD, MUL, SUB and CMP assign C; the others keep it
  bool Store = true;  // CMP stores nothing
};

// D is the destination's value, S the source value (for IN: the port's value), MaxPlus1 the
// destination's MaxPlus1. DIV and MOD expect S != 0. MOV and the one-operand operations do not
// come here.
inline TArithResult Arith(TOpCode op, int64_t d, int64_t s, int64_t maxPlus1) {
  const int64_t max = maxPlus1 - 1;
  TArithResult r;
  __int128 v = 0;
  switch (op) {
  case TOpCode::Add:
  case TOpCode::Mul:
    v = op == TOpCode::Add ? static_cast<__int128>(d) + s : static_cast<__int128>(d) * s;
    r.SetsC = true;
    r.C = v > max;
    if (r.C) v %= maxPlus1;
    break;
  case TOpCode::Sub:
  case TOpCode::Cmp:
    v = static_cast<__int128>(d) - s;
    r.SetsC = true;
    r.C = v < 0;
    if (r.C) v = ((v % maxPlus1) + maxPlus1) % maxPlus1;
    r.Store = op == TOpCode::Sub;
    break;
  case TOpCode::Div: v = d / s; break;
  case TOpCode::Mod: v = d % s; break;
  case TOpCode::And: v = d & s; break;
  // OR and IN can exceed the destination's width: the result is cut to it (Z is taken before).
  case TOpCode::Or: v = d | s; break;
  case TOpCode::In: v = s; break;
  case TOpCode::Mov:
  case TOpCode::Not:
  case TOpCode::Push:
  case TOpCode::Pop:
  case TOpCode::Jp:
  case TOpCode::Jz:
  case TOpCode::Jnz:
  case TOpCode::Jc:
  case TOpCode::Jnc:
  case TOpCode::Call:
  case TOpCode::Ret:
  case TOpCode::Loop:
  case TOpCode::Int:
  case TOpCode::Hlt:
  case TOpCode::Nop: r.Store = false; break;
  }
  r.Z = v == 0;
  r.Stored = static_cast<int64_t>(v);
  if (op == TOpCode::Or || op == TOpCode::In) r.Stored &= max;
  return r;
}

} // namespace tarvel
