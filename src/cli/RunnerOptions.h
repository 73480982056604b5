#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRun.h"

namespace tarvel {

struct TRunnerOptions : TRunSettings, TRunLimits {
  bool Json = false;
  std::string Program; // the first of Programs
  std::vector<std::string> Programs;
  std::string Task;    // --task SPEC
  int32_t NewTask = 0; // --new-task KIND
  bool SeedGiven = false;
  uint32_t Seed = 0;
};

// Parses the command line; false with Error set on bad usage.
bool ParseRunnerOptions(int argc, char** argv, TRunnerOptions& options, std::string& error);

extern const std::string RunnerUsage;

} // namespace tarvel
