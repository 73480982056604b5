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
// Each call starts from a fresh copy of the Add row, blanks one member through the lambda and asks
// RowComplete whether the altered row still passes. Because it is constexpr, the static_asserts
// below run it at compile time, and no check can affect another.
template <class F> constexpr bool CompleteWithout(F leaveOut) {
  TTaskKind row = kWhole;
  leaveOut(row);
  return RowComplete(row);
}
#ifndef __SANITIZE_ADDRESS__ // see TaskKinds.h
// The untouched row has to pass first; otherwise every refusal below would say nothing about the
// member it blanks.
static_assert(RowComplete(kWhole));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Id = 0; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.IniName = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.SettingsKey = ""; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Title = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Generate = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Judge = nullptr; }));
// Clearing the whole presentation is refused. So is setting only its Opening to toUnknown on the
// next line, so a row must name a real opening.
static_assert(!CompleteWithout([](TTaskKind& k) { k.Presentation = {}; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.Presentation.Opening = toUnknown; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.SpecHead = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.SpecForm = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.ParseSpec = nullptr; }));
static_assert(!CompleteWithout([](TTaskKind& k) { k.PrintSpec = nullptr; }));
// ReadSettingsAfter is the one member checked here whose absence still leaves the row whole.
static_assert(CompleteWithout([](TTaskKind& k) { k.ReadSettingsAfter = nullptr; }));
#endif

// FindTaskKind is expected to hand back the address of the row inside kTaskKinds, so comparing
// pointers proves it is that very row. Rows are numbered from 1 (kTaskKinds[AddID - 1] holds Add),
// so 0 and size + 1 are the first numbers outside the table.
TEST(TaskKinds, RowsAreFoundByTheirNumberOnly) {
  for (const TTaskKind& kind : kTaskKinds) EXPECT_EQ(FindTaskKind(kind.Id), &kind);
  EXPECT_EQ(FindTaskKind(0), nullptr);
  EXPECT_EQ(FindTaskKind(static_cast<int32_t>(kTaskKinds.size()) + 1), nullptr);
}

// The settings hook reads PuzzleSize (0 when the key is absent) and keeps it as text in the kind's
// Data; PuzzleSize=7 in the test below gives "7".
Status ReadPuzzleSize(ITaskSettings& settings, TTaskCatalogue& catalogue, int32_t kind) {
  catalogue.Tasks[size_t(kind)].Data = std::to_string(settings.ReadInteger("PuzzleSize", 0));
  return kOk;
}

// The standard rows and a 23rd, "Puzzle", generated and judged as an addition.
std::array<TTaskKind, LastTaskID + 1> WithPuzzle() {
  // The array is one longer than the standard table. The copy fills every slot but the last, which
  // then takes the new row.
  std::array<TTaskKind, LastTaskID + 1> rows{};
  std::copy(kTaskKinds.begin(), kTaskKinds.end(), rows.begin());
  // Starting from the Add row keeps its generator, judge and presentation, so the puzzle behaves
  // as an addition; only its number, its settings names and its SPEC head change.
  TTaskKind puzzle = kTaskKinds[AddID - 1];
  // The number must match the row's place: rows.back() sits at index LastTaskID, and row n sits at
  // index n - 1.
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
  // The settings are read through the row's SettingsKey "Puzzle", giving Num 2, and then through
  // its ReadSettingsAfter hook, giving Data "7".
  ASSERT_EQ(ReadTaskSettings(ini, catalogue, TDataFiles(dir, dir + "/tarvel")), "Ok");
  EXPECT_EQ(catalogue.Tasks[LastTaskID + 1].Num, 2);
  EXPECT_EQ(catalogue.Tasks[LastTaskID + 1].Data, "7");

  // The plan reaches the new kind and ends after it.
  EXPECT_EQ(catalogue.SelectNextTask(), "Ok");
  // LetterInAnyCoords=0 switched off the one kind the default table plans, so the first selection
  // lands on the new row.
  EXPECT_EQ(catalogue.CurrentTaskType, LastTaskID + 1);
  EXPECT_EQ(catalogue.SelectNextTask(), "Ok");
  EXPECT_EQ(catalogue.SelectNextTask(), AllTasksCompleteMessage);
  // With both puzzles planned, the third selection reports completion, and the current type moves
  // one past the new last row.
  EXPECT_EQ(catalogue.CurrentTaskType, LastTaskID + 2);

  // A value that is no number is refused with the row's name.
  WriteFile(dir + "/u.ini", "[Tasks]\nWordInAnyCoordsFile=\nPuzzle=10.0.0.9:x\n");
  // The value holds a colon, so it is read as a binding. No entry names this computer, so the
  // refusal carries the row's number and its IniName "Puzzles", not its SettingsKey.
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
  // Switching off the default letter task and planning one puzzle leaves NextTask only the new row
  // to pick.
  plan.Tasks[LetterInAnyCoordsID].Num = 0;
  plan.Tasks[LastTaskID + 1].Num = 1;
  ASSERT_EQ(puzzles.NextTask(), "Ok");
  EXPECT_EQ(puzzles.Kind(), LastTaskID + 1);
  const TTaskView view = puzzles.View();
  EXPECT_TRUE(view.KnownKind);
  EXPECT_EQ(view.Lines[0], "Вычислите значение выражения:");
  // rfind with position 0 is a prefix test: the SPEC must begin with the row's SpecHead and a
  // colon.
  EXPECT_EQ(TaskSpecOf(puzzles).rfind("puzzle:", 0), 0u);
  const TExpressionTask& task = puzzles.Expression();
  // The solution is built from the generated expression tree, target register and subroutine
  // count, then run on the fixture's machine, so a pass shows the judge inherited from Add accepts
  // it.
  Run(ExpressionSolution(*task.Tree, task.Register, task.Subroutines));
  EXPECT_TRUE(puzzles.Judge(true).Passed);
}

// A kind that is a family of its own: its state, its SPEC and its judgement live with its row,
// and nothing of the assignments or the SPEC reading knows it.
struct TLitRow : TKindState {
  explicit TLitRow(int32_t row) : Row(row) {}
  int32_t Row;
};

// StateAs returns the kept state as a TLitRow; the test checks it is not null after NextTask
// before any dereference here.
const TLitRow* LitRow(const TAssignments& a) { return a.StateAs<TLitRow>(); }

Status GenerateLitRow(TAssignments& a) {
  // The state has to be set before Present, because the presentation's LitRowLines reads the row
  // back from it.
  a.SetState(std::make_shared<TLitRow>(a.RandomInt(a.Machine().MonitorHeight)));
  a.Present();
  return kOk;
}

TTaskResult JudgeLitRow(TAssignments& a) {
  const TMachine& m = a.Machine();
  // Every byte of the chosen screen row must be 255, i.e. all eight bits lit. The byte for column
  // x is Row * MonitorWidthBytes + x; with 10 bytes per row, row 3 spans bytes 30 to 39.
  for (int32_t x = 0; x < m.MonitorWidthBytes; ++x)
    if (m.TheMemory[size_t(LitRow(a)->Row * m.MonitorWidthBytes + x)] != 255)
      return Refused("строка " + std::to_string(LitRow(a)->Row) + " светится не вся");
  return Accepted();
}

void LitRowLines(const TAssignments& a, TTaskView& v) {
  v.Lines[0] = "Зажгите строку точек " + std::to_string(LitRow(a)->Row);
}

Status ParseLitRowSpec(const TSpecText& t, TTaskSpec& spec) {
  int32_t row = 0;
  // A missing number or a negative one is refused with the expected form. For example, "row:4"
  // keeps Row 4 in a new state that the SPEC carries.
  if (!SpecNumber(t.Rest, row) || row < 0) return InSpec("Нужен номер строки", t);
  spec.State = std::make_shared<TLitRow>(row);
  return kOk;
}

// Only the number is printed; the test expects TaskSpecOf to give "row:" followed by it, so the
// head comes from the row's SpecHead.
std::string PrintLitRowSpec(const TAssignments& a) { return std::to_string(LitRow(a)->Row); }

// No Id is given. The test below uses Tasks[1] for Add and Tasks[2] for this row, which relies on
// Numbered numbering rows by their place in the array.
constexpr TTaskKind kLitRow{.IniName = "LitRow",
                            .SettingsKey = "LitRow",
                            .Title = "Строка точек",
                            .Sample = "LitRow=1",
                            .Generate = GenerateLitRow,
                            .Judge = JudgeLitRow,
                            .Presentation = {.Lines = LitRowLines, .Opening = toDescription},
                            .SpecHead = "row",
                            .SpecForm = "row:N",
                            .ParseSpec = ParseLitRowSpec,
                            .PrintSpec = PrintLitRowSpec};
constexpr auto kWithLitRow = Numbered(std::array{kinds::Add, kLitRow});

TEST_F(TaskKindsFlow, AKindOfItsOwnFamilyKeepsItsStateInItsModule) {
  TTaskCatalogue plan(kWithLitRow);
  TAssignments rows(plan, machine, stats, random);
  plan.Tasks[1].Num = 0;
  plan.Tasks[2].Num = 1;
  ASSERT_EQ(rows.NextTask(), "Ok");
  ASSERT_NE(LitRow(rows), nullptr);
  const int32_t row = LitRow(rows)->Row;
  EXPECT_EQ(rows.View().Lines[0], "Зажгите строку точек " + std::to_string(row));
  EXPECT_EQ(TaskSpecOf(rows), "row:" + std::to_string(row));
  // The LitRow state is not an expression state, so the expression accessor yields no tree.
  EXPECT_EQ(rows.Expression().Tree, nullptr); // another family's accessor sees nothing

  std::string program;
  // One MOV of 255 is made for each byte of the chosen row, at the same addresses the judge reads.
  for (int32_t x = 0; x < machine.MonitorWidthBytes; ++x)
    program += "MOV [" + std::to_string(row * machine.MonitorWidthBytes + x) + "], 255\n";
  Run(program);
  EXPECT_TRUE(rows.Judge(true).Passed);
  // A run that writes nothing leaves the row dark, so the refusal names the row.
  Run("NOP\n");
  EXPECT_EQ(rows.Judge(true).Reason, "строка " + std::to_string(row) + " светится не вся");
}

} // namespace
} // namespace tarvel::testing
