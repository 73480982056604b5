#pragma once
// A fresh machine, registry and interpreter per test, and a helper that runs a program to its end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "interpreter/Interpreter.h"
#include "interpreter/RunLoop.h"

namespace tarvel::testing {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class TTestHost : public IInterpreterHost, public IRunLoopHost {
public:
  void Delay(int32_t ms) override { DelayedMs += ms; }
  void Halt() override { Halted = true; }
  int64_t DelayedMs = 0;
  bool Halted = false;
};

struct TRun {
  Status Message; // "Ok", or the failing line's message
  int32_t Line = 0; // 1-based failing line
  uint64_t Executed = 0;
};

class InterpreterTest : public ::testing::Test {
protected:
  InterpreterTest() : interp(machine, stats) {
    interp.SetHost(&host);
    machine.LoadFont(TARVEL_SOURCE_DIR "/data/8X8WIN1251.FNT");
  }

  // Prepares and runs the program as a fast run does; Setup runs after InitProgram.
  template <typename F>
  TRun Run(const std::string& program, F setup, uint64_t maxLines = 1000000) {
    TRun r;
    Status s = interp.InitProgram(Lines(program));
    if (!IsOk(s)) return {s, 0, 0};
    host.Halted = false;
    setup();
    auto res = RunLines(interp, host, maxLines, host.Halted);
    r.Executed = res.Executed;
    r.Message = res.End == rlError ? res.Message : kOk;
    if (res.End == rlError) r.Line = interp.LNum + 1;
    return r;
  }
  TRun Run(const std::string& program) {
    return Run(program, [] {});
  }

  int64_t Reg(int i) const { return machine.Registers[static_cast<size_t>(i)]; }

  TMachine machine;
  TStatistics stats;
  TInterpreter interp;
  TTestHost host;
};

} // namespace tarvel::testing
