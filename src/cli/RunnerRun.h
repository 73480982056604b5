#pragma once
// What every tarvel-run call shares: the workbench's start-up, and one program run as a full-speed
// run of the window does it, with the held keys and frames given on the command line.
#include <string>

#include "RunnerOptions.h"
#include "RunnerReport.h"
#include "interpreter/Interpreter.h"
#include "lib/Status.h"

namespace tarvel {

class TIniFiles;
class TLogger;
class TMachine;
class TTaskCatalogue;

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

// The settings file read without --ini: tarvel.ini beside the executable, or the executable's
// own name with ".ini" when only that one exists.
std::string RunnerIniFile(const std::string& executablePath);

// The start-up of the workbench (no address lookup: the fallback address stays). "Ok" or the
// message that ends the call with exit code 2.
Status PrepareRunner(const TRunnerOptions& options, const std::string& executablePath,
                     TIniFiles& ini, TLogger& logger, TMachine& machine, TTaskCatalogue& catalogue);

// Runs the program text from its first line to its end, an error, the line limit or a stop.
TRunReport RunProgram(TInterpreter& interp, const TRunnerOptions& options,
                      const std::string& program);

// The exit code of a report's state.
int ExitCodeOf(const TRunReport& report);

} // namespace tarvel
