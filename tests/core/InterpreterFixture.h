#pragma once
// A fresh machine, registry and interpreter per test, and a helper that runs a program to its end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "interpreter/Interpreter.h"

namespace tarvel::testing {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Records the waits and hands over a held key; a stop request can be set.
class TTestHost : public IHost {
public:
  bool Wait(int32_t ms) override {
    DelayedMs += ms;
    ++Waits;
    return true;
  }
  bool StopRequested() override { return Stop; }
  uint16_t HeldKey() override { return Key; }
  int64_t DelayedMs = 0;
  int64_t Waits = 0;
  bool Stop = false;
  uint16_t Key = 0;
};

struct TRun {
  Status Message;   // "Ok", or the failing line's message
  int32_t Line = 0; // 1-based failing line
  uint64_t Executed = 0;
};

class InterpreterTest : public ::testing::Test {
protected:
  InterpreterTest() : interp(machine, stats) {
    machine.LoadFont(TARVEL_SOURCE_DIR "/data/8X8WIN1251.FNT");
  }

  // Prepares and runs the program as a fast run does; Setup runs after InitProgram.
  template <typename F> TRun Run(const std::string& program, F setup, uint64_t maxLines = 1000000) {
    TRun r;
    Status s = interp.InitProgram(Lines(program));
    if (!IsOk(s)) return {s, 0, 0};
    setup();
    auto res = interp.RunLines(maxLines, &host);
    r.Executed = res.Executed;
    r.Message = res.End == rlError ? res.Message : kOk;
    if (res.End == rlError) r.Line = interp.LNum + 1;
    return r;
  }
  TRun Run(const std::string& program) {
    return Run(program, [] {});
  }

  // Executes the one line Index (0-based) of the prepared program, as a step does.
  TRunResult ExecuteLine(int32_t index) {
    interp.LNum = index;
    return interp.RunLines(1);
  }

  int64_t Reg(int i) const { return machine.Registers[static_cast<size_t>(i)]; }

  TMachine machine;
  TStatistics stats;
  TInterpreter interp;
  TTestHost host;
};

} // namespace tarvel::testing
