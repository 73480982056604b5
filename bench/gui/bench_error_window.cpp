// The error window laying out its longest message: a 1 MiB reply without a blank, as a
// classroom server may send it, against a plain memo given a long line uncut.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>

#include "ErrorMessage.h"

namespace tarvel {
namespace {

using Clock = std::chrono::steady_clock;

// Shows the text and lets the window lay out and paint it.
template <class Show> double TimeShown(QWidget& w, Show show) {
  const auto start = Clock::now();
  show();
  w.repaint();
  QApplication::processEvents();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ErrorWindowLongestMessage(benchmark::State& state) {
  const QString text(1 << 20, QLatin1Char('x'));
  for (auto _ : state) {
    TErrorMessage window(nullptr);
    state.SetIterationTime(TimeShown(window, [&] { window.ShowError(text, emNoModal); }));
    window.close();
  }
}
BENCHMARK(BM_ErrorWindowLongestMessage)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the window would cost without the cut, for lines of Arg characters.
void BM_PlainMemoUncut(benchmark::State& state) {
  const QString text(int(state.range(0)), QLatin1Char('x'));
  for (auto _ : state) {
    QPlainTextEdit memo;
    memo.resize(320, 200);
    memo.show();
    state.SetIterationTime(TimeShown(memo, [&] { memo.setPlainText(text); }));
  }
}
BENCHMARK(BM_PlainMemoUncut)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvel
