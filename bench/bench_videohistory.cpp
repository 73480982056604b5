// Video history: cost of recording a frame and the memory kept per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "machine/VideoHistory.h"

using namespace tarvel;

namespace {

constexpr size_t kFrameSize = 720; // the default 80x72 screen
constexpr size_t kRowBytes = 10;
constexpr size_t kCells = 90;             // 10 columns x 9 rows of characters
constexpr size_t kFramesPerRun = 1 << 20; // a run of this many frames, then the history is cleared

// Glyph-like rows: seven drawn rows and an empty bottom row, as in the font.
std::vector<uint8_t> MakeGlyphs() {
  std::mt19937 rng(1);
  std::vector<uint8_t> glyphs(256 * 8, 0);
  for (size_t i = 0; i < glyphs.size(); ++i)
    if (i % 8 != 7) glyphs[i] = static_cast<uint8_t>(rng());
  return glyphs;
}

// Records the frames of a text printed character by character, cell after cell over the screen,
// each character replacing the one printed there a screen earlier.
void BM_VideoHistoryCharacterOutput(benchmark::State& state) {
  const auto glyphs = MakeGlyphs();
  std::vector<uint8_t> frame(kFrameSize, 0);
  TVideoHistory history;
  size_t frames = 0, bytes = 0, i = 0;
  for (auto _ : state) {
    const size_t cell = i % kCells;
    const uint8_t* glyph = &glyphs[(i * 37 % 224 + 32) * 8];
    uint8_t* top = &frame[cell / kRowBytes * 8 * kRowBytes + cell % kRowBytes];
    for (size_t row = 0; row < 8; ++row) top[row * kRowBytes] = glyph[row];
    if (!IsOk(history.Add(frame.data(), frame.size()))) state.SkipWithError("Add failed");
    if (++i % kFramesPerRun == 0) {
      state.PauseTiming();
      frames += history.Count();
      bytes += history.BytesUsed();
      history.Clear();
      state.ResumeTiming();
    }
  }
  frames += history.Count();
  bytes += history.BytesUsed();
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_VideoHistoryCharacterOutput);

// Every byte changes in every frame: the encoder must fall back to whole frames.
void BM_VideoHistoryFullFrameChange(benchmark::State& state) {
  std::vector<uint8_t> frame(kFrameSize, 0);
  TVideoHistory history;
  size_t frames = 0, bytes = 0, i = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < kFrameSize; ++k) frame[k] = static_cast<uint8_t>(i + k + 1);
    if (!IsOk(history.Add(frame.data(), frame.size()))) state.SkipWithError("Add failed");
    if (++i % (kFramesPerRun / 16) == 0) {
      state.PauseTiming();
      frames += history.Count();
      bytes += history.BytesUsed();
      history.Clear();
      state.ResumeTiming();
    }
  }
  frames += history.Count();
  bytes += history.BytesUsed();
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_VideoHistoryFullFrameChange);

// Reading back a recorded character-output history: in order (as the effect check walks it) and
// at random positions.
TVideoHistory& RecordedHistory() {
  static TVideoHistory history = [] {
    TVideoHistory h;
    const auto glyphs = MakeGlyphs();
    std::vector<uint8_t> frame(kFrameSize, 0);
    for (size_t i = 0; i < 100000; ++i) {
      const size_t cell = i % kCells;
      for (size_t row = 0; row < 8; ++row)
        frame[cell / kRowBytes * 8 * kRowBytes + cell % kRowBytes + row * kRowBytes] =
            glyphs[(i * 37 % 224 + 32) * 8 + row];
      h.Add(frame.data(), frame.size());
    }
    return h;
  }();
  return history;
}

void BM_VideoHistorySequentialRead(benchmark::State& state) {
  const TVideoHistory& history = RecordedHistory();
  std::vector<uint8_t> out;
  size_t i = 0;
  for (auto _ : state) {
    history.FrameInto(i, out);
    benchmark::DoNotOptimize(out.data());
    i = (i + 1) % history.Count();
  }
}
BENCHMARK(BM_VideoHistorySequentialRead);

void BM_VideoHistoryRandomRead(benchmark::State& state) {
  const TVideoHistory& history = RecordedHistory();
  std::mt19937 rng(2);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    history.FrameInto(rng() % history.Count(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_VideoHistoryRandomRead);

} // namespace
