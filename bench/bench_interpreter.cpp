// Lines per second of the shared run loop on typical pupil loops.
#include <benchmark/benchmark.h>

#include <sstream>

#include "interpreter/Interpreter.h"

namespace tarvel {
namespace {

std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

void RunProgram(benchmark::State& state, const char* program, bool decoding) {
  TMachine machine;
  TStatistics stats;
  TInterpreter interp(machine, stats);
  interp.SetLineDecoding(decoding);
  IHost host; // let in about once a millisecond, as the window is
  const auto lines = Lines(program);
  uint64_t executed = 0;
  for (auto _ : state) {
    interp.InitProgram(lines);
    executed += interp.RunLines(UINT64_MAX, &host).Executed;
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
}

// Three nested SUB/JNZ countdowns from 255: 33,358,591 lines, as the window's benchmark runs.
const char* kCountdown = "MOV C, 0FFH\n"
                         "l1: MOV B, 0FFH\n"
                         "l2: MOV A, 0FFH\n"
                         "l3: SUB A, 1\n"
                         "JNZ l3\n"
                         "SUB B, 1\n"
                         "JNZ l2\n"
                         "SUB C, 1\n"
                         "JNZ l1\n";

// Fills the video memory byte by byte, again and again.
const char* kVideoFill = "MOV C, 50\n"
                         "again: MOV D, 0\n"
                         "fill: MOV [D+0], 0AAH\n"
                         "ADD D, 1\n"
                         "CMP D, 720\n"
                         "JNZ fill\n"
                         "LOOP again\n";

void BM_Countdown(benchmark::State& s) { RunProgram(s, kCountdown, true); }
void BM_CountdownText(benchmark::State& s) { RunProgram(s, kCountdown, false); }
void BM_VideoFill(benchmark::State& s) { RunProgram(s, kVideoFill, true); }
BENCHMARK(BM_Countdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountdownText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoFill)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvel
