// Running lines: the one loop of the workbench's runs, the command-line runner and the tests.
// The common line forms are executed inline; everything else goes through ExecuteAt.
#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

#include "interpreter/Decoded.h"
#include "interpreter/Instructions.h"
#include "lib/LogFile.h"

namespace tarvel {

void TInterpreter::WaitDelay(IHost* host) {
  int64_t ms = pendingDelayMs_;
  pendingDelayMs_ = 0;
  if (!host) return;
  while (ms > 0 && !host->StopRequested()) {
    const int32_t slice = static_cast<int32_t>(std::min<int64_t>(ms, kDelaySliceMs));
    if (!host->Wait(slice)) return;
    ms -= slice;
  }
}

// Memory that runs out ends the run with a message instead of ending the program that hosts it.
TRunResult TInterpreter::RunLines(uint64_t maxLines, IHost* host) {
  try {
    return Run(maxLines, host);
  } catch (const std::bad_alloc&) {
    TRunResult r;
    r.End = rlError;
    r.Message = kOutOfMemoryMessage;
    return r;
  }
}

TRunResult TInterpreter::Run(uint64_t maxLines, IHost* host) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kHostEvery = std::chrono::milliseconds(1);
  // Lines between two looks at the clock: reading it costs more than a simple line.
  constexpr uint64_t kChunk = 256;

  TRunResult r;
  if (decoded_.size() != TheProgram.size()) Decode();
  traceOn_ = logger_ && logger_->Enabled(10);
  const uint64_t generation = programGeneration_;
  auto sync = [&] {
    machine_.PressedKey = host->HeldKey();
    if (host->FrameShown()) machine_.SignalScreenRefreshed();
  };
  if (host) sync();
  ResyncSlots();
  // The line a resumed run starts on is executed even when it is the breakpoint it stopped at.
  const int32_t held = std::exchange(breakHeld_, -1);
  auto nextTurn = Clock::now() + kHostEvery;
  Status error;
  for (;;) {
    if (LNum < 0 || LNum >= LineCount()) {
      r.End = rlEndOfText;
      return r;
    }
    const uint64_t left = maxLines - r.Executed;
    if (left == 0) {
      r.End = rlBudget;
      return r;
    }
    const uint64_t chunk = host ? std::min(left, kChunk) : left;
    const uint32_t lineCount = static_cast<uint32_t>(LineCount());
    const TDecodedLine* lines = decoded_.data();
    int64_t* regs = machine_.Registers.data();
    const TRegisterDescription* desc = machine_.RegisterDescriptions.data();
    auto& flags = machine_.Flags;
    const bool fast = !traceOn_;
    // Counting in place; both pointers are read again after a line that may add a property.
    const int32_t* slotIdx = slotIndex_.data();
    TProperty* props = stats_.PropertyData();
    auto count = [&](int32_t slot) {
      const int32_t i = slotIdx[slot];
      if (i >= 0) {
        ++props[i].Value;
      } else {
        CountSlow(slot);
        props = stats_.PropertyData();
      }
    };
    int32_t l = LNum;
    uint64_t n = 0;
    bool turn = false;
    for (; n < chunk; ++n) {
      if (static_cast<uint32_t>(l) >= lineCount) break;
      const TDecodedLine& d = lines[l];
      if (d.Break) [[unlikely]] {
        if (l != held || r.Executed + n != 0) {
          r.Executed += n;
          LNum = l;
          if (n > 0) NextLNum = l;
          breakHeld_ = l;
          r.End = rlBreakpoint;
          return r;
        }
      }
      if (fast) {
        switch (d.Code) {
        case TLineCode::Empty: ++l; continue;
        case TLineCode::MovRN:
          if (d.SrcValue > desc[d.DstReg].Max) break; // the text's message comes from ExecuteAt
          count(d.SrcSlot);
          regs[d.DstReg] = d.SrcValue;
          count(CommandSlot(TOpCode::Mov));
          ++l;
          continue;
        case TLineCode::AddRN: {
          count(d.SrcSlot);
          const int64_t m = desc[d.DstReg].MaxPlus1;
          int64_t v = regs[d.DstReg] + d.SrcValue;
          const bool c = v > m - 1;
          if (c) v %= m;
          flags[FlagZIndex] = v == 0;
          flags[FlagCIndex] = c;
          regs[d.DstReg] = v;
          count(CommandSlot(TOpCode::Add));
          ++l;
          continue;
        }
        case TLineCode::SubRN:
        case TLineCode::CmpRN: {
          count(d.SrcSlot);
          const int64_t m = desc[d.DstReg].MaxPlus1;
          int64_t v = regs[d.DstReg] - d.SrcValue;
          const bool c = v < 0;
          if (c) v = ((v % m) + m) % m;
          flags[FlagZIndex] = v == 0;
          flags[FlagCIndex] = c;
          if (d.Code == TLineCode::SubRN) {
            regs[d.DstReg] = v;
            count(CommandSlot(TOpCode::Sub));
          } else {
            count(CommandSlot(TOpCode::Cmp));
          }
          ++l;
          continue;
        }
        case TLineCode::Jp:
        case TLineCode::Jz:
        case TLineCode::Jnz:
        case TLineCode::Jc:
        case TLineCode::Jnc: {
          if (d.DstSlot >= 0) count(d.DstSlot);
          bool taken = true;
          if (d.Code == TLineCode::Jz)
            taken = flags[FlagZIndex];
          else if (d.Code == TLineCode::Jnz)
            taken = !flags[FlagZIndex];
          else if (d.Code == TLineCode::Jc)
            taken = flags[FlagCIndex];
          else if (d.Code == TLineCode::Jnc)
            taken = !flags[FlagCIndex];
          l = taken ? d.DstValue - 1 : l + 1;
          count(CommandSlot(d.Op));
          continue;
        }
        case TLineCode::Text:
        case TLineCode::Decoded: break;
        }
      }
      const TLineEnd end = ExecuteAt(l, error);
      if (end != TLineEnd::Next) {
        r.Executed += n + 1;
        if (end == TLineEnd::Halt) {
          r.End = rlHalt;
        } else {
          r.End = rlError;
          r.Message = std::move(error);
        }
        return r;
      }
      l = NextLNum;
      slotIdx = slotIndex_.data();
      props = stats_.PropertyData();
      if (pendingDelayMs_ > 0) {
        ++n;
        turn = true;
        break;
      }
    }
    r.Executed += n;
    LNum = l;
    if (n > 0) NextLNum = l;
    if (pendingDelayMs_ > 0) {
      WaitDelay(host);
      if (programGeneration_ != generation) { // the host prepared another program meanwhile
        r.End = rlStopRequested;
        return r;
      }
    }
    if (LNum < 0 || LNum >= LineCount()) continue; // the end of the text comes first
    if (!host) continue;
    // A delay lets the host in at once: its events waited long enough.
    if (!turn && Clock::now() < nextTurn) continue;
    host->LetEventsIn();
    sync();
    ResyncSlots();
    if (programGeneration_ != generation || host->StopRequested()) {
      r.End = rlStopRequested;
      return r;
    }
    nextTurn = Clock::now() + kHostEvery;
  }
}

} // namespace tarvel
