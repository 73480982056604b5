#pragma once
// The decoded form of a program line. A line is decoded once when the program is prepared;
// executing it has the same effects, counts and messages as interpreting its text, in the same
// order. Lines whose operands cannot be decoded without an error keep the text path, so the
// error still appears only when the line is reached.
#include <cstdint>
#include <string>

#include "statistics/Statistics.h"

namespace tarvel {

enum class TOperandForm : uint8_t {
  Register,    // A..D as a register
  Number,      // a number
  MemNumber,   // [number], the address already tested
  MemRegister, // [A]..[D]
  MemDOffset,  // [D+n] / [D-n]
  RawNumber    // MOV's untested number destination is the same as Number; kept for clarity
};

struct TOperand {
  TOperandForm Form = TOperandForm::Number;
  int32_t Reg = 0;       // register index for Register, MemRegister
  int64_t Value = 0;     // the number (or offset, already signed for MemDOffset)
  bool Counted = false;  // a number was met (counted on every execution)
  TStatRef Number;       // its statistics counter
};

enum class TLineKind : uint8_t {
  Empty, // empty or comment
  Text,  // interpreted from its text
  TwoOp, Not, Push, Pop, Jump, Call, Ret, Loop, Int, Hlt, Nop
};

enum class TOp : uint8_t { Mov, Add, Sub, Cmp, Mul, Div, Mod, And, Or, In, Jp, Jz, Jnz, Jc, Jnc };

struct TCompiledLine {
  TLineKind Kind = TLineKind::Text;
  TOp Op = TOp::Mov;
  TOperand Dst;
  TOperand Src;
  int32_t Target = 0;   // 1-based line of a jump, call or loop
  bool TargetIsLabel = false;
  TStatRef Label;       // the label counter when the target is a label
  TStatRef Command;     // the command counter
  TStatRef CallTarget;  // CALL: the subroutine counter
  std::string Params;   // the parameter text, for log lines
};

} // namespace tarvel
