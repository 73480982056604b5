#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvel {

struct TRunnerOptions {
  std::string IniFile; // empty: the settings file beside the executable
  std::string
      FontFile; // empty: "8X8WIN1251.FNT" in the working directory, else beside the executable
  uint64_t MaxLines = 100000000;
  std::vector<std::pair<uint64_t, uint16_t>>
      Keys; // before executed line N the held key becomes CODE
  uint64_t PortEvery = 1000;
  std::vector<int32_t> Breaks; // --break: 1-based lines
  bool NoDelay = false;
  bool Json = false;
  std::string Program; // the first of Programs
  std::vector<std::string> Programs;
  std::string Task;    // --task SPEC
  int32_t NewTask = 0; // --new-task KIND
  bool SeedGiven = false;
  uint32_t Seed = 0;
  std::string ClientIP;
};

// Parses the command line; false with Error set on bad usage.
bool ParseRunnerOptions(int argc, char** argv, TRunnerOptions& options, std::string& error);

extern const std::string RunnerUsage;

} // namespace tarvel
