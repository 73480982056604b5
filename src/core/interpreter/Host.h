#pragma once
// What the core needs from whoever runs a program: the workbench window, the command-line
// runner or a test. Every method has a harmless default, and a run needs no host at all.
#include <cstdint>
#include <string>

namespace tarvel {

class IHost {
public:
  virtual ~IHost() = default;
  // Called between two lines about once a millisecond (the window serves its events here).
  // The run re-reads the stop request, the held key and the frame afterwards.
  virtual void LetEventsIn() {}
  // Blocks for Ms milliseconds; the core asks for at most kDelaySliceMs at a time. False: this
  // host does not wait at all, and the rest of the delay is skipped.
  virtual bool Wait(int32_t ms) {
    (void)ms;
    return false;
  }
  // True ends the run after the line just executed.
  virtual bool StopRequested() { return false; }
  // The key held down (classic virtual-key code), 0 when none: read by INT 22.
  virtual uint16_t HeldKey() { return 0; }
  // True once for every frame shown since the last call: port 3DAH then reads 8.
  virtual bool FrameShown() { return false; }
};

// A delay is waited in slices this long, so a stop request ends it quickly.
constexpr int32_t kDelaySliceMs = 50;

// How running lines ended.
enum TRunEnd {
  rlEndOfText,     // NextLNum left the program: the run is finished
  rlHalt,          // HLT; LNum stays on the HLT line
  rlError,         // a line failed: Message holds its text, LNum stays on that line
  rlStopRequested, // the host asked to stop (or prepared another program); LNum is the next line
  rlBudget,        // MaxLines lines were executed; LNum is the next line
  rlBreakpoint     // LNum is a breakpoint line, not yet executed
};

struct TRunResult {
  TRunEnd End = rlEndOfText;
  std::string Message;   // the failing line's status for rlError
  uint64_t Executed = 0; // lines executed by this call
};

} // namespace tarvel
