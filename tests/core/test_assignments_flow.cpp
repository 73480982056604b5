// The assignment flow over the plan, and task specs: parsing, applying and printing them.
#include "TestFiles.h"
#include "app/Startup.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "lib/Utf8.h"
#include "tasks/TaskKinds.h"
#include "test_assignments_fixture.h"

namespace tarvel::testing {
namespace {

using AssignmentsFlow = AssignmentsTest;

TEST_F(AssignmentsFlow, TasksFollowThePlanUntilAllAreDone) {
  // Add gets two places and WordInAnyCoords one; LetterInAnyCoords comes first without any change
  // here, so it has a place by default.
  catalogue.Tasks[AddID].Num = 2;
  catalogue.Tasks[WordInAnyCoordsID].Num = 1; // empty dictionary: refused, place used up
  std::vector<std::pair<int32_t, Status>> seen;
  for (int i = 0; i < 5; ++i) {
    Status s = tasks.NextTask();
    seen.emplace_back(catalogue.CurrentTaskType, s);
  }
  const std::vector<std::pair<int32_t, Status>> expected = {
      {LetterInAnyCoordsID, "Ok"},
      {WordInAnyCoordsID,
       "Не удается сформировать задание \"Слово в произвольных координатах\" - словарь пуст"},
      {AddID, "Ok"},
      {AddID, "Ok"},
      {LastTaskID + 1, "Все задания выполнены!"}};
  EXPECT_EQ(seen, expected);
  // TaskNumber counts the refused word task with the three generated ones, 3 + 1 = 4, while the
  // presenter executes only for the three generated.
  EXPECT_EQ(catalogue.TaskNumber, 4);
  EXPECT_EQ(presenter.Executed, 3);
  // With every task done a run is not judged, and the task window says that all are done.
  const TTaskResult done = tasks.Judge(true);
  EXPECT_EQ(std::tie(done.Passed, done.Judged, done.Reason), std::tuple(false, false, ""));
  EXPECT_TRUE(tasks.View().KnownKind);
  EXPECT_EQ(tasks.View().Lines[0], "Все задания выполнены!");
  // A task type of 0 is unknown: Judge and Generate both report it in their messages.
  catalogue.CurrentTaskType = 0;
  const TTaskResult unknown = tasks.Judge(true);
  EXPECT_EQ(std::tie(unknown.Passed, unknown.Judged), std::tuple(false, false));
  EXPECT_EQ(unknown.Reason, "TaskComplete: Неизвестный тип задания 0");
  EXPECT_EQ(tasks.Generate(), "NexTask: Неизвестный тип задания 0");
}

TEST_F(AssignmentsFlow, WorksWithoutAPresenter) {
  tasks.SetPresenter(nullptr);
  // The game kinds load their program from this file, so it is set even though no presenter shows
  // it.
  catalogue.Game1ProgramFileName = TARVEL_SOURCE_DIR "/data/game1.asm";
  for (int32_t kind : {LetterInAnyCoordsID, MulID, Game1ID, Game2ID, EffectID})
    EXPECT_EQ(Generate(kind, 1), "Ok") << kind;
}

// The SPEC is all that passes from the generating object to one that never saw the task: there
// it shows the same lines, prints the same SPEC and accepts a program that meets the task.
TEST_F(AssignmentsFlow, ASpecAloneGivesAFreshObjectTheWholeTask) {
  catalogue.Tasks[WordInAnyCoordsID].Strings = {"ЛИСА", "ВОЛК"};
  catalogue.Tasks[WordAtSpecifiedCoordsID].Strings = {"ЛИСА", "ВОЛК"};
  catalogue.Game1ProgramFileName = TARVEL_SOURCE_DIR "/data/game1.asm";
  // Every kind is generated over 20 seeds; its spec, view and a matching program are taken from
  // the generating object and then used on a fresh object with its own empty catalogue.
  for (const TTaskKind& kind : kTaskKinds) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
      ASSERT_EQ(Generate(kind.Id, seed), "Ok") << kind.Id;
      const TTaskView generated = tasks.View();
      const std::string spec = TaskSpecOf(tasks);
      const std::string program = CorrectProgram();
      // The flag is set opposite to what the kind wants, so the check after applying passes only
      // if applying the spec sets it.
      machine.SaveVideoHistory = !kind.RecordsVideoHistory;

      TTaskCatalogue freshPlan;
      std::mt19937 freshRandom(seed);
      TAssignments fresh(freshPlan, machine, stats, freshRandom);
      TTaskSpec parsed;
      ASSERT_EQ(ParseTaskSpec(spec, parsed), "Ok") << spec;
      ASSERT_EQ(ApplyTaskSpec(std::move(parsed), fresh, machine), "Ok") << spec;
      EXPECT_EQ(fresh.View().Lines, generated.Lines) << spec;
      EXPECT_EQ(TaskSpecOf(fresh), spec);
      EXPECT_EQ(machine.SaveVideoHistory, kind.RecordsVideoHistory) << spec;
      // The program runs on the shared machine, and only the fresh object judges it.
      ASSERT_EQ(Run(program).Message, "Ok") << spec << "\n" << program;
      const TTaskResult verdict = fresh.Judge(true);
      EXPECT_TRUE(verdict.Passed) << spec << ": " << verdict.Reason << "\n" << program;
    }
  }
}

TEST_F(AssignmentsFlow, SpecsThatDoNotParse) {
  // Among these, expr:300+1 and expr:0+1 fail because leaves must be 1 ... 255, and expr:12+7
  // lacks its result register.
  const char* bad[] = {
      "letter:",       "letter:ЖЖ",   "letter:Q",    "letter-at:Ж,1",    "letter-at:Ж,a,1",
      "word:",         "word:ЁЖ",     "expr:12+7",   "expr:12+->A",      "expr:(12+7->A",
      "expr:300+1->A", "expr:0+1->A", "expr:12+7->", "expr:12+7->A;n=2", "game2:",
      "game3:Ж",       "game3:Ж,Ж",   "effect:9",    "effect:x",         "tetris"};
  for (const char* text : bad) {
    TTaskSpec spec;
    EXPECT_NE(ParseTaskSpec(text, spec), "Ok") << text;
  }
  TTaskSpec spec;
  // A hundred thousand nested brackets, or NOT signs below, must end in a refusing status.
  EXPECT_NE(ParseTaskSpec("expr:" + std::string(100000, '(') + "1->A", spec), "Ok");
  std::string nots;
  for (int i = 0; i < 100000; ++i) nots += "¬";
  EXPECT_NE(ParseTaskSpec("expr:" + nots + "1->A", spec), "Ok");
  // Parsing does not check the register name; applying refuses Q because the machine has no
  // register of that name.
  ASSERT_EQ(ParseTaskSpec("expr:5 && 3->Q", spec), "Ok");
  EXPECT_EQ(ApplyTaskSpec(std::move(spec), tasks, machine), "Нет регистра Q");
  ASSERT_EQ(ParseTaskSpec("letter:ж", spec), "Ok");
  // A lower-case letter is stored in its upper-case form.
  EXPECT_EQ(std::get<TDrawnTask>(spec.State).Letters, "Ж");
}

TEST_F(AssignmentsFlow, ExpressionsParseAsTheyPrint) {
  struct Case {
    const char* Text;
    const char* Printed;
    int32_t Kind;
  };
  // Printing drops spaces around arithmetic signs and brackets but keeps one around V and &&;
  // 9-3-2 counts as Operations2SubDivID, 2*(3+4) as Operations2NoSubDivID, and the logic pairs as
  // Operations2ID.
  const Case cases[] = {
      {"12+7", "12+7", AddID},
      {"¬200", "¬200", NotID},
      {"5 V 6", "5 V 6", OrID},
      {"12 && 10", "12 && 10", AndID},
      {"152+30-(47+254)", "152+30-(47+254)", Operations3ID},
      {"152/30-47*(254+128)", "152/30-47*(254+128)", Operations4ID},
      {"9-3-2", "9-3-2", Operations2SubDivID},
      {"2*(3+4)", "2*(3+4)", Operations2NoSubDivID},
      {"1 V 2 && 3", "1 V 2 && 3", Operations2ID},
      {"(1 V 2) && 3", "(1 V 2) && 3", Operations2ID},
      {" 8 / ( 2 * 2 ) ", "8/(2*2)", Operations2ID},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TArithmNode> tree;
    ASSERT_EQ(ParseExpression(c.Text, tree), "Ok") << c.Text;
    EXPECT_EQ(tree->AsString(), c.Printed);
    EXPECT_EQ(ExpressionKind(*tree), c.Kind) << c.Text;
  }
}

TEST_F(AssignmentsFlow, GenerationIsLogged) {
  const std::string exe = FreshTestDir() + "/tarvel";
  // InitLogFile reads LogLevel=1 from the ini named after the executable.
  WriteFile(exe + ".ini", "[System]\nLogLevel=1\n");
  TFileLock lock;
  TLogger logger(exe, lock);
  {
    TIniFiles ini(exe, lock, &logger);
    ASSERT_EQ(InitLogFile(logger, ini), "Ok");
    ini.CloseIniFile();
  }
  TAssignments logged(catalogue, machine, stats, random, &logger);
  // Test mode fixes the three-operation expression, which the log then shows as 152+30-(47+254).
  catalogue.TestMode = true;
  // The plan becomes one letter at given coordinates, one three-operation expression and one
  // effect, so the three NextTask calls each generate a task.
  catalogue.Tasks[LetterInAnyCoordsID].Num = 0;
  catalogue.Tasks[LetterAtSpecifiedCoordsID].Num = 1;
  catalogue.Tasks[Operations3ID].Num = 1;
  catalogue.Tasks[EffectID].Num = 1;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(logged.NextTask(), "Ok");
  const std::string log = ReadFile(logger.LogFilePath);
  for (const char* line : {"Задание 1 сформировано", "Задание 2 сформировано",
                           "Задание 3 сформировано", "Задано выражение 152+30-(47+254) -> ",
                           "Задан эффект 7: 10000001 11000011 11100111 11111111 11111111 11111111 "
                           "11111111 11111111 \r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // The letter task's log line carries its coordinates.
  EXPECT_NE(log.find(" в координатах: x="), std::string::npos) << log;
}

} // namespace
} // namespace tarvel::testing
