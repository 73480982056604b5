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
      for (int32_t l : hitLines_) Unhit(l);
      hitLines_.clear();
    }
    TRunResult r;
    r.End = rlError;
    r.Message = kOutOfMemoryMessage;
    return r;
  }
}

void TInterpreter::CacheRegisters() {
  regs_ = machine_.Registers.data();
  for (size_t i = 0; i < maxPlus1_.size(); ++i)
    maxPlus1_[i] = machine_.RegisterDescriptions[i].MaxPlus1;
}

TRunResult TInterpreter::Finish(TRunResult r) {
  Flush();
  return r;
}

// The hot loop, apart so that its few values stay in registers: runs lines from Line while
// they go on to another line, at most Budget calls of executors. Returns the budget left; when
// a line stopped it (Next < 0, see TLineStop), Line is that line and it is not counted.
template <bool Plain>
[[gnu::noinline]] uint64_t TInterpreter::RunChunk(int32_t& line, TNext& next, uint64_t budget) {
  const TDecodedLine* d = &decoded_[static_cast<size_t>(line)];
  do {
    TExecutor exec = d->Exec;
    if constexpr (Plain) {
      // A line run with the jump after it runs alone (the others run their own already).
      if (exec != &TExecutors::First && exec != &TExecutors::Break && exec != &TExecutors::End)
        exec = Executor(*d);
      if (traceOn_ && exec != &TExecutors::Break) TraceBefore(*d, d->Line);
    }
    const TNext n = exec(*this, *d, d->Line);
    if (n < 0) [[unlikely]] {
      line = d->Line;
      next = n;
      return budget;
    }
    // From kNotHit to 0 at the line's first execution since the last Flush (its executor
    // then was First, which took its counts).
    ++d->Hits;
    d = reinterpret_cast<const TDecodedLine*>(n);
  } while (--budget != 0);
  line = d->Line;
  next = 0;
  return 0;
}

TRunResult TInterpreter::Run(uint64_t maxLines, IHost* host) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kHostEvery = std::chrono::milliseconds(1);
  // Executor calls between two looks at the clock: reading it costs more than a simple line.
  constexpr uint64_t kChunk = 256;
  // Without a host the counts are brought into the statistics at least this often, so a
  // line's Hits cannot overflow.
  constexpr uint64_t kChunkAlone = uint64_t{1} << 24;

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
    // A call may run two lines: a chunk that may fuse takes calls for half the lines left, so
    // the limit stays exact; the last line left runs plain.
    const uint64_t most = host ? kChunk : kChunkAlone;
    const bool plain = traceOn_ || left < 2;
    const uint64_t chunk = std::min(plain ? left : left / 2, most);
    int32_t l = LNum;
    TNext next = 0;
    fusedRuns_ = 0;
    const uint64_t budget =
        plain ? RunChunk<true>(l, next, chunk) : RunChunk<false>(l, next, chunk);
    // The lines done; a stop's line l is not among them yet.
    uint64_t n = chunk - budget + fusedRuns_;
    bool turn = false;
    if (next < 0) {
      TDecodedLine& d = decoded_[static_cast<size_t>(l)];
      LNum = l;
      if (next == kLineBreak) {
        if (l != held || r.Executed + n != 0) {
          r.Executed += n;
          if (n > 0) NextLNum = l;
          breakHeld_ = l;
          r.End = rlBreakpoint;
          return Finish(r);
        }
        if (traceOn_) TraceBefore(d, l);
        next = Executor(d)(*this, d, l);
      }
      if (next == kLineHalt || next == kLineError) {
        r.Executed += n + 1;
        if (next == kLineHalt) {
          r.End = rlHalt;
        } else {
          if (d.Next) NextLNum = l + 1;
          r.End = rlError;
          r.Message = std::move(err_);
          err_.clear();
        }
        return Finish(r);
      }
      if (next != kLineEnd) { // done: the held breakpoint's line, a delay or a return out
        if (__builtin_add_overflow(d.Hits, 1u, &d.Hits)) FirstHit(d, l);
        ++n;
        turn = next == kLineDelay;
        l = next >= 0 ? LineOf(next) : NextLNum;
      }
    }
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
