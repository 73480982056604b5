#pragma once
// The decoded form of a program line: what its text says, resolved once when the program is
// prepared, and the executor of its row. A line whose operands cannot be decoded without an
// error keeps its text: its executor interprets the text each time (decoding it then, with
// the machine state of that moment), so the error still appears only when the line is reached.
#include <cstdint>

#include "interpreter/Host.h"
#include "interpreter/Operation.h"

namespace tarvel {

class TInterpreter;
struct TDecodedLine;

// What an executor returns: the line to run next (see TExecutors::Next), or one of these.
enum TLineStop : int32_t {
  kLineHalt = -1,  // HLT: the run is finished, NextLNum unchanged
  kLineError = -2, // the line failed; LNum stays on it
  kLineBreak = -3, // not executed: a breakpoint is on the line
  kLineEnd = -4,   // not executed: the line after the last one
  kLineDelay = -5, // done, NextLNum holds the next line, and a delay waits after it
  kLineLeave = -6  // done, and NextLNum is outside the program (a return past its end)
};

// Executes line Line and returns the next (see TLineStop); counts nothing that the run counts
// for it (see TDecodedLine::Tally).
// The next line's address, so that the run loop goes on without computing it from an index:
// the address of a line is on the path from one line to the next.
using TNext = intptr_t;
using TExecutor = TNext (*)(TInterpreter&, const TDecodedLine&, int32_t line);

enum class TOperandForm : uint8_t {
  Register,    // A..D as a register: the value is its index
  Number,      // a number
  MemNumber,   // [number], the address already tested
  MemRegister, // [A]..[D]: the value is the register's index
  MemDOffset   // [D+n] / [D-n]: the value is the offset
};

// A line's Hits when it has not run since the run last brought its counts into the
// statistics: it then runs through TExecutors::First, and the run loop's increment after it
// wraps the count to 0.
constexpr uint32_t kNotHit = UINT32_MAX;

struct TDecodedLine {
  TExecutor Exec = nullptr;
  const TDecodedLine* Target = nullptr; // the target line of a jump, CALL or LOOP
  int32_t SrcValue = 0; // per SrcForm; the number of an INT
  int32_t DstValue = 0; // per DstForm (the one operand of NOT, PUSH, POP); the target line, 0-based
  // Counters, -1 for none: the source's number (CALL: its subroutine), the destination's number
  // or the target's label, and the command (INT: its service).
  int32_t SrcSlot = -1;
  int32_t DstSlot = -1;
  int32_t Slot = -1;
  int32_t Line = 0; // its index
  // The line's executions since the run last brought its counts into the statistics, less the
  // first (see kNotHit); counted by the run through the view executors get.
  mutable uint32_t Hits = kNotHit;
  TOpCode Op = TOpCode::Nop;
  TOperandForm SrcForm = TOperandForm::Number;
  TOperandForm DstForm = TOperandForm::Number;
  bool Next : 1 = true;        // the row goes on to the next line (else its executor chooses)
  bool RegNum : 1 = false;     // a register destination and a number source, the common case
  bool Tally : 1 = false;      // a successful execution counts SrcSlot, DstSlot and Slot, in order
  bool TraceFirst : 1 = false; // the row writes its trace line before its operands are resolved
  bool TraceJump : 1 = false;  // the row writes its trace line when it is about to jump
  bool Text : 1 = false;       // kept as text: Exec decodes it each time
};
static_assert(sizeof(TDecodedLine) == 48, "kept small: one per program line");

} // namespace tarvel
