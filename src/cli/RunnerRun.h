#pragma once
// What every tarvel-run call shares beside the run itself (src/judge): exit codes, Ctrl+C, the
// executable's path.
#include <string>

#include "ProgramRun.h"

namespace tarvel {

enum {
  kExitFinished = 0,
  kExitError = 1,
  kExitUsage = 2,
  kExitLimit = 3,
  kExitNotMet = 4,
  kExitBreakpoint = 5,
  kExitStopped = 130 // Ctrl+C or a termination request, as shells report an interrupt
};

// Ctrl+C and termination requests end the run after its current line or delay slice, and the
// report is still printed; they also end a wait for a file being read (a terminal given as the
// settings).
void InstallStopHandlers();
// Ctrl+C or a termination request has come.
bool StopWasRequested();

std::string RunnerExecutablePath(const char* argv0);

// The exit code of a report's state.
int ExitCodeOf(const TRunReport& report);

} // namespace tarvel
