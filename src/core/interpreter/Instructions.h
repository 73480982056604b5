#pragma once
// The instruction set, once: a row per command word. Decoding, the text path, the statistics
// counters and the level-10 trace all read this table; nothing else lists command words.
#include <array>
#include <string>
#include <string_view>

#include "interpreter/Interpreter.h"

namespace tarvel {

using THandler = Status (TInterpreter::*)(const std::string& params);

struct TInstruction {
  std::string_view Word; // as matched, upper case
  TOperandKind Operands;
  TOpCode Operation;
  TJump Jump;               // the condition of a jump
  std::string_view Counter; // statistics counter (category "команда"); empty: not counted here
  std::string_view Trace;   // first word of the level-10 trace line; empty: no trace
  std::string_view TraceSp; // text before the stack pointer's value in the trace line
  THandler Handler;         // null: nothing to do (HLT, NOP)
};

inline constexpr std::string_view kSpTrace = " when Stack pointer=";

// In the order the command words are matched; the row of an operation is at its own index.
inline constexpr std::array<TInstruction, kOperationCount> kInstructions = {{
    {"MOV", TOperandKind::Two, TOpCode::Mov, TJump::None, "MOV", "", "", &TInterpreter::DoMov},
    {"ADD", TOperandKind::Two, TOpCode::Add, TJump::None, "ADD", "", "", &TInterpreter::DoAdd},
    {"SUB", TOperandKind::Two, TOpCode::Sub, TJump::None, "SUB", "", "", &TInterpreter::DoSub},
    {"CMP", TOperandKind::Two, TOpCode::Cmp, TJump::None, "CMP", "", "", &TInterpreter::DoCmp},
    {"MUL", TOperandKind::Two, TOpCode::Mul, TJump::None, "MUL", "", "", &TInterpreter::DoMul},
    {"DIV", TOperandKind::Two, TOpCode::Div, TJump::None, "DIV", "", "", &TInterpreter::DoDiv},
    {"MOD", TOperandKind::Two, TOpCode::Mod, TJump::None, "MOD", "", "", &TInterpreter::DoMod},
    {"NOT", TOperandKind::One, TOpCode::Not, TJump::None, "NOT", "", "", &TInterpreter::DoNot},
    {"AND", TOperandKind::Two, TOpCode::And, TJump::None, "AND", "", "", &TInterpreter::DoAnd},
    {"OR", TOperandKind::Two, TOpCode::Or, TJump::None, "OR", "", "", &TInterpreter::DoOr},
    {"PUSH", TOperandKind::One, TOpCode::Push, TJump::None, "PUSH", "push", kSpTrace,
     &TInterpreter::DoPush},
    {"POP", TOperandKind::One, TOpCode::Pop, TJump::None, "POP", "pop",
     " when StackPointer=", &TInterpreter::DoPop},
    {"JP", TOperandKind::Target, TOpCode::Jp, TJump::Always, "JP", "jp", "", &TInterpreter::DoJp},
    {"JZ", TOperandKind::Target, TOpCode::Jz, TJump::IfZ, "JZ", "jz", "", &TInterpreter::DoJz},
    {"JNZ", TOperandKind::Target, TOpCode::Jnz, TJump::IfNotZ, "JNZ", "jnz", "",
     &TInterpreter::DoJnz},
    {"JC", TOperandKind::Target, TOpCode::Jc, TJump::IfC, "JC", "jc", "", &TInterpreter::DoJc},
    {"JNC", TOperandKind::Target, TOpCode::Jnc, TJump::IfNotC, "JNC", "jnc", "",
     &TInterpreter::DoJnc},
    {"CALL", TOperandKind::Target, TOpCode::Call, TJump::None, "CALL", "call", kSpTrace,
     &TInterpreter::DoCall},
    {"RET", TOperandKind::None, TOpCode::Ret, TJump::None, "RET", "ret", kSpTrace,
     &TInterpreter::DoRet},
    {"LOOP", TOperandKind::Target, TOpCode::Loop, TJump::None, "LOOP", "", "",
     &TInterpreter::DoLoop},
    {"INT", TOperandKind::Number, TOpCode::Int, TJump::None, "", "int", "", &TInterpreter::DoInt},
    {"HLT", TOperandKind::Ignored, TOpCode::Hlt, TJump::None, "", "", "", nullptr},
    {"IN", TOperandKind::Two, TOpCode::In, TJump::None, "IN", "", "", &TInterpreter::DoIn},
    {"NOP", TOperandKind::Ignored, TOpCode::Nop, TJump::None, "", "", "", nullptr},
}};

constexpr const TInstruction& InstructionOf(TOpCode op) {
  return kInstructions[static_cast<size_t>(op)];
}

constexpr bool TableInOperationOrder() {
  for (size_t i = 0; i < kInstructions.size(); ++i)
    if (static_cast<size_t>(kInstructions[i].Operation) != i) return false;
  return true;
}
static_assert(TableInOperationOrder(), "a row per operation, at the operation's index");

// The interrupt services of INT, each counted under its own name.
struct TInterruptService {
  int64_t Number;
  std::string_view Counter;
  Status (TInterpreter::*Handler)();
};
inline constexpr std::array<TInterruptService, 3> kInterrupts = {{
    {16, "INT 16", &TInterpreter::DoInt16},
    {21, "INT 21", &TInterpreter::DoInt21},
    {22, "INT 22", &TInterpreter::DoInt22},
}};

// The counter of an interrupt service by its number; empty for a number no service has.
constexpr std::string_view InterruptCounter(int64_t number) {
  for (const TInterruptService& service : kInterrupts)
    if (service.Number == number) return service.Counter;
  return {};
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
