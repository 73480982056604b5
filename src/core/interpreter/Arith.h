#pragma once
// The arithmetic and logic of the two-operand instructions on a destination of a given width,
// shared by the text path, the decoded path and the run loop's inline forms.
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
inline TArithResult Arith(TOperation op, int64_t d, int64_t s, int64_t maxPlus1) {
  const int64_t max = maxPlus1 - 1;
  TArithResult r;
  __int128 v = 0;
  switch (op) {
  case TOperation::Add:
  case TOperation::Mul:
    v = op == TOperation::Add ? static_cast<__int128>(d) + s : static_cast<__int128>(d) * s;
    r.SetsC = true;
    r.C = v > max;
    if (r.C) v %= maxPlus1;
    break;
  case TOperation::Sub:
  case TOperation::Cmp:
    v = static_cast<__int128>(d) - s;
    r.SetsC = true;
    r.C = v < 0;
    if (r.C) v = ((v % maxPlus1) + maxPlus1) % maxPlus1;
    r.Store = op == TOperation::Sub;
    break;
  case TOperation::Div: v = d / s; break;
  case TOperation::Mod: v = d % s; break;
  case TOperation::And: v = d & s; break;
  // OR and IN can exceed the destination's width: the result is cut to it (Z is taken before).
  case TOperation::Or: v = d | s; break;
  case TOperation::In: v = s; break;
  case TOperation::Mov:
  case TOperation::Not:
  case TOperation::Push:
  case TOperation::Pop:
  case TOperation::Jp:
  case TOperation::Jz:
  case TOperation::Jnz:
  case TOperation::Jc:
  case TOperation::Jnc:
  case TOperation::Call:
  case TOperation::Ret:
  case TOperation::Loop:
  case TOperation::Int:
  case TOperation::Hlt:
  case TOperation::Nop:
    r.Store = false;
    break;
  }
  r.Z = v == 0;
  r.Stored = static_cast<int64_t>(v);
  if (op == TOperation::Or || op == TOperation::In) r.Stored &= max;
  return r;
}

} // namespace tarvel
