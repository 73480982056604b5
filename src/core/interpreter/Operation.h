#pragma once
// The operations of the instruction set and the kinds of operands they take. Which command word
// names which operation is said once, in the instruction table (Instructions.h), which also
// gives their number.
#include <cstdint>

namespace tarvel {

// In the order of the table's rows: a new operation goes where its row goes.
enum class TOpCode : uint8_t {
  Mov,
  Add,
  Sub,
  Cmp,
  Mul,
  Div,
  Mod,
  Not,
  And,
  Or,
  Push,
  Pop,
  Jp,
  Jz,
  Jnz,
  Jc,
  Jnc,
  Call,
  Ret,
  Loop,
  Int,
  Hlt,
  In,
  Nop
};

// When a jump is taken; None for the operations that do not jump.
enum class TJump : uint8_t { None, Always, IfZ, IfNotZ, IfC, IfNotC };

// Unset is what a row that names none gets: the table refuses it.
enum class TOperandKind : uint8_t {
  Unset,
  Two,    // destination, source
  One,    // one operand
  Target, // a label or a line number
  None,   // no parameters allowed
  Number, // an interrupt number
  Ignored // parameters are ignored
};

// Which line runs after an instruction.
enum class TAfter : uint8_t {
  Unset,
  NextLine, // the next one, whatever the result
  Executor  // the one the executor set (a jump, a call, a return, a loop); HLT: none
};

// The operands of a decoded line as its row's steps take them: a row gives a step for Any
// and may give quicker ones for the common forms, chosen once when the line is decoded.
enum class TShape : uint8_t {
  Any,    // operands resolved as they come
  Reg,    // one operand, a register
  RegNum, // a register and a number
  RegReg  // two registers
};
constexpr int kShapeCount = 4;

} // namespace tarvel
