// Lines per second of the shared run loop on typical pupil loops.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "interpreter/Interpreter.h"
#include "lib/ProgramFile.h"

namespace tarvel {
namespace {

std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

void RunProgram(benchmark::State& state, const char* program, bool decoding,
                std::vector<int32_t> breakpoints = {}) {
  TMachine machine;
  TStatistics stats;
  TInterpreter interp(machine, stats);
  interp.SetLineDecoding(decoding);
  interp.SetBreakpoints(std::move(breakpoints));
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
// The countdown, a HLT and a line after it: argument 1 sets a breakpoint there, never reached.
void BM_CountdownBreakpoint(benchmark::State& s) {
  static const std::string program = std::string(kCountdown) + "HLT\nNOP\n";
  RunProgram(s, program.c_str(), true,
             s.range(0) ? std::vector<int32_t>{10} : std::vector<int32_t>{});
}
void BM_CountdownText(benchmark::State& s) { RunProgram(s, kCountdown, false); }
void BM_VideoFill(benchmark::State& s) { RunProgram(s, kVideoFill, true); }
BENCHMARK(BM_Countdown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountdownText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountdownBreakpoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VideoFill)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvel

namespace tarvel {
namespace {

// Accepted files at their limits, from the bytes to the first lines run: none may take long.
void PrepareAndStart(benchmark::State& state, const std::string& bytes) {
  TMachine machine;
  TStatistics stats;
  TInterpreter interp(machine, stats);
  for (auto _ : state) {
    std::string text;
    benchmark::DoNotOptimize(DecodeProgramText(bytes, "p.asm", text));
    benchmark::DoNotOptimize(interp.InitProgram(text));
    benchmark::DoNotOptimize(interp.RunLines(10));
  }
}

const size_t kLongLine = 5 * 1024 * 1024;
std::string Repeat(const std::string& piece, size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += piece;
  return s;
}

void BM_LongLineLabel(benchmark::State& s) {
  PrepareAndStart(s, std::string(kLongLine, 'a') + ": NOP");
}
void BM_LongLineNumber(benchmark::State& s) {
  PrepareAndStart(s, "MOV A, " + std::string(kLongLine, '0'));
}
void BM_LongLineNested(benchmark::State& s) {
  PrepareAndStart(s, "MOV A, " + Repeat("[D+", kLongLine));
}
void BM_LongLineTarget(benchmark::State& s) { PrepareAndStart(s, "JP " + Repeat("ж", kLongLine)); }
void BM_LongLineWord(benchmark::State& s) { PrepareAndStart(s, Repeat("Ж", kLongLine)); }
void BM_LargestFile(benchmark::State& s) {
  PrepareAndStart(s, Repeat("MOV [D+12], 200\r\n", MaxProgramFileBytes - 17)); // 986,895 lines
}
BENCHMARK(BM_LongLineLabel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineNested)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineTarget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLineWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestFile)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvel
