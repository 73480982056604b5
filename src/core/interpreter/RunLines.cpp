// Running lines: the one loop of the workbench's runs, the command-line runner and the tests.
// Every line runs through the executor its decoding chose (see Instructions.h).
#include <algorithm>
#include <chrono>
#include <new>
#include <utility>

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
    if (!Decoded()) Decode();
    traceOn_ = logger_ && logger_->Enabled(10);
    CacheRegisters();
    return Run(maxLines, host);
  } catch (const std::bad_alloc&) {
    try {
      Flush();
    } catch (const std::bad_alloc&) {
      Restart();
    }
    TRunResult r;
    r.End = rlError;
    r.Message = kOutOfMemoryMessage;
    return r;
  }
}

void TInterpreter::CacheRegisters() {
  regs_ = machine_.Registers.data();
  sp_ = &Sp();
  for (size_t i = 0; i < max_.size(); ++i) {
    max_[i] = machine_.RegisterDescriptions[i].Max;
    bytes_[i] = machine_.RegisterDescriptions[i].Bytes;
  }
}

TRunResult TInterpreter::Finish(TRunResult r) {
  Flush();
  return r;
}

TNextLine TInterpreter::RunAlone(const TDecodedLine& d) {
  if (traceOn_) TraceBefore(d, IndexOf(d));
  const TNextLine n = StepOf(d)(*this, d);
  if (!n.Stops() || n.Stop() == kLineDelay || n.Stop() == kLineLeave) CountRun(d);
  return n;
}

TChainEnd TInterpreter::RunPlain(const TDecodedLine* d, int64_t left) {
  for (; left > 0; --left) {
    if (d->Exec == &TExecutors::Break || d->Exec == &TExecutors::End) {
      stop_ = d->Exec == &TExecutors::Break ? kLineBreak : kLineEnd;
      return {d, left};
    }
    const TNextLine n = RunAlone(*d);
    if (n.Stops()) {
      stop_ = n.Stop();
      return {d, stop_ == kLineDelay || stop_ == kLineLeave ? left - 1 : left};
    }
    d = n.Line();
  }
  return {d, 0};
}

TRunResult TInterpreter::Run(uint64_t maxLines, IHost* host) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kHostEvery = std::chrono::milliseconds(1);
  // Lines between two looks at the clock: reading it costs more than a simple line.
  constexpr uint64_t kChunk = 512;
  // Without a host the counts are brought into the statistics at least this often, so a
  // line's Uncounted cannot overflow. Unoptimised (and under the sanitizers) the executors'
  // calls to the next line's may not be made jumps, so each line takes stack until the chunk
  // returns: fewer then.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
  constexpr uint64_t kChunkAlone = uint64_t{1} << 24;
#else
  constexpr uint64_t kChunkAlone = 256;
#endif

  TRunResult r;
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
  for (;;) {
    if (LNum < 0 || LNum >= LineCount()) {
      r.End = rlEndOfText;
      return Finish(r);
    }
    const uint64_t left = maxLines - r.Executed;
    if (left == 0) {
      r.End = rlBudget;
      return Finish(r);
    }
    const uint64_t chunk = std::min(left, host ? kChunk : kChunkAlone);
    const TDecodedLine* start = &decoded_[static_cast<size_t>(LNum)];
    stop_ = kLineGoesOn;
    const int64_t given = static_cast<int64_t>(chunk);
    const TChainEnd end = traceOn_ ? RunPlain(start, given) : start->Exec(*this, start, given);
    TLineStop stop = std::exchange(stop_, kLineGoesOn);
    // The lines done, with a line that stopped the run when it was done (see TLineStop).
    uint64_t n = chunk - static_cast<uint64_t>(end.Left);
    int32_t l = IndexOf(*end.At);
    if (stop == kLineBreak) {
      if (l != held || r.Executed + n != 0) {
        r.Executed += n;
        LNum = l;
        if (n > 0) NextLNum = l;
        breakHeld_ = l;
        r.End = rlBreakpoint;
        return Finish(r);
      }
      const TNextLine alone = RunAlone(*end.At);
      stop = alone.Stops() ? alone.Stop() : kLineGoesOn;
      if (!alone.Stops()) l = IndexOf(*alone.Line());
      if (!alone.Stops() || stop == kLineDelay || stop == kLineLeave) ++n;
    }
    if (stop == kLineHalt || stop == kLineError) {
      LNum = l;
      r.Executed += n + 1;
      if (stop == kLineHalt) {
        r.End = rlHalt;
      } else {
        if (decoded_[static_cast<size_t>(l)].Next) NextLNum = l + 1;
        r.End = rlError;
        r.Message = std::move(err_);
        err_.clear();
      }
      return Finish(r);
    }
    const bool turn = stop == kLineDelay;
    if (stop == kLineDelay || stop == kLineLeave) l = NextLNum;
    r.Executed += n;
    LNum = l;
    if (n > 0) NextLNum = l;
    if (pendingDelayMs_ > 0) {
      Flush();
      WaitDelay(host);
      if (programGeneration_ != generation) { // the host prepared another program meanwhile
        r.End = rlStopRequested;
        return r;
      }
    }
    if (LNum < 0 || LNum >= LineCount()) continue; // the end of the text comes first
    if (!host) {
      Flush();
      continue;
    }
    // A delay lets the host in at once: its events waited long enough.
    if (!turn && Clock::now() < nextTurn) continue;
    Flush();
    host->LetEventsIn();
    CacheRegisters();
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
