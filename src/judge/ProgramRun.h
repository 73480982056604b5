#pragma once
// One program run as a full-speed run of the window does it, without a window: the start-up of
// the workbench, the held keys and frames given by the caller, a bound on lines and on time.
// Shared by tarvel-run and the teacher's server, which checks the programs pupils report.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/Status.h"

namespace tarvel {

class TIniFiles;
class TInterpreter;
class TLogger;
class TMachine;
class TTaskCatalogue;

// Where the start-up reads from.
struct TRunSettings {
  std::string IniFile; // empty: the settings file beside the executable
  std::string
      FontFile; // empty: "8X8WIN1251.FNT" in the working directory, else beside the executable
  std::string ClientIP; // empty: the fallback address
};

// How far one run may go.
struct TRunLimits {
  uint64_t MaxLines = 100000000;
  std::vector<std::pair<uint64_t, uint16_t>>
      Keys;                    // before executed line N the held key becomes CODE
  uint64_t PortEvery = 1000;   // port 3DAH reads 8 after every N lines
  std::vector<int32_t> Breaks; // 1-based lines
  bool NoDelay = false;
  int64_t MaxMilliseconds = 0; // wall time; 0: unbounded
};

struct TRunReport {
  std::string Status; // "Ok", or the message with " в строке N"
  // "finished", "error", "limit", "breakpoint", "stopped" or "time" (MaxMilliseconds passed)
  std::string State;
  int32_t Line = 0; // 1-based failing or breakpoint line, 0 when none
  uint64_t LinesExecuted = 0;
  double Seconds = 0;
};

// The settings file read without one named: tarvel.ini beside the executable, or the
// executable's own name with ".ini" when only that one exists.
std::string RunnerIniFile(const std::string& executablePath);

// The start-up of the workbench (no address lookup: the given or fallback address). "Ok" or why
// nothing can run.
Status PrepareRunner(const TRunSettings& settings, const std::string& executablePath,
                     TIniFiles& ini, TLogger& logger, TMachine& machine, TTaskCatalogue& catalogue);

// Runs the program text from its first line to its end, an error, a limit or a stop (Stop, when
// given, is asked between lines about once a millisecond).
TRunReport RunProgram(TInterpreter& interp, const TRunLimits& limits, const std::string& program,
                      const std::function<bool()>& stop = {});

} // namespace tarvel
