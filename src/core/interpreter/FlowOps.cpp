// PUSH, POP, the jumps, CALL, RET, LOOP, the interrupts, HLT and NOP.
#include "interpreter/Instructions.h"
#include "interpreter/Numbers.h"
#include "lib/LogFile.h"

namespace tarvel {

int64_t& TInterpreter::Sp() {
  return machine_.Registers[static_cast<size_t>(machine_.StackPointerRegisterIndex)];
}

TNext TExecutors::Push(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  in.Writing(line);
  return OneOperand(in, d, [](TInterpreter& it, TParamType t, int64_t v) {
    if (t != ptRegister) return it.Failing("Неизвестный тип параметра");
    const int32_t n = it.machine_.RegisterDescriptions[static_cast<size_t>(v)].Bytes;
    if (n > it.Sp()) return it.Failing("Переполнение стека");
    it.Sp() -= n; // lowered first: pushing the stack pointer itself stores the lowered value
    Status s = it.machine_.WriteToMemory(it.Sp(), it.machine_.Registers[static_cast<size_t>(v)], n);
    return IsOk(s) || it.Failing(std::move(s));
  });
}

TNext TExecutors::Pop(TInterpreter& in, const TDecodedLine& d, int32_t) {
  return OneOperand(in, d, [](TInterpreter& it, TParamType t, int64_t v) {
    if (t != ptRegister) return it.Failing("Неизвестный тип параметра");
    const int32_t n = it.machine_.RegisterDescriptions[static_cast<size_t>(v)].Bytes;
    int64_t value = 0;
    Status s = it.machine_.ReadFromMemory(it.Sp(), value, n);
    if (!IsOk(s)) return it.Failing(std::move(s));
    it.SetRegister(static_cast<size_t>(v), value);
    it.Sp() += n;
    return true;
  });
}

Status TInterpreter::ResolveTarget(const std::string& params, int64_t& target) {
  Status s = ParseLineNumber(params, target);
  if (!IsOk(s)) return s;
  if (target < 1 || target > LineCount()) return "Неверный номер строки " + numbers::Quoted(params);
  return kOk;
}

// Counts itself: the subroutine's counter is the one it registers (its index goes on the stack
// of open calls).
TNext TExecutors::Call(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  in.Writing(line);
  in.CountIf(d.DstSlot);
  if (in.Sp() < 2) return in.Fail("Переполнение стека");
  in.Sp() -= 2;
  Status s = in.machine_.WriteToMemoryW(in.Sp(), static_cast<uint16_t>(line + 1));
  if (!IsOk(s)) return in.Fail(std::move(s));
  in.NextLNum = d.DstValue;
  in.Count(CommandSlot(TOpCode::Call));
  in.Count(d.SrcSlot);
  in.stats_.AddSubroutine(in.slotIndex_[static_cast<size_t>(d.SrcSlot)], in.NextLNum);
  return Jumped(d);
}

TNext TExecutors::Ret(TInterpreter& in, const TDecodedLine&, int32_t line) {
  const int64_t sp = in.Sp();
  if (sp < 0 || sp + 1 >= static_cast<int64_t>(in.machine_.MemorySize))
    return in.Fail("Выход за пределы памяти");
  const auto& mem = in.machine_.TheMemory;
  in.NextLNum = mem[static_cast<size_t>(sp)] + 256 * mem[static_cast<size_t>(sp + 1)];
  in.Sp() = sp + 2;
  TStatistics& stats = in.stats_;
  if (!stats.Subroutines.empty()) {
    TSubroutine& top = stats.Subroutines.back();
    top.LinesCount = line - top.StartLine;
    stats.SetComments(top.StatisticsItemIndex, std::to_string(top.LinesCount));
    stats.Subroutines.pop_back();
  }
  return in.NextLNum < in.LineCount() ? in.LineAt(in.NextLNum) : TNext{kLineLeave};
}

TNext TExecutors::Loop(TInterpreter& in, const TDecodedLine& d, int32_t) {
  // The counter wraps within its own width: 0 becomes its largest value (255 for C).
  TMachine& m = in.machine_;
  const size_t c = static_cast<size_t>(m.CounterRegisterIndex);
  int64_t& counter = m.Registers[c];
  counter = counter == 0 ? m.RegisterDescriptions[c].Max : counter - 1;
  return counter != 0 ? Jumped(d) : Next(d);
}

TNext TExecutors::Int(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  in.Writing(line);
  const int service = InterruptIndex(d.SrcValue);
  if (service < 0) return Failed(in, d, 1, "Неизвестное прерывание " + std::to_string(d.SrcValue));
  Status s = kInterrupts[static_cast<size_t>(service)].Handler(in);
  if (!IsOk(s)) return Failed(in, d, 1, std::move(s));
  if (in.pendingDelayMs_ == 0) return Next(d);
  in.NextLNum = line + 1;
  return kLineDelay;
}

TNext TExecutors::Hlt(TInterpreter&, const TDecodedLine&, int32_t) { return kLineHalt; }
TNext TExecutors::Nop(TInterpreter&, const TDecodedLine& d, int32_t) { return Next(d); }
// Runs the line's own executor and has its counts taken at once; the line then runs its own
// executor directly until the next Flush, so the run loop tests nothing for first executions.
TNext TExecutors::First(TInterpreter& in, const TDecodedLine& d, int32_t line) {
  const TNext next = TInterpreter::Executor(d)(in, d, line);
  if (next >= 0) in.FirstHit(d, line);
  return next;
}
TNext TExecutors::Break(TInterpreter&, const TDecodedLine&, int32_t) { return kLineBreak; }
TNext TExecutors::End(TInterpreter&, const TDecodedLine&, int32_t) { return kLineEnd; }

Status TExecutors::Int16(TInterpreter& in) {
  TMachine& m = in.machine_;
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

Status TExecutors::Int21(TInterpreter& in) {
  const int64_t a = in.machine_.Registers[RegisterAIndex];
  if (a != 134) return "Неизвестная функция " + std::to_string(a) + " прерывания 21";
  in.DoDelay(in.machine_.Registers[RegisterCIndex]);
  return kOk;
}

Status TExecutors::Int22(TInterpreter& in) {
  in.SetRegister(RegisterAIndex, in.machine_.PressedKey);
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
