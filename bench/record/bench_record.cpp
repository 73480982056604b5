// The lesson's record as a message costs the teacher's server: one attempt kept by the lesson
// archive and "Итоги урока" brought up to date, with 0 to 4,000 attempts kept before (30 pupils,
// each attempt's program written to its file). The cost stays flat: the archive keeps each
// pupil's cells as attempts come, and the summary copies them.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "LessonArchive.h"
#include "LessonSummary.h"
#include "PupilProtocol.h"

using namespace tarvel;

namespace {

std::string Attempt(int pupil, int attempt) {
  TPupilMessage m;
  m.Head = PupilStatusCommand;
  m.Add("session", "s" + std::to_string(pupil));
  m.Add("host", "pc" + std::to_string(pupil));
  m.Add("login", "u");
  const int task = 1 + (attempt / 3) % 40;
  m.Add("verdict", attempt % 3 == 2 ? "accepted" : "refused");
  m.Add("verdict-task", std::to_string(task));
  m.Add("reason", "в регистре A число 3, а должно быть 66");
  m.Add("attempt", std::to_string(attempt + 1));
  m.Add("attempt-kind", "5");
  m.Add("attempt-spec", "expr:45+21->A");
  m.Add("program", "MOV A, 45\nADD A, 21\n");
  return EncodePupilMessage(m);
}

void BM_AttemptAndSummary(benchmark::State& state) {
  QTemporaryDir dir;
  TLessonArchive archive(dir.path());
  TSummaryModel model(archive);
  constexpr int Pupils = 30;
  const int before = int(state.range(0));
  std::vector<int> next(Pupils, 0);
  for (int i = 0; i < before; ++i) {
    const int p = i % Pupils;
    archive.Look(Attempt(p, next[size_t(p)]++), QHostAddress(QStringLiteral("10.0.0.%1").arg(p + 1)));
  }
  int i = 0;
  for (auto _ : state) {
    const int p = i++ % Pupils;
    archive.Look(Attempt(p, next[size_t(p)]++), QHostAddress(QStringLiteral("10.0.0.%1").arg(p + 1)));
    model.Refresh();
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_AttemptAndSummary)->Arg(0)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
