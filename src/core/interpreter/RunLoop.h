#pragma once
// "Execute lines until the run ends": the one loop shared by the workbench's fast run and the
// headless runner. The host is asked between lines, about once a millisecond, whether to go on
// (the workbench processes its pending events there).
#include <cstdint>

#include "interpreter/Interpreter.h"

namespace tarvel {

class IRunLoopHost {
public:
  virtual ~IRunLoopHost() = default;
  // Checked after every successful line; true ends the loop with rlStopRequested.
  virtual bool StopRequested() { return false; }
  // Called between two lines about once a millisecond; false ends the loop with rlHost.
  virtual bool BetweenLines() { return true; }
};

enum TRunLoopEnd {
  rlEndOfText,      // NextLNum left the program: the run is finished
  rlHalt,           // HLT
  rlError,          // a line failed: Status holds its message, LNum stays on that line
  rlStopRequested,  // the host asked to stop after the line just executed (LNum not advanced)
  rlHost,           // BetweenLines said no; LNum already points at the next line
  rlBudget          // MaxLines lines were executed; LNum points at the next line
};

struct TRunLoopResult {
  TRunLoopEnd End = rlEndOfText;
  Status Message;       // the failing line's status for rlError
  uint64_t Executed = 0; // lines executed by this call
};

// Executes lines from Interp.LNum. Halted is set by the interpreter host's Halt (HLT).
TRunLoopResult RunLines(TInterpreter& interp, IRunLoopHost& host, uint64_t maxLines,
                        const bool& halted);

} // namespace tarvel
