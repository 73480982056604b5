#pragma once
// The decoded form of a program line: what its text says, resolved once when the program is
// prepared, and the executor its state gives it (see LineStates.cpp). A line whose operands
// cannot be decoded without an error keeps its text: its step interprets the text each time
// (decoding it then, with the machine state of that moment), so the error still appears only
// when the line is reached.
#include <cstdint>

#include "interpreter/Host.h"
#include "interpreter/Operation.h"

namespace tarvel {

class TInterpreter;
struct TDecodedLine;

// Why a run stops on a line.
enum TLineStop : int32_t {
  kLineGoesOn = 0, // no stop
  kLineHalt = -1,  // HLT: the run is finished, NextLNum unchanged
  kLineError = -2, // the line failed; LNum stays on it
  kLineBreak = -3, // not executed: a breakpoint is on the line
  kLineEnd = -4,   // not executed: the line after the last one
  kLineDelay = -5, // done, NextLNum holds the next line, and a delay waits after it
  kLineLeave = -6  // done, and NextLNum is outside the program (a return past its end)
};

// What a step gives: the line to run next, or why the run stops on this line. One word, as
// the line's address is what the run needs to go on.
class TNextLine {
public:
  constexpr TNextLine(TLineStop stop) : raw_(stop) {}
  // A line's address is never negative: said, so that a step that goes on tests no stop.
  explicit TNextLine(const TDecodedLine* line) : raw_(reinterpret_cast<intptr_t>(line)) {
    if (raw_ < 0) __builtin_unreachable();
  }
  bool Stops() const { return raw_ < 0; }
  TLineStop Stop() const { return static_cast<TLineStop>(raw_); }
  const TDecodedLine* Line() const { return reinterpret_cast<const TDecodedLine*>(raw_); }
  bool operator==(const TNextLine&) const = default;

private:
  intptr_t raw_;
};

// A row's work on one line: resolves, checks, changes the machine, and gives the next line.
// Counts nothing that the run counts for the line (see TDecodedLine::RunCounts).
using TStep = TNextLine (*)(TInterpreter&, const TDecodedLine&);

// Where a run of lines ended: the line it stopped before (the next to run), and how many of
// the lines it was given were left. Why it stopped, when a line stopped it, the interpreter
// keeps (TInterpreter::stop_).
struct TChainEnd {
  const TDecodedLine* At;
  int64_t Left;
};
// A line's executor: runs the line (or the line and the jump after it) and hands on to the
// next line's executor, until Left lines have run or a line stops the run.
using TExecutor = TChainEnd (*)(TInterpreter&, const TDecodedLine*, int64_t left);

enum class TOperandForm : uint8_t {
  Register,    // A..D as a register: the value is its index
  Number,      // a number
  MemNumber,   // [number], the address already tested
  MemRegister, // [A]..[D]: the value is the register's index
  MemDOffset   // [D+n] / [D-n]: the value is the offset
};

// A line's Uncounted when it has not run since the run last brought its counts into the
// statistics: it then runs through TExecutors::First.
constexpr uint32_t kNotRunYet = UINT32_MAX;

struct TDecodedLine {
  TExecutor Exec = nullptr;
  // Per SrcForm; the number of an INT. A jump, CALL or LOOP: the distance to its target line in
  // bytes (see TExecutors::Jumped), so that a jump needs no table.
  int32_t SrcValue = 0;
  int32_t DstValue = 0; // per DstForm (the one operand of NOT, PUSH, POP); the target line, 0-based
  // Its executions since the first since the run last brought its counts into the statistics
  // (kNotRunYet before that first). A line run with the jump after it counts the pairs here.
  mutable uint32_t Uncounted = kNotRunYet;
  // Number counters, -1 for none: the source's number (CALL: its subroutine), the destination's
  // number or the target's label. The command's counter follows from Op (see CommandSlotOf).
  int32_t SrcSlot = -1;
  int32_t DstSlot = -1;
  TOpCode Op = TOpCode::Nop;
  TOperandForm SrcForm = TOperandForm::Number;
  TOperandForm DstForm = TOperandForm::Number;
  bool Next : 1 = true;        // the row goes on to the next line (else its step chooses)
  bool RunCounts : 1 = false;  // the run counts SrcSlot, DstSlot and the command per execution
  bool TraceFirst : 1 = false; // the row writes its trace line before its operands are resolved
  bool TraceJump : 1 = false;  // the row writes its trace line when it is about to jump
  bool Text : 1 = false;       // kept as text: its step decodes it each time
};
static_assert(sizeof(TDecodedLine) == 32, "kept small: one per program line");

} // namespace tarvel
