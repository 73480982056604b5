// PUSH, POP, the jumps, CALL, RET, LOOP and the interrupts.
#include "interpreter/Instructions.h"
#include "interpreter/Numbers.h"
#include "lib/LogFile.h"
#include "lib/Utf8.h"

namespace tarvel {

int64_t& TInterpreter::Sp() {
  return machine_.Registers[static_cast<size_t>(machine_.StackPointerRegisterIndex)];
}

// NOT, PUSH and POP: one operand, the whole trimmed parameter text.
Status TInterpreter::OneOp(TOpCode op, const std::string& params) {
  if (op != TOpCode::Not) Trace(op, params);
  TParamType t;
  int64_t v = 0;
  Status s = ParseParamAt(numbers::TrimView(params), t, v, 0);
  if (!IsOk(s)) return s;
  bool ok = op == TOpCode::Not    ? ExecNot(t, v)
            : op == TOpCode::Push ? ExecPush(t, v)
                                  : ExecPop(t, v);
  return ok ? kOk : err_;
}

bool TInterpreter::ExecPush(TParamType t, int64_t v) {
  if (t != ptRegister) return Fail("Неизвестный тип параметра");
  const int32_t n = machine_.RegisterDescriptions[static_cast<size_t>(v)].Bytes;
  if (n > Sp()) return Fail("Переполнение стека");
  Sp() -= n; // lowered first: pushing the stack pointer itself stores the lowered value
  Status s = machine_.WriteToMemory(Sp(), machine_.Registers[static_cast<size_t>(v)], n);
  if (!IsOk(s)) return Fail(s);
  Count(CommandSlot(TOpCode::Push));
  return true;
}

bool TInterpreter::ExecPop(TParamType t, int64_t v) {
  if (t != ptRegister) return Fail("Неизвестный тип параметра");
  const int32_t n = machine_.RegisterDescriptions[static_cast<size_t>(v)].Bytes;
  int64_t value = 0;
  Status s = machine_.ReadFromMemory(Sp(), value, n);
  if (!IsOk(s)) return Fail(s);
  SetRegister(static_cast<size_t>(v), value);
  Sp() += n;
  Count(CommandSlot(TOpCode::Pop));
  return true;
}

Status TInterpreter::DoPush(const std::string& params) { return OneOp(TOpCode::Push, params); }
Status TInterpreter::DoPop(const std::string& params) { return OneOp(TOpCode::Pop, params); }

Status TInterpreter::ResolveTarget(const std::string& params, int64_t& target) {
  Status s = ParseLineNumber(params, target);
  if (!IsOk(s)) return s;
  if (target < 1 || target > LineCount()) return "Неверный номер строки " + numbers::Quoted(params);
  return kOk;
}

// JP and the conditional jumps once the target is resolved. JP traces before resolving its
// target, the others only when they jump.
bool TInterpreter::ExecJump(TOpCode op, std::string_view params, int64_t target) {
  const auto& f = machine_.Flags;
  bool taken = true;
  switch (InstructionOf(op).Jump) {
  case TJump::Always: break;
  case TJump::IfZ: taken = f[FlagZIndex]; break;
  case TJump::IfNotZ: taken = !f[FlagZIndex]; break;
  case TJump::IfC: taken = f[FlagCIndex]; break;
  case TJump::IfNotC: taken = !f[FlagCIndex]; break;
  case TJump::None: return Fail("Неизвестная команда " + std::string(InstructionOf(op).Word));
  }
  if (taken) {
    if (op != TOpCode::Jp) Trace(op, params);
    NextLNum = static_cast<int32_t>(target - 1);
  } else {
    NextLNum = LNum + 1;
  }
  Count(CommandSlot(op));
  return true;
}

// The five jumps, CALL and LOOP: the target, then the operation.
Status TInterpreter::Jump(TOpCode op, const std::string& params) {
  if (op == TOpCode::Jp || op == TOpCode::Call) Trace(op, params);
  int64_t v = 0;
  Status s = ResolveTarget(params, v);
  if (!IsOk(s)) return s;
  bool ok = op == TOpCode::Call   ? ExecCall(v, params, -1)
            : op == TOpCode::Loop ? ExecLoop(v)
                                  : ExecJump(op, params, v);
  return ok ? kOk : err_;
}

Status TInterpreter::DoJp(const std::string& params) { return Jump(TOpCode::Jp, params); }
Status TInterpreter::DoJz(const std::string& params) { return Jump(TOpCode::Jz, params); }
Status TInterpreter::DoJnz(const std::string& params) { return Jump(TOpCode::Jnz, params); }
Status TInterpreter::DoJc(const std::string& params) { return Jump(TOpCode::Jc, params); }
Status TInterpreter::DoJnc(const std::string& params) { return Jump(TOpCode::Jnc, params); }
Status TInterpreter::DoCall(const std::string& params) { return Jump(TOpCode::Call, params); }
Status TInterpreter::DoLoop(const std::string& params) { return Jump(TOpCode::Loop, params); }

// CallSlot: the subroutine's counter slot of a decoded line, -1 to count it by Params.
bool TInterpreter::ExecCall(int64_t target, std::string_view params, int32_t callSlot) {
  if (Sp() < 2) return Fail("Переполнение стека");
  Sp() -= 2;
  Status s = machine_.WriteToMemoryW(Sp(), static_cast<uint16_t>(LNum + 1));
  if (!IsOk(s)) return Fail(s);
  NextLNum = static_cast<int32_t>(target - 1);
  Count(CommandSlot(TOpCode::Call));
  int32_t i = 0;
  if (callSlot >= 0) {
    Count(callSlot);
    i = slotIndex_[static_cast<size_t>(callSlot)];
  } else {
    i = stats_.IncProperty(CatSubroutineCall, utf8::Upper(params));
  }
  stats_.AddSubroutine(i, NextLNum);
  return true;
}

bool TInterpreter::ExecRet(std::string_view params) {
  Trace(TOpCode::Ret, params);
  if (!params.empty()) return Fail("У команды ret не должно быть параметров");
  const int64_t sp = Sp();
  if (sp < 0 || sp + 1 >= static_cast<int64_t>(machine_.MemorySize))
    return Fail("Выход за пределы памяти");
  const auto& mem = machine_.TheMemory;
  int32_t v = mem[static_cast<size_t>(sp)] + 256 * mem[static_cast<size_t>(sp + 1)];
  Sp() = sp + 2;
  NextLNum = v;
  Count(CommandSlot(TOpCode::Ret));
  if (!stats_.Subroutines.empty()) {
    TSubroutine& top = stats_.Subroutines.back();
    top.LinesCount = LNum - top.StartLine;
    stats_.SetComments(top.StatisticsItemIndex, std::to_string(top.LinesCount));
    stats_.Subroutines.pop_back();
  }
  return true;
}

Status TInterpreter::DoRet(const std::string& params) { return ExecRet(params) ? kOk : err_; }

bool TInterpreter::ExecLoop(int64_t target) {
  // The counter wraps within its own width: 0 becomes its largest value (255 for C).
  const size_t c = static_cast<size_t>(machine_.CounterRegisterIndex);
  int64_t& counter = machine_.Registers[c];
  counter = counter == 0 ? machine_.RegisterDescriptions[c].Max : counter - 1;
  NextLNum = counter != 0 ? static_cast<int32_t>(target - 1) : LNum + 1;
  Count(CommandSlot(TOpCode::Loop));
  return true;
}

bool TInterpreter::ExecInt(int64_t number) {
  for (size_t i = 0; i < kInterrupts.size(); ++i) {
    if (kInterrupts[i].Number != number) continue;
    Status s = (this->*kInterrupts[i].Handler)();
    if (!IsOk(s)) return Fail(std::move(s));
    Count(InterruptSlot(i));
    NextLNum = LNum + 1;
    return true;
  }
  return Fail("Неизвестное прерывание " + std::to_string(number));
}

Status TInterpreter::DoInt(const std::string& params) {
  Trace(TOpCode::Int, params);
  int64_t v = 0;
  Status s = ParseNumber(params, v, true);
  return !IsOk(s) ? s : ExecInt(v) ? kOk : err_;
}

Status TInterpreter::DoInt16() {
  TMachine& m = machine_;
  const int64_t a = m.Registers[RegisterAIndex];
  if (a == 0) {
    m.ClearScreen();
    return m.AddVideoHistory();
  }
  if (a == 2) {
    const int64_t d = m.Registers[RegisterDIndex];
    return m.DoSetCursor(static_cast<int32_t>(d & 0xFF), static_cast<int32_t>((d >> 8) & 0xFF));
  }
  if (a == 10) {
    Status s = m.DoPutChar(static_cast<int32_t>(m.Registers[RegisterBIndex]));
    return IsOk(s) ? m.AddVideoHistory() : s;
  }
  return "Неизвестная функция " + std::to_string(a) + " прерывания 16";
}

Status TInterpreter::DoInt21() {
  const int64_t a = machine_.Registers[RegisterAIndex];
  if (a != 134) return "Неизвестная функция " + std::to_string(a) + " прерывания 21";
  DoDelay(machine_.Registers[RegisterCIndex]);
  return kOk;
}

Status TInterpreter::DoInt22() {
  SetRegister(RegisterAIndex, machine_.PressedKey);
  return kOk;
}

void TInterpreter::DoDelay(int64_t sec100) {
  if (traceOn_) logger_->WriteToLog(10, "Delay " + std::to_string(sec100), 0);
  if (sec100 > 0) pendingDelayMs_ += sec100 * 10;
}

// A register never holds more than its width: what does not fit is cut, as MOV cuts a register.
void TInterpreter::SetRegister(size_t index, int64_t value) {
  machine_.Registers[index] = value & (machine_.RegisterDescriptions[index].MaxPlus1 - 1);
}

} // namespace tarvel
