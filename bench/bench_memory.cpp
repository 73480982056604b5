// Memory a prepared program takes per line beyond its text, counted at the allocator.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>

#include "interpreter/Interpreter.h"

namespace {
// Bytes held by operator new, and the most held since the last reset. The benchmarks run on
// one thread; the counters are only read around the measured call.
size_t gHeld = 0;
size_t gPeak = 0;
} // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  gHeld += malloc_usable_size(p);
  gPeak = std::max(gPeak, gHeld);
  return p;
}
// GCC takes the free() below for a mismatch with operator new; both are the ones defined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  if (!p) return;
  gHeld -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

namespace tarvel {
namespace {

// A program of N lines of Line, and what preparing it costs per line beyond the text:
// "peak" while InitProgram runs, "held" once it has returned.
void ProgramMemory(benchmark::State& state, const std::string& line) {
  const size_t lines = static_cast<size_t>(state.range(0));
  std::string text;
  text.reserve(lines * (line.size() + 1));
  for (size_t i = 0; i < lines; ++i) (text += line) += '\n';
  text.pop_back();
  double held = 0, peak = 0;
  for (auto _ : state) {
    TMachine machine;
    TStatistics stats;
    TInterpreter interp(machine, stats);
    const size_t before = gHeld;
    gPeak = gHeld;
    benchmark::DoNotOptimize(interp.InitProgram(text));
    peak = static_cast<double>(gPeak - before);
    held = static_cast<double>(gHeld - before);
  }
  const double textBytes = static_cast<double>(text.size());
  state.counters["held_bytes_per_line"] = (held - textBytes) / static_cast<double>(lines);
  state.counters["peak_bytes_per_line"] = (peak - textBytes) / static_cast<double>(lines);
}

void BM_ProgramMemoryNop(benchmark::State& s) { ProgramMemory(s, "NOP"); }
void BM_ProgramMemoryMov(benchmark::State& s) { ProgramMemory(s, "MOV [D+12], 0FFH"); }
BENCHMARK(BM_ProgramMemoryNop)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ProgramMemoryMov)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace tarvel
