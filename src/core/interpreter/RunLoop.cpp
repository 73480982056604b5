#include "interpreter/RunLoop.h"

#include <chrono>

namespace tarvel {

TRunLoopResult RunLines(TInterpreter& interp, IRunLoopHost& host, uint64_t maxLines,
                        const bool& halted) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kHostEvery = std::chrono::milliseconds(1);
  // The clock is read only every so many lines: reading it costs more than a simple line.
  constexpr uint64_t kClockMask = 255;

  TRunLoopResult r;
  Status error;
  int32_t count = interp.LineCount();
  auto nextHost = Clock::now() + kHostEvery;
  uint64_t delays = interp.DelayCount();
  for (;;) {
    if (interp.LNum < 0 || interp.LNum >= count) {
      r.End = rlEndOfText;
      return r;
    }
    if (r.Executed >= maxLines) {
      r.End = rlBudget;
      return r;
    }
    const bool ok = interp.Execute(interp.LNum, error);
    ++r.Executed;
    if (!ok) {
      r.End = rlError;
      r.Message = std::move(error);
      return r;
    }
    if (halted) {
      r.End = rlHalt;
      return r;
    }
    if (host.StopRequested()) {
      r.End = rlStopRequested;
      return r;
    }
    // A blocking line (a delay) lets the host in at once: events waited long enough.
    if ((r.Executed & kClockMask) == 0 || interp.DelayCount() != delays) {
      delays = interp.DelayCount();
      const auto now = Clock::now();
      if (now >= nextHost) {
        interp.LNum = interp.NextLNum;
        if (!host.BetweenLines()) {
          r.End = rlHost;
          return r;
        }
        count = interp.LineCount(); // the host may have prepared another program meanwhile
        nextHost = Clock::now() + kHostEvery;
        continue;
      }
    }
    interp.LNum = interp.NextLNum;
  }
}

} // namespace tarvel
