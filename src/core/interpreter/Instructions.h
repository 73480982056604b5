#pragma once
// The instruction set, once: a row per command word, naming its executor. Decoding, the text
// path, the run loop, the statistics counters, the level-10 trace and the fuzz test all read
// this table; nothing else lists command words or instructions.
#include <array>
#include <string>
#include <string_view>

#include "interpreter/Decoded.h"
#include "interpreter/Interpreter.h"

namespace tarvel {

// The executors of the rows and the interrupt services: the interpreter's friends. An executor
// resolves its operands, checks, changes the machine and, for a row that does not go on to the
// next line, sets NextLNum.
struct TExecutors {
  // What an executor returns for the line after D, and for D's target.
  static TNext Next(const TDecodedLine& d) { return reinterpret_cast<TNext>(&d + 1); }
  static TNext Jumped(const TDecodedLine& d) { return reinterpret_cast<TNext>(d.Target); }

  static TNext Mov(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Add(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Sub(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Cmp(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Mul(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Div(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Mod(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Not(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext And(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Or(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext In(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Push(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Pop(TInterpreter&, const TDecodedLine&, int32_t line);
  template <TJump When> static TNext Jump(TInterpreter&, const TDecodedLine&, int32_t line);
  // A line and the jump after it, run by one call (see FusedExecutor): Row and JumpRow are
  // their rows' indexes.
  template <size_t Row, size_t JumpRow>
  static TNext Fused(TInterpreter&, const TDecodedLine&, int32_t line);
  // The jump of a fused pair whose line went on to it.
  template <size_t JumpRow> static TNext FusedJump(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Call(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Ret(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Loop(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Int(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Hlt(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Nop(TInterpreter&, const TDecodedLine&, int32_t line);
  // A line kept as text: decodes it now and runs the executor of its row.
  static TNext Text(TInterpreter&, const TDecodedLine&, int32_t line);
  // Not instructions: a line's first execution since its counts were last brought into the
  // statistics (see TInterpreter::FirstHit), a line with a breakpoint, and the line after the
  // last.
  static TNext First(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext Break(TInterpreter&, const TDecodedLine&, int32_t line);
  static TNext End(TInterpreter&, const TDecodedLine&, int32_t line);

  static Status Int16(TInterpreter&);
  static Status Int21(TInterpreter&);
  static Status Int22(TInterpreter&);

  // Shared by the executors. Resolve gives an operand as ParseParam gives its text, counting
  // nothing; Failed counts the numbers of the first Counted operands (source, destination) that
  // a successful run of the line would have counted, and fails with Message.
  static bool Resolve(TInterpreter& in, TOperandForm form, int32_t value, TParamType& type,
                      int64_t& out);
  static TNext Failed(TInterpreter& in, const TDecodedLine& d, int counted, Status message);
  template <bool SetsC, bool Stores, class Compute>
  static TNext Arith(TInterpreter& in, const TDecodedLine& d, int32_t line, Compute compute);
  template <bool SetsC, bool Stores, class Compute>
  static TNext ArithOperands(TInterpreter& in, const TDecodedLine& d, int32_t line,
                               Compute compute);
  // NOT, PUSH and POP: Execute gets the resolved operand and returns false on failure.
  static TNext OneOperand(TInterpreter& in, const TDecodedLine& d,
                          bool (*execute)(TInterpreter&, TParamType, int64_t));
};

struct TInstruction {
  std::string_view Word; // as matched, upper case
  TOperandKind Operands;
  TOpCode Operation;
  TExecutor Execute;
  TAfter After;             // which line runs next
  // Optional from here on.
  TJump Jump = TJump::None;      // the condition of a jump
  std::string_view Counter = {}; // statistics counter (category "команда"); empty: not counted
  std::string_view Trace = {};   // first word of the level-10 trace line; empty: no trace. A
                            // conditional jump writes it when it jumps, the others first thing
  std::string_view TraceSp = {}; // text before the stack pointer's value in the trace line
  bool CountsItself = false; // the executor counts the line (else the run does, see Tally)
};

inline constexpr std::string_view kSpTrace = " when Stack pointer=";

constexpr TInstruction TwoOperands(std::string_view word, TOpCode op, TExecutor execute) {
  return {.Word = word, .Operands = TOperandKind::Two, .Operation = op, .Execute = execute,
          .After = TAfter::NextLine, .Jump = TJump::None, .Counter = word, .Trace = {}, .TraceSp = {}};
}
template <TJump When>
constexpr TInstruction JumpIf(std::string_view word, TOpCode op, std::string_view trace) {
  return {.Word = word, .Operands = TOperandKind::Target, .Operation = op,
          .Execute = &TExecutors::Jump<When>, .After = TAfter::Executor, .Jump = When,
          .Counter = word, .Trace = trace, .TraceSp = {}};
}

// In the order the command words are matched; the row of an operation is at its own index.
inline constexpr std::array<TInstruction, kOperationCount> kInstructions = {{
    TwoOperands("MOV", TOpCode::Mov, &TExecutors::Mov),
    TwoOperands("ADD", TOpCode::Add, &TExecutors::Add),
    TwoOperands("SUB", TOpCode::Sub, &TExecutors::Sub),
    TwoOperands("CMP", TOpCode::Cmp, &TExecutors::Cmp),
    TwoOperands("MUL", TOpCode::Mul, &TExecutors::Mul),
    TwoOperands("DIV", TOpCode::Div, &TExecutors::Div),
    TwoOperands("MOD", TOpCode::Mod, &TExecutors::Mod),
    {.Word = "NOT", .Operands = TOperandKind::One, .Operation = TOpCode::Not,
     .Execute = &TExecutors::Not, .After = TAfter::NextLine, .Jump = TJump::None, .Counter = "NOT",
     .Trace = {}, .TraceSp = {}},
    TwoOperands("AND", TOpCode::And, &TExecutors::And),
    TwoOperands("OR", TOpCode::Or, &TExecutors::Or),
    {.Word = "PUSH", .Operands = TOperandKind::One, .Operation = TOpCode::Push,
     .Execute = &TExecutors::Push, .After = TAfter::NextLine, .Jump = TJump::None, .Counter = "PUSH",
     .Trace = "push", .TraceSp = kSpTrace},
    {.Word = "POP", .Operands = TOperandKind::One, .Operation = TOpCode::Pop,
     .Execute = &TExecutors::Pop, .After = TAfter::NextLine, .Jump = TJump::None, .Counter = "POP",
     .Trace = "pop", .TraceSp = " when StackPointer="},
    JumpIf<TJump::Always>("JP", TOpCode::Jp, "jp"),
    JumpIf<TJump::IfZ>("JZ", TOpCode::Jz, "jz"),
    JumpIf<TJump::IfNotZ>("JNZ", TOpCode::Jnz, "jnz"),
    JumpIf<TJump::IfC>("JC", TOpCode::Jc, "jc"),
    JumpIf<TJump::IfNotC>("JNC", TOpCode::Jnc, "jnc"),
    {.Word = "CALL", .Operands = TOperandKind::Target, .Operation = TOpCode::Call,
     .Execute = &TExecutors::Call, .After = TAfter::Executor, .Jump = TJump::None, .Counter = "CALL",
     .Trace = "call", .TraceSp = kSpTrace, .CountsItself = true},
    {.Word = "RET", .Operands = TOperandKind::None, .Operation = TOpCode::Ret,
     .Execute = &TExecutors::Ret, .After = TAfter::Executor, .Jump = TJump::None, .Counter = "RET",
     .Trace = "ret", .TraceSp = kSpTrace},
    {.Word = "LOOP", .Operands = TOperandKind::Target, .Operation = TOpCode::Loop,
     .Execute = &TExecutors::Loop, .After = TAfter::Executor, .Jump = TJump::None, .Counter = "LOOP",
     .Trace = {}, .TraceSp = {}},
    // Counted under its service (kInterrupts), not as a command.
    {.Word = "INT", .Operands = TOperandKind::Number, .Operation = TOpCode::Int,
     .Execute = &TExecutors::Int, .After = TAfter::NextLine, .Jump = TJump::None, .Counter = {},
     .Trace = "int", .TraceSp = {}},
    {.Word = "HLT", .Operands = TOperandKind::Ignored, .Operation = TOpCode::Hlt,
     .Execute = &TExecutors::Hlt, .After = TAfter::Executor, .Jump = TJump::None, .Counter = {},
     .Trace = {}, .TraceSp = {}},
    TwoOperands("IN", TOpCode::In, &TExecutors::In),
    {.Word = "NOP", .Operands = TOperandKind::Ignored, .Operation = TOpCode::Nop,
     .Execute = &TExecutors::Nop, .After = TAfter::NextLine, .Jump = TJump::None, .Counter = {},
     .Trace = {}, .TraceSp = {}},
}};

constexpr const TInstruction& InstructionOf(TOpCode op) {
  return kInstructions[static_cast<size_t>(op)];
}

// Every row complete and at its operation's index: a row left without a word or an executor,
// or one out of place, does not compile.
constexpr bool RowsComplete() {
  for (size_t i = 0; i < kInstructions.size(); ++i) {
    const TInstruction& in = kInstructions[i];
    if (static_cast<size_t>(in.Operation) != i || in.Word.empty() || !in.Execute ||
        in.Operands == TOperandKind::Unset || in.After == TAfter::Unset)
      return false;
    if (in.Word.size() > 8) return false; // FindInstruction's buffer
    const bool conditional = in.Jump != TJump::None && in.Jump != TJump::Always;
    if (conditional && in.After != TAfter::Executor) return false; // a jump sets the next line itself
  }
  return true;
}
// GCC cannot compare a function's address with null in a constant expression under the
// sanitizers; the plain build, which every configuration also compiles, keeps the check.
#ifndef __SANITIZE_ADDRESS__
static_assert(RowsComplete(), "a complete row per operation, at the operation's index");
#endif

// A row whose trace line comes before its operands are resolved (a conditional jump's comes
// only when it jumps).
constexpr bool TracesFirst(const TInstruction& in) {
  return !in.Trace.empty() && (in.Jump == TJump::None || in.Jump == TJump::Always);
}
constexpr bool TracesJumping(const TInstruction& in) {
  return !in.Trace.empty() && !TracesFirst(in);
}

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
// Here, so that a jump inlines into the line before it (see TExecutors::Fused).
template <TJump When>
inline TNext TExecutors::Jump(TInterpreter& in, const TDecodedLine& d, int32_t) {
  static_assert(When != TJump::None);
  constexpr TJumpTest test = kJumpTests[static_cast<size_t>(When)];
  if constexpr (test.Flag < 0) return Jumped(d);
  else return in.machine_.Flags[test.Flag] == test.On ? Jumped(d) : Next(d);
}

// A line that goes on to the next and a jump right after it run as one: the run loop then
// goes round once for the two. Only while both have run since the counts were last taken and
// the jump has no breakpoint (see TInterpreter::Running), so the counts and breakpoints stay
// exact; the line's own executor and the jump's run unchanged, one after the other.
constexpr bool Fusable(const TInstruction& row) {
  return row.After == TAfter::NextLine && !row.CountsItself &&
         (row.Operands == TOperandKind::Two || row.Operands == TOperandKind::One);
}
template <size_t Row, size_t JumpRow>
[[gnu::noinline]] TNext FusedSlow(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  const TNext n = kInstructions[Row].Execute(in, d, line);
  return n != TExecutors::Next(d) ? n : TExecutors::FusedJump<JumpRow>(in, d, line);
}
// A register and a number, the common case, inline; everything else the plain way, so that
// the common case saves no registers.
template <size_t Row, size_t JumpRow>
[[gnu::flatten]] TNext TExecutors::Fused(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  static_assert(Fusable(kInstructions[Row]) && kInstructions[JumpRow].Jump != TJump::None);
  if (!d.RegNum) return FusedSlow<Row, JumpRow>(in, d, line);
  const TNext n = kInstructions[Row].Execute(in, d, line);
  if (n != Next(d)) [[unlikely]]
    return n;
  return FusedJump<JumpRow>(in, d, line);
}
template <size_t JumpRow>
inline TNext TExecutors::FusedJump(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  const TDecodedLine& jump = (&d)[1];
  ++jump.Hits;
  ++in.fusedRuns_;
  return kInstructions[JumpRow].Execute(in, jump, line + 1);
}
// The executor of a line of row First followed by a jump of row Jump; null when the two do
// not run as one.
TExecutor FusedExecutor(TOpCode first, TOpCode jump);

// The interrupt services of INT, each counted under its own name.
struct TInterruptService {
  int64_t Number;
  std::string_view Counter;
  Status (*Handler)(TInterpreter&);
};
inline constexpr std::array<TInterruptService, 3> kInterrupts = {{
    {.Number = 16, .Counter = "INT 16", .Handler = &TExecutors::Int16},
    {.Number = 21, .Counter = "INT 21", .Handler = &TExecutors::Int21},
    {.Number = 22, .Counter = "INT 22", .Handler = &TExecutors::Int22},
}};

// The service of an interrupt number, or -1.
constexpr int InterruptIndex(int64_t number) {
  for (size_t i = 0; i < kInterrupts.size(); ++i)
    if (kInterrupts[i].Number == number) return static_cast<int>(i);
  return -1;
}

// The counter of an interrupt service by its number; empty for a number no service has.
constexpr std::string_view InterruptCounter(int64_t number) {
  const int i = InterruptIndex(number);
  return i < 0 ? std::string_view() : kInterrupts[static_cast<size_t>(i)].Counter;
}

// Counter slots: one per row (used by the rows that count), then one per interrupt service.
constexpr int32_t CommandSlot(TOpCode op) { return static_cast<int32_t>(op); }
constexpr int32_t InterruptSlot(size_t service) {
  return kOperationCount + static_cast<int32_t>(service);
}
constexpr int32_t kFixedSlots = kOperationCount + static_cast<int32_t>(kInterrupts.size());

// The row of a command word in any letter case, or null.
const TInstruction* FindInstruction(std::string_view word);

// The level-10 trace line of an instruction: its trace word, the parameters and, for the stack
// instructions, the stack pointer before the instruction.
std::string TraceLine(const TInstruction& instruction, std::string_view params, int64_t sp);

} // namespace tarvel
