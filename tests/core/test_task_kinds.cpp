// The kind table: every kind has a whole row, and a new row is read, planned and generated
// without any other list of kinds to extend.
#include <algorithm>

#include "TestFiles.h"
#include "app/DataFiles.h"
#include "app/Startup.h"
#include "lib/MemIni.h"
#include "tasks/TaskKinds.h"
#include "test_assignments_fixture.h"

namespace tarvel::testing {
namespace {

// The check over the table refuses a row without any one of the members it requires; a row
// without the optional ones is whole.
constexpr TTaskKind kWhole = kTaskKinds[AddID - 1];
template <class F> constexpr bool CompleteWithout(F leaveOut) {
  TTaskKind row = kWhole;
  leaveOut(row);
  return RowComplete(row);
}
#ifndef __SANITIZE_ADDRESS__ // see TaskKinds.h
static_assert(RowComplete(kWhole));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Id = 0; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.IniName = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.SettingsKey = ""; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Title = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Generate = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Judge = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Presentation = {}; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Presentation.Opening = toUnknown; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.SpecHead = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.SpecForm = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.ParseSpec = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.PrintSpec = nullptr; }));
static_assert(CompleteWithout([](TTaskKind& k) { k.ReadSettingsAfter = nullptr; }));
#endif

TEST(TaskKinds, RowsAreFoundByTheirNumberOnly) {
  for (const TTaskKind& kind : kTaskKinds) EXPECT_EQ(FindTaskKind(kind.Id), &kind);
  EXPECT_EQ(FindTaskKind(0), nullptr);
  EXPECT_EQ(FindTaskKind(static_cast<int32_t>(kTaskKinds.size()) + 1), nullptr);
}

Status ReadPuzzleSize(ITaskSettings& settings, TTaskCatalogue& catalogue) {
  catalogue.Tasks.back().Data = std::to_string(settings.ReadInteger("PuzzleSize", 0));
  return kOk;
}

// The standard rows and a 23rd, "Puzzle", generated and judged as an addition.
std::array<TTaskKind, LastTaskID + 1> WithPuzzle() {
  std::array<TTaskKind, LastTaskID + 1> rows{};
  std::copy(kTaskKinds.begin(), kTaskKinds.end(), rows.begin());
  TTaskKind puzzle = kTaskKinds[AddID - 1];
  puzzle.Id = LastTaskID + 1;
  puzzle.IniName = "Puzzles";
  puzzle.SettingsKey = "Puzzle";
  puzzle.ReadSettingsAfter = ReadPuzzleSize;
  puzzle.SpecHead = "puzzle";
  rows.back() = puzzle;
  return rows;
}

TEST(TaskKinds, ANewRowIsReadFromTheSettingsAndPlanned) {
  const auto rows = WithPuzzle();
  const std::string dir = FreshTestDir();
  WriteFile(dir + "/t.ini", "[Tasks]\nLetterInAnyCoords=0\nWordInAnyCoordsFile=\nPuzzle=2\n"
                            "PuzzleSize=7\n");
  TFileLock lock;
  std::vector<std::string> opened;
  TMemIni ini(dir + "/t.ini", opened, nullptr, lock);
  TTaskCatalogue catalogue(rows);
  ASSERT_EQ(ReadTaskSettings(ini, catalogue, TDataFiles(dir, dir + "/tarvel")), "Ok");
  EXPECT_EQ(catalogue.Tasks[LastTaskID + 1].Num, 2);
  EXPECT_EQ(catalogue.Tasks[LastTaskID + 1].Data, "7");

  // The plan reaches the new kind and ends after it.
  EXPECT_EQ(catalogue.SelectNextTask(), "Ok");
  EXPECT_EQ(catalogue.CurrentTaskType, LastTaskID + 1);
  EXPECT_EQ(catalogue.SelectNextTask(), "Ok");
  EXPECT_EQ(catalogue.SelectNextTask(), AllTasksCompleteMessage);
  EXPECT_EQ(catalogue.CurrentTaskType, LastTaskID + 2);

  // A value that is no number is refused with the row's name.
  WriteFile(dir + "/u.ini", "[Tasks]\nWordInAnyCoordsFile=\nPuzzle=10.0.0.9:x\n");
  TMemIni bad(dir + "/u.ini", opened, nullptr, lock);
  TTaskCatalogue refused(rows);
  EXPECT_EQ(ReadTaskSettings(bad, refused, TDataFiles(dir, dir + "/tarvel")),
            "Не найдена привязка задания " + std::to_string(LastTaskID + 1) + " - Puzzles");
}

using TaskKindsFlow = AssignmentsTest;

TEST_F(TaskKindsFlow, ANewRowIsGeneratedShownAndJudgedThroughItsRow) {
  const auto rows = WithPuzzle();
  TTaskCatalogue plan(rows);
  TAssignments puzzles(plan, machine, stats, random);
  plan.Tasks[LetterInAnyCoordsID].Num = 0;
  plan.Tasks[LastTaskID + 1].Num = 1;
  ASSERT_EQ(puzzles.NextTask(), "Ok");
  EXPECT_EQ(puzzles.Kind(), LastTaskID + 1);
  const TTaskView view = puzzles.View();
  EXPECT_TRUE(view.KnownKind);
  EXPECT_EQ(view.Lines[0], "Вычислите значение выражения:");
  EXPECT_EQ(TaskSpecOf(puzzles).rfind("puzzle:", 0), 0u);
  const TExpressionTask& task = puzzles.Expression();
  Run(ExpressionSolution(*task.Tree, task.Register, task.Subroutines));
  EXPECT_TRUE(puzzles.Judge(true).Passed);
}

} // namespace
} // namespace tarvel::testing
