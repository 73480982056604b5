// PUSH, POP, the jumps, CALL, RET, LOOP and the interrupts.
#include "interpreter/Compiled.h"
#include "interpreter/Interpreter.h"
#include "interpreter/Numbers.h"
#include "lib/Utf8.h"

namespace tarvel {

int64_t& TInterpreter::Sp() {
  return machine_.Registers[static_cast<size_t>(machine_.StackPointerRegisterIndex)];
}

bool TInterpreter::ExecPush(TParamType t, int64_t v) {
  if (t != ptRegister) return Fail("Неизвестный тип параметра");
  const int32_t n = machine_.RegisterDescriptions[static_cast<size_t>(v)].Bytes;
  if (n > Sp()) return Fail("Переполнение стека");
  Sp() -= n; // lowered first: pushing the stack pointer itself stores the lowered value
  Status s = machine_.WriteToMemory(Sp(), machine_.Registers[static_cast<size_t>(v)], n);
  if (!IsOk(s)) return Fail(s);
  stats_.IncProperty(commandRefs_[cnPush]);
  return true;
}

bool TInterpreter::ExecPop(TParamType t, int64_t v) {
  if (t != ptRegister) return Fail("Неизвестный тип параметра");
  const int32_t n = machine_.RegisterDescriptions[static_cast<size_t>(v)].Bytes;
  int64_t value = 0;
  Status s = machine_.ReadFromMemory(Sp(), value, n);
  if (!IsOk(s)) return Fail(s);
  machine_.Registers[static_cast<size_t>(v)] = value;
  Sp() += n;
  stats_.IncProperty(commandRefs_[cnPop]);
  return true;
}

Status TInterpreter::DoPush(const std::string& params) {
  if (LogOn()) Log("push " + params + " when Stack pointer=" + std::to_string(Sp()));
  TParamType t;
  int64_t v = 0;
  Status s = ParseParamAt(numbers::TrimView(params), t, v, 0);
  return !IsOk(s)      ? s
         : ExecPush(t, v) ? kOk : err_;
}

Status TInterpreter::DoPop(const std::string& params) {
  if (LogOn()) Log("pop " + params + " when StackPointer=" + std::to_string(Sp()));
  TParamType t;
  int64_t v = 0;
  Status s = ParseParamAt(numbers::TrimView(params), t, v, 0);
  return !IsOk(s)      ? s
         : ExecPop(t, v) ? kOk : err_;
}

Status TInterpreter::ResolveTarget(const std::string& params, int64_t& target) {
  Status s = ParseLineNumber(params, target);
  if (!IsOk(s)) return s;
  if (target < 1 || target > LineCount()) return "Неверный номер строки " + params;
  return kOk;
}

// JP (op Jp) and the conditional jumps, once the target is resolved.
bool TInterpreter::ExecJump(int op, const std::string& params, int64_t target) {
  const TOp o = static_cast<TOp>(op);
  const auto& f = machine_.Flags;
  bool taken = true;
  int counter = cnJp;
  const char* word = "jp ";
  switch (o) {
  case TOp::Jz: taken = f[FlagZIndex]; counter = cnJz; word = "jz "; break;
  case TOp::Jnz: taken = !f[FlagZIndex]; counter = cnJnz; word = "jnz "; break;
  case TOp::Jc: taken = f[FlagCIndex]; counter = cnJc; word = "jc "; break;
  case TOp::Jnc: taken = !f[FlagCIndex]; counter = cnJnc; word = "jnc "; break;
  default: break;
  }
  if (taken) {
    if (o != TOp::Jp && LogOn()) Log(word + params); // JP logs before resolving its target
    NextLNum = static_cast<int32_t>(target - 1);
  } else {
    NextLNum = LNum + 1;
  }
  stats_.IncProperty(commandRefs_[counter]);
  return true;
}

Status TInterpreter::DoJp(const std::string& params) {
  if (LogOn()) Log("jp " + params);
  int64_t v = 0;
  Status s = ResolveTarget(params, v);
  return !IsOk(s)      ? s
         : ExecJump(int(TOp::Jp), params, v) ? kOk : err_;
}

#define TARVEL_COND_JUMP(Name, OpName)                                                             \
  Status TInterpreter::Name(const std::string& params) {                                           \
    int64_t v = 0;                                                                                 \
    Status s = ResolveTarget(params, v);                                                           \
    if (!IsOk(s)) return s;                                                                        \
    return ExecJump(int(TOp::OpName), params, v) ? kOk : err_;                                     \
  }
TARVEL_COND_JUMP(DoJz, Jz)
TARVEL_COND_JUMP(DoJnz, Jnz)
TARVEL_COND_JUMP(DoJc, Jc)
TARVEL_COND_JUMP(DoJnc, Jnc)
#undef TARVEL_COND_JUMP

bool TInterpreter::ExecCall(const std::string& params, int64_t target, const TStatRef* callRef) {
  if (Sp() < 2) return Fail("Переполнение стека");
  Sp() -= 2;
  Status s = machine_.WriteToMemoryW(Sp(), static_cast<uint16_t>(LNum + 1));
  if (!IsOk(s)) return Fail(s);
  NextLNum = static_cast<int32_t>(target - 1);
  stats_.IncProperty(commandRefs_[cnCall]);
  int32_t i = callRef ? stats_.IncProperty(*callRef)
                      : stats_.IncProperty(CatSubroutineCall, utf8::Upper(params));
  stats_.AddSubroutine(i, NextLNum);
  return true;
}

Status TInterpreter::DoCall(const std::string& params) {
  if (LogOn()) Log("call " + params + " when Stack pointer=" + std::to_string(Sp()));
  int64_t v = 0;
  Status s = ResolveTarget(params, v);
  return !IsOk(s)      ? s
         : ExecCall(params, v) ? kOk : err_;
}

bool TInterpreter::ExecRet(const std::string& params) {
  if (LogOn()) Log("ret " + params + " when Stack pointer=" + std::to_string(Sp()));
  if (!params.empty()) return Fail("У команды ret не должно быть параметров");
  const int64_t sp = Sp();
  if (sp < 0 || sp + 1 >= static_cast<int64_t>(machine_.MemorySize)) return Fail("Выход за пределы памяти");
  const auto& mem = machine_.TheMemory;
  int32_t v = mem[static_cast<size_t>(sp)] + 256 * mem[static_cast<size_t>(sp + 1)];
  Sp() = sp + 2;
  NextLNum = v;
  stats_.IncProperty(commandRefs_[cnRet]);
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
  stats_.IncProperty(commandRefs_[cnLoop]);
  return true;
}

Status TInterpreter::DoLoop(const std::string& params) {
  int64_t v = 0;
  Status s = ResolveTarget(params, v);
  return !IsOk(s)      ? s
         : ExecLoop(v) ? kOk : err_;
}

bool TInterpreter::ExecInt(int64_t number) {
  Status s;
  if (number == 16) s = DoInt16();
  else if (number == 21) s = DoInt21();
  else if (number == 22) s = DoInt22();
  else return Fail("Неизвестное прерывание " + std::to_string(number));
  if (!IsOk(s)) return Fail(std::move(s));
  NextLNum = LNum + 1;
  return true;
}

Status TInterpreter::DoInt(const std::string& params) {
  if (LogOn()) Log("int " + params);
  int64_t v = 0;
  Status s = ParseNumber(params, v, true);
  return !IsOk(s)      ? s
         : ExecInt(v) ? kOk : err_;
}

Status TInterpreter::DoInt16() {
  TMachine& m = machine_;
  const int64_t a = m.Registers[RegisterAIndex];
  Status s = kOk;
  if (a == 0) {
    m.ClearScreen();
    s = m.AddVideoHistory();
  } else if (a == 2) {
    const int64_t d = m.Registers[RegisterDIndex];
    s = m.DoSetCursor(static_cast<int32_t>(d & 0xFF), static_cast<int32_t>((d >> 8) & 0xFF));
  } else if (a == 10) {
    s = m.DoPutChar(static_cast<int32_t>(m.Registers[RegisterBIndex]));
    if (IsOk(s)) s = m.AddVideoHistory();
  } else {
    return "Неизвестная функция " + std::to_string(a) + " прерывания 16";
  }
  if (IsOk(s)) stats_.IncProperty(commandRefs_[cnInt16]);
  return s;
}

Status TInterpreter::DoInt21() {
  const int64_t a = machine_.Registers[RegisterAIndex];
  if (a != 134) return "Неизвестная функция " + std::to_string(a) + " прерывания 21";
  DoDelay(static_cast<int32_t>(machine_.Registers[RegisterCIndex]));
  stats_.IncProperty(commandRefs_[cnInt21]);
  return kOk;
}

Status TInterpreter::DoInt22() {
  machine_.Registers[RegisterAIndex] = machine_.PressedKey;
  stats_.IncProperty(commandRefs_[cnInt22]);
  return kOk;
}

void TInterpreter::DoDelay(int32_t sec100) {
  if (LogOn()) Log("Delay " + std::to_string(sec100));
  ++delayCount_;
  if (host_ && sec100 > 0) host_->Delay(sec100 * 10);
}

} // namespace tarvel
