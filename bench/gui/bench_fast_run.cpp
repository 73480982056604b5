// The fast run as the pupil starts it, through the real workbench window under the offscreen
// platform: lines per second with the user interface served between lines, how often the
// screen is repainted meanwhile, and how long a stop takes to end the run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "AppContext.h"
#include "Dialogs.h"
#include "ScriptedDialogs.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"

namespace tarvel {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Three nested countdowns from 255.
const QString Countdown = QStringLiteral("MOV C, 0FFH\n"
                                         "l1: MOV B, 0FFH\n"
                                         "l2: MOV A, 0FFH\n"
                                         "l3: SUB A, 1\n"
                                         "JNZ l3\n"
                                         "SUB B, 1\n"
                                         "JNZ l2\n"
                                         "SUB C, 1\n"
                                         "JNZ l1");
constexpr int64_t CountdownLines = 1 + 255 * (1 + 255 * (1 + 255 * 2 + 2) + 2); // 33 358 591

const QString EndlessLoop = QStringLiteral("l: ADD A, 1\nJP l");

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Count;
    return false;
  }
  int64_t Count = 0;
};

// One workbench for the whole process, started as the application starts it, in a folder of
// its own with the font and the dictionary.
class TWorkbench {
public:
  TWorkbench() {
    const QString data = QStringLiteral(TARVEL_SOURCE_DIR "/data/");
    for (const char* name : {"8X8WIN1251.FNT", "words.dat"})
      QFile::copy(data + QLatin1String(name), dir_.filePath(QLatin1String(name)));
    QFile ini(dir_.filePath(QStringLiteral("tarvel.ini")));
    if (ini.open(QIODevice::WriteOnly))
      ini.write("[System]\nLogLevel=0\n"); // no log writes inside the measurement
    ini.close();

    ctx_ = std::make_unique<TAppContext>(
        TAppPaths{dir_.filePath(QStringLiteral("tarvel")), dir_.path()},
        std::make_unique<TScriptedDialogs>());
    ctx_->LookupClientIP = [] { return TMyIPData{"", "127.0.0.1", "Ok"}; };
    ctx_->CreateWindows();
    Form = ctx_->MainForm.get();
    QObject::connect(Form, &TMainForm::StartupFinished,
                     [this](const QString& status) { StartupStatus = status; });
    Form->show();
    QDeadlineTimer deadline(10000);
    while (!Form->StartupDone() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Form->FirstTaskTimer().stop();
  }

  TAppContext& Context() { return *ctx_; }

  // Puts Program into the editor with the speed bar at its fast end.
  void Prepare(const QString& program) {
    Form->ProgramEditor().setText(program);
    Form->SpeedBar().setValue(SpeedBarMax);
    QCoreApplication::processEvents();
  }

  // Lines executed by the last run, as the statistics registry counted its commands.
  int64_t ExecutedLines() const {
    int64_t lines = 0;
    for (const TProperty& p : ctx_->Statistics.Data())
      if (p.Category == CatCommand) lines += p.Value;
    return lines;
  }

  TMainForm* Form = nullptr;
  QString StartupStatus;

private:
  QTemporaryDir dir_;
  std::unique_ptr<TAppContext> ctx_;
};

TWorkbench* Bench = nullptr;

void BM_FastRunCountdown(benchmark::State& state) {
  TMainForm& form = *Bench->Form;
  TPaintCounter paints;
  form.ScreenBox().installEventFilter(&paints);
  int64_t ticks = 0;
  const auto tickCount =
      QObject::connect(&form.ScreenTimer(), &QTimer::timeout, [&ticks] { ++ticks; });
  int64_t lines = 0, runPaints = 0, runTicks = 0;
  double seconds = 0;
  for (auto _ : state) {
    Bench->Prepare(Countdown);
    // Only what happens during the run counts; setting the program up repaints too.
    const int64_t paintsBefore = paints.Count, ticksBefore = ticks;
    const auto start = Clock::now();
    form.StartActionExecute(); // returns when the fast run has ended
    const double s = Seconds(Clock::now() - start);
    state.SetIterationTime(s);
    const int64_t executed = Bench->ExecutedLines();
    if (form.RunControl().ProgramState() != psFinished || executed != CountdownLines) {
      state.SkipWithError("the countdown did not run to its end");
      break;
    }
    lines += executed;
    seconds += s;
    runPaints += paints.Count - paintsBefore;
    runTicks += ticks - ticksBefore;
  }
  QObject::disconnect(tickCount);
  form.ScreenBox().removeEventFilter(&paints);
  if (seconds > 0) {
    state.counters["lines_per_s"] = double(lines) / seconds;
    state.counters["repaints_per_s"] = double(runPaints) / seconds;
    state.counters["screen_ticks_per_s"] = double(runTicks) / seconds;
  }
}
BENCHMARK(BM_FastRunCountdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A stop pressed during an endless fast run: from the stop command until the run has returned.
void BM_StopLatency(benchmark::State& state) {
  TMainForm& form = *Bench->Form;
  double total = 0, worst = 0;
  int64_t runs = 0, lines = 0;
  double runSeconds = 0;
  for (auto _ : state) {
    Bench->Prepare(EndlessLoop);
    Clock::time_point stopped{};
    QTimer::singleShot(500, &form, [&form, &stopped] {
      stopped = Clock::now();
      form.StopActionExecute();
    });
    const auto start = Clock::now();
    form.StartActionExecute(); // returns when the fast run has ended
    const auto returned = Clock::now();
    // A stop ends a fast run through the run's normal end (finished, with the assignment
    // check), so only the fact that it ended after the stop is checked.
    if (stopped == Clock::time_point{} || form.RunControl().ProgramState() == psRunningFast) {
      state.SkipWithError("the endless run did not end by the stop command");
      break;
    }
    const double latency = Seconds(returned - stopped);
    state.SetIterationTime(latency);
    total += latency;
    worst = std::max(worst, latency);
    ++runs;
    lines += Bench->ExecutedLines();
    runSeconds += Seconds(stopped - start);
  }
  if (runs > 0) {
    state.counters["stop_latency_ms"] = 1000 * total / double(runs);
    state.counters["stop_latency_max_ms"] = 1000 * worst;
    state.counters["loop_lines_per_s"] = double(lines) / runSeconds;
  }
}
BENCHMARK(BM_StopLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace tarvel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tarvel::TWorkbench workbench;
  if (workbench.StartupStatus != QStringLiteral("Ok")) {
    std::fprintf(stderr, "workbench start-up failed: %s\n", qPrintable(workbench.StartupStatus));
    return 1;
  }
  tarvel::Bench = &workbench;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
