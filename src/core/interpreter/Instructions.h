#pragma once
// The instruction set, once: a row per command word, naming its steps. Decoding, the text
// path, the run loop, the statistics counters, the level-10 trace and the fuzz test all read
// this table; nothing else lists command words or instructions.
#include <array>
#include <string>
#include <string_view>

#include "interpreter/Decoded.h"
#include "interpreter/Interpreter.h"

namespace tarvel {

// The result of an operation computed from its operands (see TwoOperands and OneOperand).
struct TArithResult {
  int64_t Stored = 0; // the value the destination receives
  bool Z = false;
  bool C = false;
  const char* Error = nullptr; // the operation cannot be done
};

// The steps of the rows, the executors that run them one line after another, and the
// interrupt services: the interpreter's friends. A step resolves its operands, checks, changes
// the machine and gives the next line (see TNextLine).
struct TExecutors {
  static TNextLine Next(const TDecodedLine& d) { return TNextLine(&d + 1); }
  static TNextLine Jumped(const TDecodedLine& d) {
    return TNextLine(reinterpret_cast<const TDecodedLine*>(reinterpret_cast<const char*>(&d) +
                                                           d.SrcValue));
  }

  // Computed rows (DataOps.h): Op gives the operation, these give its steps by shape.
  template <class Op, TShape S> static TNextLine Arith(TInterpreter&, const TDecodedLine&);
  template <class Op> static TNextLine ArithAny(TInterpreter&, const TDecodedLine&);
  template <class Op, TShape S> static TNextLine Unary(TInterpreter&, const TDecodedLine&);
  template <class Op> static TNextLine UnaryAny(TInterpreter&, const TDecodedLine&);
  template <TShape S> static TNextLine Mov(TInterpreter&, const TDecodedLine&);
  static TNextLine MovAny(TInterpreter&, const TDecodedLine&);
  // The stack and the jumps (FlowOps.h); the rest in FlowOps.cpp.
  template <TShape S> static TNextLine Push(TInterpreter&, const TDecodedLine&);
  template <TShape S> static TNextLine Pop(TInterpreter&, const TDecodedLine&);
  template <TJump When> static TNextLine Jump(TInterpreter&, const TDecodedLine&);
  static TNextLine Loop(TInterpreter&, const TDecodedLine&);
  static TNextLine Nop(TInterpreter&, const TDecodedLine& d) { return Next(d); }
  static TNextLine Hlt(TInterpreter&, const TDecodedLine&) { return kLineHalt; }
  static TNextLine Call(TInterpreter&, const TDecodedLine&);
  static TNextLine Ret(TInterpreter&, const TDecodedLine&);
  static TNextLine Int(TInterpreter&, const TDecodedLine&);
  // A line kept as text: decodes it now and runs the Any step of its row.
  static TNextLine Text(TInterpreter&, const TDecodedLine&);

  // The executors (see LineStates.cpp for which a line has when): a line by its step, a line
  // and the jump after it by theirs, a line's first run since its counts were taken, a line
  // with a breakpoint, the line after the last.
  template <TStep Step> static TChainEnd Running(TInterpreter&, const TDecodedLine*, int64_t);
  template <TStep Step, TStep JumpStep>
  static TChainEnd Paired(TInterpreter&, const TDecodedLine*, int64_t);
  static TChainEnd First(TInterpreter&, const TDecodedLine*, int64_t);
  static TChainEnd Break(TInterpreter&, const TDecodedLine*, int64_t);
  static TChainEnd End(TInterpreter&, const TDecodedLine*, int64_t);
  // A line stopped the run (counted when it was done, see TLineStop); a paired line with one
  // line left runs alone.
  [[gnu::cold]] static TChainEnd Stopped(TInterpreter&, const TDecodedLine*, int64_t left,
                                         TLineStop stop);
  [[gnu::cold]] static TChainEnd Alone(TInterpreter&, const TDecodedLine*, int64_t left);

  static Status Int16(TInterpreter&, int32_t line);
  static Status Int21(TInterpreter&, int32_t line);
  static Status Int22(TInterpreter&, int32_t line);

  // Shared by the steps. Resolve gives an operand as ParseParam gives its text, counting
  // nothing; Failed counts the numbers of the first Counted operands (source, destination) that
  // a successful run of the line would have counted, and fails with Message; Store writes
  // memory as line D's (false: failed, the message kept).
  static bool Resolve(TInterpreter& in, TOperandForm form, int32_t value, TParamType& type,
                      int64_t& out);
  [[gnu::cold]] static TNextLine Failed(TInterpreter& in, const TDecodedLine& d, int counted,
                                        Status message);
  static bool Store(TInterpreter& in, const TDecodedLine& d, int64_t address, uint64_t value,
                    int32_t bytes) {
    return in.machine_.WriteQuickly(address, value, bytes) || StoreNoted(in, d, address, value, bytes);
  }
  [[gnu::cold]] static bool StoreNoted(TInterpreter& in, const TDecodedLine& d, int64_t address,
                                       uint64_t value, int32_t bytes);
};

// The message of a computed row's destination that is a number.
[[gnu::cold]] std::string DestinationMessage(TOpCode op, bool one);

} // namespace tarvel

#include "interpreter/DataOps.h"
#include "interpreter/FlowOps.h"

namespace tarvel {

struct TInstruction {
  std::string_view Word; // as matched, upper case
  TOperandKind Operands;
  TOpCode Operation;
  std::array<TStep, kShapeCount> Steps; // by TShape: see the row makers below
  TAfter After;             // which line runs next
  // Optional from here on.
  TJump Jump = TJump::None;      // the condition of a jump
  std::string_view Counter = {}; // statistics counter (category "команда"); empty: not counted
  std::string_view Trace = {};   // first word of the level-10 trace line; empty: no trace. A
                            // conditional jump writes it when it jumps, the others first thing
  std::string_view TraceSp = {}; // text before the stack pointer's value in the trace line
  bool CountsItself = false; // the step counts the line (else the run does, see RunCounts)
};

inline constexpr std::string_view kSpTrace = " when Stack pointer=";

// The steps of a row: one for every shape, the same where a row has no quicker one.
constexpr std::array<TStep, kShapeCount> AnyShape(TStep any) { return {any, any, any, any}; }

// A row whose destination receives a value computed from both operands (Op: see DataOps.h):
// every shape gets its quick step from Op.
template <class Op> constexpr TInstruction TwoOperands(std::string_view word, TOpCode op) {
  return {.Word = word, .Operands = TOperandKind::Two, .Operation = op,
          .Steps = {&TExecutors::Arith<Op, TShape::Any>, &TExecutors::Arith<Op, TShape::Any>,
                    &TExecutors::Arith<Op, TShape::RegNum>, &TExecutors::Arith<Op, TShape::RegReg>},
          .After = TAfter::NextLine, .Counter = word};
}
// A row whose one operand receives a value computed from it (Op: see DataOps.h).
template <class Op> constexpr TInstruction OneOperand(std::string_view word, TOpCode op) {
  return {.Word = word, .Operands = TOperandKind::One, .Operation = op,
          .Steps = {&TExecutors::Unary<Op, TShape::Any>, &TExecutors::Unary<Op, TShape::Reg>,
                    &TExecutors::Unary<Op, TShape::Any>, &TExecutors::Unary<Op, TShape::Any>},
          .After = TAfter::NextLine, .Counter = word};
}
template <TJump When>
constexpr TInstruction JumpIf(std::string_view word, TOpCode op, std::string_view trace) {
  return {.Word = word, .Operands = TOperandKind::Target, .Operation = op,
          .Steps = AnyShape(&TExecutors::Jump<When>), .After = TAfter::Executor, .Jump = When,
          .Counter = word, .Trace = trace};
}

// In the order the command words are matched; the row of an operation is at its own index.
inline constexpr auto kInstructions = std::to_array<TInstruction>({
    {.Word = "MOV", .Operands = TOperandKind::Two, .Operation = TOpCode::Mov,
     .Steps = {&TExecutors::Mov<TShape::Any>, &TExecutors::Mov<TShape::Any>,
               &TExecutors::Mov<TShape::RegNum>, &TExecutors::Mov<TShape::RegReg>},
     .After = TAfter::NextLine, .Counter = "MOV"},
    TwoOperands<TAdd>("ADD", TOpCode::Add),
    TwoOperands<TSub>("SUB", TOpCode::Sub),
    TwoOperands<TCmp>("CMP", TOpCode::Cmp),
    TwoOperands<TMul>("MUL", TOpCode::Mul),
    TwoOperands<TDiv>("DIV", TOpCode::Div),
    TwoOperands<TMod>("MOD", TOpCode::Mod),
    OneOperand<TNot>("NOT", TOpCode::Not),
    TwoOperands<TAnd>("AND", TOpCode::And),
    TwoOperands<TOr>("OR", TOpCode::Or),
    {.Word = "PUSH", .Operands = TOperandKind::One, .Operation = TOpCode::Push,
     .Steps = {&TExecutors::Push<TShape::Any>, &TExecutors::Push<TShape::Reg>,
               &TExecutors::Push<TShape::Any>, &TExecutors::Push<TShape::Any>},
     .After = TAfter::NextLine, .Counter = "PUSH", .Trace = "push", .TraceSp = kSpTrace},
    {.Word = "POP", .Operands = TOperandKind::One, .Operation = TOpCode::Pop,
     .Steps = {&TExecutors::Pop<TShape::Any>, &TExecutors::Pop<TShape::Reg>,
               &TExecutors::Pop<TShape::Any>, &TExecutors::Pop<TShape::Any>},
     .After = TAfter::NextLine, .Counter = "POP", .Trace = "pop",
     .TraceSp = " when StackPointer="},
    JumpIf<TJump::Always>("JP", TOpCode::Jp, "jp"),
    JumpIf<TJump::IfZ>("JZ", TOpCode::Jz, "jz"),
    JumpIf<TJump::IfNotZ>("JNZ", TOpCode::Jnz, "jnz"),
    JumpIf<TJump::IfC>("JC", TOpCode::Jc, "jc"),
    JumpIf<TJump::IfNotC>("JNC", TOpCode::Jnc, "jnc"),
    {.Word = "CALL", .Operands = TOperandKind::Target, .Operation = TOpCode::Call,
     .Steps = AnyShape(&TExecutors::Call), .After = TAfter::Executor, .Counter = "CALL",
     .Trace = "call", .TraceSp = kSpTrace, .CountsItself = true},
    {.Word = "RET", .Operands = TOperandKind::None, .Operation = TOpCode::Ret,
     .Steps = AnyShape(&TExecutors::Ret), .After = TAfter::Executor, .Counter = "RET",
     .Trace = "ret", .TraceSp = kSpTrace},
    {.Word = "LOOP", .Operands = TOperandKind::Target, .Operation = TOpCode::Loop,
     .Steps = AnyShape(&TExecutors::Loop), .After = TAfter::Executor, .Counter = "LOOP"},
    // Counted under its service (kInterrupts), not as a command.
    {.Word = "INT", .Operands = TOperandKind::Number, .Operation = TOpCode::Int,
     .Steps = AnyShape(&TExecutors::Int), .After = TAfter::NextLine, .Trace = "int"},
    {.Word = "HLT", .Operands = TOperandKind::Ignored, .Operation = TOpCode::Hlt,
     .Steps = AnyShape(&TExecutors::Hlt), .After = TAfter::Executor},
    TwoOperands<TIn>("IN", TOpCode::In),
    {.Word = "NOP", .Operands = TOperandKind::Ignored, .Operation = TOpCode::Nop,
     .Steps = AnyShape(&TExecutors::Nop), .After = TAfter::NextLine},
});
constexpr int kOperationCount = static_cast<int>(kInstructions.size());

constexpr const TInstruction& InstructionOf(TOpCode op) {
  return kInstructions[static_cast<size_t>(op)];
}

// Every row complete and at its operation's index: a row left without a word or a step,
// or one out of place, does not compile.
constexpr bool RowsComplete() {
  for (size_t i = 0; i < kInstructions.size(); ++i) {
    const TInstruction& in = kInstructions[i];
    if (static_cast<size_t>(in.Operation) != i || in.Word.empty() ||
        in.Operands == TOperandKind::Unset || in.After == TAfter::Unset)
      return false;
    for (TStep s : in.Steps)
      if (!s) return false;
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

// The shape of a line of a row with these operand forms (see TShape).
constexpr TShape ShapeOf(const TInstruction& row, TOperandForm dst, TOperandForm src) {
  if (dst != TOperandForm::Register) return TShape::Any;
  if (row.Operands == TOperandKind::One) return TShape::Reg;
  if (row.Operands != TOperandKind::Two) return TShape::Any;
  return src == TOperandForm::Number     ? TShape::RegNum
         : src == TOperandForm::Register ? TShape::RegReg
                                         : TShape::Any;
}

// A row whose trace line comes before its operands are resolved (a conditional jump's comes
// only when it jumps).
constexpr bool TracesFirst(const TInstruction& in) {
  return !in.Trace.empty() && (in.Jump == TJump::None || in.Jump == TJump::Always);
}
constexpr bool TracesJumping(const TInstruction& in) {
  return !in.Trace.empty() && !TracesFirst(in);
}

// A line of this row may run together with a jump right after it (see LineStates.cpp).
constexpr bool Pairs(const TInstruction& row) {
  return row.After == TAfter::NextLine && !row.CountsItself &&
         (row.Operands == TOperandKind::Two || row.Operands == TOperandKind::One);
}

// A line's step, and the executors of its states (Chains.cpp): by its step, and with the jump
// of row Jump after it (null when the two do not run as one).
TStep StepOf(const TDecodedLine& line);
TExecutor RunningExecutor(const TDecodedLine& line);
TExecutor PairedExecutor(const TDecodedLine& line, TOpCode jump);

// The interrupt services of INT, each counted under its own name.
struct TInterruptService {
  int64_t Number;
  std::string_view Counter;
  Status (*Handler)(TInterpreter&, int32_t line);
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
// The command counter of a line of Row whose source value is SrcValue (INT: its service);
// -1 for none.
constexpr int32_t CommandSlotOf(const TInstruction& row, int32_t srcValue) {
  if (row.Operands == TOperandKind::Number) {
    const int service = InterruptIndex(srcValue);
    return service < 0 ? -1 : InterruptSlot(static_cast<size_t>(service));
  }
  return row.Counter.empty() ? -1 : CommandSlot(row.Operation);
}

// The row of a command word in any letter case, or null.
const TInstruction* FindInstruction(std::string_view word);

// The level-10 trace line of an instruction: its trace word, the parameters and, for the stack
// instructions, the stack pointer before the instruction.
std::string TraceLine(const TInstruction& instruction, std::string_view params, int64_t sp);

} // namespace tarvel
