// CALL, RET, INT and its services.
#include "interpreter/Instructions.h"
#include "interpreter/Numbers.h"
#include "lib/LogFile.h"

namespace tarvel {

int64_t& TInterpreter::Sp() {
  return machine_.Registers[static_cast<size_t>(machine_.StackPointerRegisterIndex)];
}

Status TInterpreter::ResolveTarget(const std::string& params, int64_t& target) {
  Status s = ParseLineNumber(params, target);
  if (!IsOk(s)) return s;
  if (target < 1 || target > LineCount()) return "Неверный номер строки " + numbers::Quoted(params);
  return kOk;
}

// Counts itself: the subroutine's counter is the one it registers (its index goes on the stack
// of open calls).
TNextLine TExecutors::Call(TInterpreter& in, const TDecodedLine& d) {
  const int32_t line = in.IndexOf(d);
  in.CountIf(d.DstSlot);
  // The stack grows downward and the return address takes two bytes, so a stack pointer below 2
  // fails before anything is lowered; the label's counter is already counted by then.
  if (in.Sp() < 2) return in.Fail("Переполнение стека");
  in.Sp() -= 2;
  // The return address is the 0-based index of the line after the CALL, written as a 16-bit word
  // at the lowered stack pointer.
  Status s = in.machine_.WriteToMemoryW(in.Sp(), static_cast<uint16_t>(line + 1), line);
  if (!IsOk(s)) return in.Fail(std::move(s));
  in.NextLNum = d.DstValue;
  in.Count(CommandSlot(TOpCode::Call));
  in.Count(d.SrcSlot);
  // Opens a subroutine entry starting at the target line; RET closes the most recent one.
  in.stats_.AddSubroutine(in.slotIndex_[static_cast<size_t>(d.SrcSlot)], in.NextLNum);
  return Jumped(d);
}

TNextLine TExecutors::Ret(TInterpreter& in, const TDecodedLine& d) {
  const int32_t line = in.IndexOf(d);
  const int64_t sp = in.Sp();
  if (sp < 0 || sp + 1 >= static_cast<int64_t>(in.machine_.MemorySize))
    return in.Fail("Выход за пределы памяти");
  const auto& mem = in.machine_.TheMemory;
  // The return address is read low byte first: bytes 5 and 1 give 5 + 256 * 1 = 261.
  in.NextLNum = mem[static_cast<size_t>(sp)] + 256 * mem[static_cast<size_t>(sp + 1)];
  in.Sp() = sp + 2;
  TStatistics& stats = in.stats_;
  if (!stats.Subroutines.empty()) {
    TSubroutine& top = stats.Subroutines.back();
    top.LinesCount = line - top.StartLine;
    stats.SetComments(top.StatisticsItemIndex, std::to_string(top.LinesCount));
    stats.Subroutines.pop_back();
  }
  // An address at or past the last line cannot name a decoded line, so the run leaves with
  // kLineLeave.
  return in.NextLNum < in.LineCount() ? in.LineAt(in.NextLNum) : TNextLine(kLineLeave);
}

TNextLine TExecutors::Int(TInterpreter& in, const TDecodedLine& d) {
  const int32_t line = in.IndexOf(d);
  const int service = InterruptIndex(d.SrcValue);
  if (service < 0) return Failed(in, d, 1, "Неизвестное прерывание " + std::to_string(d.SrcValue));
  Status s = kInterrupts[static_cast<size_t>(service)].Handler(in, line);
  if (!IsOk(s)) return Failed(in, d, 1, std::move(s));
  // With a delay pending, the run stops after this line and resumes at the next one.
  if (in.pendingDelayMs_ == 0) return Next(d);
  in.NextLNum = line + 1;
  return kLineDelay;
}

Status TExecutors::Int16(TInterpreter& in, int32_t line) {
  TMachine& m = in.machine_;
  const int64_t a = m.Registers[RegisterAIndex];
  if (a == 0) {
    m.ClearScreen(line);
    return m.AddVideoHistory();
  }
  if (a == 2) {
    const int64_t d = m.Registers[RegisterDIndex];
    // D's low byte is the first argument and its high byte the second: D = 0x0305 gives 5 and 3.
    return m.DoSetCursor(static_cast<int32_t>(d & 0xFF), static_cast<int32_t>((d >> 8) & 0xFF));
  }
  if (a == 10) {
    Status s = m.DoPutChar(static_cast<int32_t>(m.Registers[RegisterBIndex]), line);
    return IsOk(s) ? m.AddVideoHistory() : s;
  }
  return "Неизвестная функция " + std::to_string(a) + " прерывания 16";
}

Status TExecutors::Int21(TInterpreter& in, int32_t) {
  const int64_t a = in.machine_.Registers[RegisterAIndex];
  if (a != 134) return "Неизвестная функция " + std::to_string(a) + " прерывания 21";
  in.DoDelay(in.machine_.Registers[RegisterCIndex]);
  return kOk;
}

Status TExecutors::Int22(TInterpreter& in, int32_t) {
  in.SetRegister(RegisterAIndex, in.machine_.PressedKey);
  return kOk;
}

void TInterpreter::DoDelay(int64_t sec100) {
  if (traceOn_) logger_->WriteToLog(10, "Delay " + std::to_string(sec100), 0);
  // The argument is in hundredths of a second and delays add up: 50 adds 500 ms; zero or negative
  // adds nothing.
  if (sec100 > 0) pendingDelayMs_ += sec100 * 10;
}

// A register never holds more than its width: what does not fit is cut, as MOV cuts a register.
void TInterpreter::SetRegister(size_t index, int64_t value) {
  // Keeps the low bits of the register's width: with MaxPlus1 = 256, 300 becomes 44.
  machine_.Registers[index] = value & (machine_.RegisterDescriptions[index].MaxPlus1 - 1);
}

} // namespace tarvel
