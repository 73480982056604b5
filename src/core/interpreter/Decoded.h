#pragma once
// The decoded form of a program line: what its text says, resolved once when the program is
// prepared. Executing it has the same effects, counts, trace lines and messages as
// interpreting its text, in the same order. A line whose operands cannot be decoded without an
// error keeps the text path, so the error still appears only when the line is reached.
#include <cstdint>

#include "interpreter/Operation.h"

namespace tarvel {

enum class TOperandForm : uint8_t {
  Register,    // A..D as a register
  Number,      // a number
  MemNumber,   // [number], the address already tested
  MemRegister, // [A]..[D]
  MemDOffset   // [D+n] / [D-n]
};

// How the run loop executes a line: the common forms inline, the rest through ExecuteDecoded.
enum class TLineCode : uint8_t {
  Empty,   // empty, comment or NOP
  Text,    // interpreted from its text
  Decoded, // decoded, executed by ExecuteDecoded
  MovRN,
  AddRN,
  SubRN,
  CmpRN, // register destination, number source
  Jp,
  Jz,
  Jnz,
  Jc,
  Jnc // a decoded target
};

struct TDecodedLine {
  TLineCode Code = TLineCode::Text;
  TOpCode Op = TOpCode::Nop;
  TOperandForm DstForm = TOperandForm::Number;
  TOperandForm SrcForm = TOperandForm::Number;
  uint8_t DstReg = 0, SrcReg = 0;
  bool Break = false;   // a run stops before this line (see TInterpreter::SetBreakpoints)
  int32_t DstValue = 0; // number, offset or address; the 1-based target of a jump, call or loop
  int32_t SrcValue = 0; // number, offset or address; the number of an INT
  int32_t DstSlot = -1; // counter of the destination's number, or of a target's label
  int32_t SrcSlot = -1; // counter of the source's number, an INT's number, or CALL's subroutine
};
static_assert(sizeof(TDecodedLine) == 24, "kept small: one per program line");

} // namespace tarvel
