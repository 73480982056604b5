// The task catalogue and task settings.
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tasks/TaskKinds.h"

using namespace tarvel;
using namespace tarvel::testing;
namespace fs = std::filesystem;

namespace {} // namespace

// ---------------------------------------------------------------------------------------------
// The initial table

TEST(TaskCatalogue, InitialTable) {
  // The table has one slot more than there are kinds and is indexed by kind number, so each kind's
  // entry sits at its Id.
  TTaskCatalogue c;
  ASSERT_EQ(c.Tasks.size(), kTaskKinds.size() + 1);
  for (const TTaskKind& kind : kTaskKinds) {
    EXPECT_EQ(c.Tasks[kind.Id].IniName, kind.IniName) << kind.Id;
    EXPECT_EQ(c.Tasks[kind.Id].Num, kind.InitialNum) << kind.Id;
    EXPECT_TRUE(c.Tasks[kind.Id].Data.empty());
    EXPECT_TRUE(c.Tasks[kind.Id].Strings.empty());
  }
  // Settings files written long ago use these keys; the names differ from them in messages.
  struct {
    int32_t id;
    const char* iniName;
    const char* key;
  } const renamed[] = {
      {WordInAnyCoordsID, "WordsInAnyCoords", "WordInAnyCoords"},
      {WordAtSpecifiedCoordsID, "WordAtSpecifiedCoordsCoords", "WordAtSpecifiedCoords"},
      {EffectID, "Effects", "Effect"}};
  // Each renamed kind reports its IniName in messages but is looked up in the settings under its
  // SettingsKey.
  for (const auto& r : renamed) {
    EXPECT_EQ(c.Tasks[r.id].IniName, r.iniName);
    EXPECT_STREQ(FindTaskKind(r.id)->SettingsKey, r.key);
  }
  EXPECT_EQ(c.Tasks[LetterInAnyCoordsID].Num, 1); // one letter task and nothing else

  // These defaults hold before any settings or monitor width are applied; DeriveFromMonitorWidth
  // replaces the two X maxima.
  EXPECT_EQ(c.ClientIP, "127.0.0.1");
  EXPECT_EQ(c.CurrentTaskType, 1);
  EXPECT_EQ(c.TaskInBlockNumber, 0);
  EXPECT_EQ(c.TaskNumber, 0);
  EXPECT_EQ(c.LetterTaskXMax, 9);
  EXPECT_EQ(c.WordTaskXMax, 7);
  EXPECT_EQ(c.WordsFileName, "words.dat");
  EXPECT_TRUE(c.Game1ProgramFileName.empty());
  EXPECT_FALSE(c.TestMode);
}

// ---------------------------------------------------------------------------------------------
// ParseTaskData

struct ParseCase {
  int32_t taskId;
  const char* value;
  const char* status; // expected status text
  int32_t num;        // expected Num afterwards
  const char* data;   // expected Data afterwards
};
// gtest uses this to name a failing case by kind and value.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << "task " << c.taskId << " [" << c.value << "]";
}

class TaskParse : public ::testing::TestWithParam<ParseCase> {};

// Each case starts from a fresh catalogue with a fixed client address. Num and Data are checked
// even when parsing fails, to show a refused value leaves them as they were: 0 for Add, 1 for the
// letter kind.
TEST_P(TaskParse, Table) {
  const ParseCase& p = GetParam();
  TTaskCatalogue c;
  c.ClientIP = "10.0.0.6";
  EXPECT_EQ(c.ParseTaskData(p.taskId, p.value), p.status) << "value: [" << p.value << "]";
  EXPECT_EQ(c.Tasks[p.taskId].Num, p.num) << "value: [" << p.value << "]";
  EXPECT_EQ(c.Tasks[p.taskId].Data, p.data) << "value: [" << p.value << "]";
}

// A count may carry a leading space or a plus sign. Trailing text, an empty value, a dotted value
// or one beyond 32 bits is refused, with the value quoted as written.
INSTANTIATE_TEST_SUITE_P(
    Counts, TaskParse,
    ::testing::Values(
        ParseCase{AddID, "0", "Ok", 0, ""}, ParseCase{AddID, "2", "Ok", 2, ""},
        ParseCase{LetterInAnyCoordsID, "0", "Ok", 0, ""}, ParseCase{AddID, " 3", "Ok", 3, ""},
        ParseCase{AddID, "+4", "Ok", 4, ""},
        ParseCase{AddID, "abc", "Ошибка в ini-файле - неверное число abc", 0, ""},
        ParseCase{AddID, "", "Ошибка в ini-файле - неверное число ", 0, ""},
        ParseCase{LetterInAnyCoordsID, "", "Ошибка в ini-файле - неверное число ", 1, ""},
        ParseCase{AddID, "3x", "Ошибка в ini-файле - неверное число 3x", 0, ""},
        ParseCase{AddID, "10.0.0.6", "Ошибка в ini-файле - неверное число 10.0.0.6", 0, ""},
        ParseCase{AddID, "10.0.0.6;А", "Ошибка в ini-файле - неверное число 10.0.0.6;А", 0, ""},
        ParseCase{AddID, "99999999999", "Ошибка в ini-файле - неверное число 99999999999", 0, ""}));

// A binding is a list of address:data entries separated by semicolons. An entry whose address,
// trimmed, equals ClientIP sets Num to 1 and Data to the text after its first colon, untrimmed, up
// to the next semicolon. An address that only begins with the client's does not match, and a
// refusal names the kind's number and IniName.
INSTANTIATE_TEST_SUITE_P(
    Bindings, TaskParse,
    ::testing::Values(
        ParseCase{LetterInAnyCoordsID, "10.0.0.5:А;10.0.0.6:Б", "Ok", 1, "Б"},
        ParseCase{AddID, "10.0.0.6:X;10.0.0.5:Y", "Ok", 1, "X"},
        ParseCase{AddID, "10.0.0.5:Y;10.0.0.6:X;10.0.0.7:Z", "Ok", 1, "X"},
        ParseCase{AddID, "  10.0.0.6  :Б", "Ok", 1, "Б"},
        ParseCase{AddID, "10.0.0.5:А; 10.0.0.6 :Б ", "Ok", 1, "Б "}, // the data is not trimmed
        ParseCase{WordInAnyCoordsID, "10.0.0.6: ДОМ", "Ok", 1, " ДОМ"},
        ParseCase{AddID, "10.0.0.6:", "Ok", 1, ""},
        ParseCase{AddID, "10.0.0.6:a:b;c", "Ok", 1, "a:b"},
        ParseCase{LetterInAnyCoordsID, "10.0.0.5:А",
                  "Не найдена привязка задания 1 - LetterInAnyCoords", 1, ""},
        ParseCase{WordInAnyCoordsID, "10.0.0.5:КОТ",
                  "Не найдена привязка задания 3 - WordsInAnyCoords", 0, ""},
        ParseCase{WordAtSpecifiedCoordsID, "10.0.0.5:А;",
                  "Не найдена привязка задания 4 - WordAtSpecifiedCoordsCoords", 0, ""},
        ParseCase{EffectID, "10.0.0.60:1;10.0.0.5:2", "Не найдена привязка задания 22 - Effects", 0,
                  ""},
        ParseCase{AddID, "10.0.0.5:А;10.0.0.7", "Не найдена привязка задания 5 - Add", 0, ""},
        ParseCase{AddID, ":А", "Не найдена привязка задания 5 - Add", 0, ""}));

// The address comparison keeps letter case, so an upper-cased name does not bind.
TEST(TaskCatalogue, BindingAddressIsComparedExactly) {
  TTaskCatalogue c;
  c.ClientIP = "pc-a";
  EXPECT_EQ(c.ParseTaskData(AddID, "PC-A:1"), "Не найдена привязка задания 5 - Add");
  EXPECT_EQ(c.ParseTaskData(AddID, "pc-a:1"), "Ok");
  EXPECT_EQ(c.Tasks[AddID].Data, "1");
}

// A plain count given after a binding changes Num but leaves the bound Data in place.
TEST(TaskCatalogue, CountAfterBindingKeepsData) {
  TTaskCatalogue c;
  c.ClientIP = "10.0.0.6";
  ASSERT_EQ(c.ParseTaskData(Game2ID, "10.0.0.6:Ж"), "Ok");
  ASSERT_EQ(c.ParseTaskData(Game2ID, "3"), "Ok");
  EXPECT_EQ(c.Tasks[Game2ID].Num, 3);
  EXPECT_EQ(c.Tasks[Game2ID].Data, "Ж");
}

// Numbers outside 1 to LastTaskID are refused by both readers rather than indexing past the table.
TEST(TaskCatalogue, InvalidTaskIdIsRefused) {
  TTaskCatalogue c;
  EXPECT_NE(c.ParseTaskData(0, "1"), "Ok");
  EXPECT_NE(c.ParseTaskData(LastTaskID + 1, "1"), "Ok");
  EXPECT_NE(c.ReadWordsFile(-1, "words.dat"), "Ok");
}

// ---------------------------------------------------------------------------------------------
// ReadWordsFile

class TaskWords : public ::testing::Test {
protected:
  void SetUp() override { dir = FreshTestDir(); }
  std::string dir;
};

// The file checks several rules together. The byte-order mark and CR are dropped, and lines are
// trimmed and upper-cased, Cyrillic and Ё included. Blank lines vanish, and a bound line counts
// only for its own address, with its word trimmed.
TEST_F(TaskWords, LinesForThisComputerTrimmedAndUpperCased) {
  const std::string file = dir + "/words.dat";
  WriteFile(file, "\xEF\xBB\xBF"
                  "кот\r\n"
                  "   мир   \n"
                  "10.0.0.5:дом\n"
                  " 10.0.0.6 : сад \n"
                  "10.0.0.60:лес\n"
                  "\n"
                  "   \n"
                  "ёж\n"
                  "Tree\n"
                  "Щука");
  TTaskCatalogue c;
  c.ClientIP = "10.0.0.6";
  c.Tasks[WordInAnyCoordsID].Strings = {"STALE"};
  // The stale entry is replaced, not appended to, and the other word kind's list stays empty.
  ASSERT_EQ(c.ReadWordsFile(WordInAnyCoordsID, file), "Ok");
  EXPECT_EQ(c.Tasks[WordInAnyCoordsID].Strings,
            (TTaskStrings{"КОТ", "МИР", "САД", "ЁЖ", "TREE", "ЩУКА"}));
  EXPECT_TRUE(c.Tasks[WordAtSpecifiedCoordsID].Strings.empty());

  c.ClientIP = "10.0.0.5";
  ASSERT_EQ(c.ReadWordsFile(WordAtSpecifiedCoordsID, file), "Ok");
  EXPECT_EQ(c.Tasks[WordAtSpecifiedCoordsID].Strings,
            (TTaskStrings{"КОТ", "МИР", "ДОМ", "ЁЖ", "TREE", "ЩУКА"}));
}

// An empty file is no error; it still clears whatever list the kind held.
TEST_F(TaskWords, EmptyFileGivesAnEmptyDictionary) {
  WriteFile(dir + "/empty.dat", "");
  TTaskCatalogue c;
  c.Tasks[WordInAnyCoordsID].Strings = {"STALE"};
  EXPECT_EQ(c.ReadWordsFile(WordInAnyCoordsID, dir + "/empty.dat"), "Ok");
  EXPECT_TRUE(c.Tasks[WordInAnyCoordsID].Strings.empty());
}

// A missing file is reported with the kind's number and the path, and the old list is cleared
// rather than kept.
TEST_F(TaskWords, MissingFileIsReported) {
  const std::string file = dir + "/absent.dat";
  TTaskCatalogue c;
  c.Tasks[WordAtSpecifiedCoordsID].Strings = {"STALE"};
  EXPECT_EQ(c.ReadWordsFile(WordAtSpecifiedCoordsID, file),
            "Не удается прочитать словарь для задания 4 из файла " + file + " - файл не найден");
  EXPECT_TRUE(c.Tasks[WordAtSpecifiedCoordsID].Strings.empty());
}

// ---------------------------------------------------------------------------------------------
// Selection of the next kind

namespace {

// Runs the selection until all tasks are done (at most Limit times) and returns the kinds.
std::vector<int32_t> Sequence(TTaskCatalogue& c, int limit = 100) {
  // The loop stops at the completion message. Each "Ok" must raise TaskNumber by exactly one, so
  // it always equals the number of kinds gathered.
  std::vector<int32_t> kinds;
  for (int i = 0; i < limit; ++i) {
    Status s = c.SelectNextTask();
    if (s == AllTasksCompleteMessage) break;
    EXPECT_EQ(s, "Ok");
    kinds.push_back(c.CurrentTaskType);
    EXPECT_EQ(c.TaskNumber, static_cast<int32_t>(kinds.size()));
  }
  return kinds;
}

void SetNums(TTaskCatalogue& c, std::initializer_list<std::pair<int32_t, int32_t>> nums) {
  // Every count is zeroed first, so only the listed kinds are planned.
  for (TTask& task : c.Tasks) task.Num = 0;
  for (auto [id, n] : nums) c.Tasks[id].Num = n;
}

} // namespace

// When no kind is planned, the first call already reports completion and moves the type one past
// the last row. A second call must change nothing.
TEST(TaskSelection, AllZeroIsCompleteAtOnce) {
  TTaskCatalogue c;
  SetNums(c, {});
  EXPECT_EQ(c.SelectNextTask(), "Все задания выполнены!");
  EXPECT_EQ(c.CurrentTaskType, LastTaskID + 1);
  EXPECT_EQ(c.TaskNumber, 0);
  const int32_t inBlock = c.TaskInBlockNumber;
  EXPECT_EQ(c.SelectNextTask(), AllTasksCompleteMessage); // final: nothing changes any more
  EXPECT_EQ(c.CurrentTaskType, LastTaskID + 1);
  EXPECT_EQ(c.TaskInBlockNumber, inBlock);
  EXPECT_EQ(c.TaskNumber, 0);
}

// Kinds are visited in ascending number. TaskInBlockNumber counts within the current kind and
// restarts at 1, while TaskNumber counts across kinds: letter 1 then Add twice gives (1, 1, 1),
// (5, 1, 2), (5, 2, 3).
TEST(TaskSelection, BlocksInAscendingOrder) {
  TTaskCatalogue c;
  SetNums(c, {{LetterInAnyCoordsID, 1}, {AddID, 2}});
  ASSERT_EQ(c.SelectNextTask(), "Ok");
  EXPECT_EQ(c.CurrentTaskType, 1);
  EXPECT_EQ(c.TaskInBlockNumber, 1);
  EXPECT_EQ(c.TaskNumber, 1);
  ASSERT_EQ(c.SelectNextTask(), "Ok");
  EXPECT_EQ(c.CurrentTaskType, AddID);
  EXPECT_EQ(c.TaskInBlockNumber, 1);
  EXPECT_EQ(c.TaskNumber, 2);
  ASSERT_EQ(c.SelectNextTask(), "Ok");
  EXPECT_EQ(c.CurrentTaskType, AddID);
  EXPECT_EQ(c.TaskInBlockNumber, 2);
  EXPECT_EQ(c.TaskNumber, 3);
  EXPECT_EQ(c.SelectNextTask(), AllTasksCompleteMessage);
  EXPECT_EQ(c.CurrentTaskType, LastTaskID + 1);
  EXPECT_EQ(c.TaskNumber, 3);
}

struct SequenceCase {
  std::vector<std::pair<int32_t, int32_t>> nums;
  std::vector<int32_t> kinds;
};
void PrintTo(const SequenceCase& c, std::ostream* os) {
  for (auto [id, n] : c.nums) *os << id << "x" << n << " ";
}

class TaskSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(TaskSequence, Table) {
  TTaskCatalogue c;
  for (TTask& task : c.Tasks) task.Num = 0;
  for (auto [id, n] : GetParam().nums) c.Tasks[id].Num = n;
  EXPECT_EQ(Sequence(c), GetParam().kinds);
  EXPECT_EQ(c.CurrentTaskType, LastTaskID + 1);
}

// Order follows kind numbers, not the listing order: Sub, Add and Or come out as 5, 6, 21. A
// negative count plans nothing, like zero.
INSTANTIATE_TEST_SUITE_P(
    Table, TaskSequence,
    ::testing::Values(SequenceCase{{{LetterInAnyCoordsID, 1}}, {1}},
                      SequenceCase{{{LetterInAnyCoordsID, 2}}, {1, 1}},
                      SequenceCase{{{EffectID, 1}}, {22}},
                      SequenceCase{{{LetterInAnyCoordsID, 1}, {EffectID, 2}}, {1, 22, 22}},
                      SequenceCase{{{SubID, 1}, {AddID, 1}, {OrID, 3}}, {5, 6, 21, 21, 21}},
                      SequenceCase{{{LetterInAnyCoordsID, 0}, {Game1ID, 1}, {NotID, -1}}, {16}}));

// The default table plans one letter task, as the initial-table test shows.
TEST(TaskSelection, DefaultTableGivesOneLetterTask) {
  TTaskCatalogue c;
  EXPECT_EQ(Sequence(c), std::vector<int32_t>{LetterInAnyCoordsID});
}

// ---------------------------------------------------------------------------------------------
// Coordinate ranges

TEST(TaskCatalogue, DeriveFromMonitorWidth) {
  // The cases agree with a letter maximum of width / 8 rounded up, minus 1, never below 0, and a
  // word maximum 2 below it. Width 81 gives 11 - 1 = 10 and 8; width 0 gives 0 and -2.
  struct {
    int32_t width, letterXMax, wordXMax;
  } cases[] = {{80, 9, 7}, {81, 10, 8}, {88, 10, 8}, {89, 11, 9},
               {8, 0, -2}, {1, 0, -2},  {0, 0, -2},  {320, 39, 37}};
  for (const auto& w : cases) {
    TTaskCatalogue c;
    c.DeriveFromMonitorWidth(w.width);
    EXPECT_EQ(c.LetterTaskXMax, w.letterXMax) << w.width;
    EXPECT_EQ(c.WordTaskXMax, w.wordXMax) << w.width;
    EXPECT_EQ(c.LetterTaskXMin, 0);
    EXPECT_EQ(c.LetterTaskYMax, 1); // the Y maxima do not follow the monitor
    EXPECT_EQ(c.WordTaskYMax, 1);
  }
}
