// A lesson's check on both sides: the files a pupil's computer reads for it (only those that
// travelled with it and the installation's own), and the limits a plan must keep to be
// solvable, refused already when the teacher publishes it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Lesson.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;

std::string Fresh(const std::string& name) {
  const fs::path dir = fs::path(TARVEL_TEST_TMP) / ("lesson-check-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(LessonCheck, PupilReadsOnlyCarriedFilesAndTheInstallations) {
  const std::string lesson = Fresh("carried"), installed = Fresh("installed");
  Write(lesson + "/мои.dat", "ЛЕС\n");
  auto atInstallation = [&installed](const std::string& name) { return installed + "/" + name; };
  struct Case {
    std::string name;
    std::string path; // empty: refused
  };
  const std::vector<Case> cases = {
      {"мои.dat", lesson + "/мои.dat"},
      {"/home/teacher/урок/мои.dat", lesson + "/мои.dat"}, // the teacher's folder, carried
      {"C:\\Уроки\\мои.dat", lesson + "/мои.dat"},
      {"words.dat", installed + "/words.dat"},
      {"/home/pupil/secret.txt", ""},
      {"/dev/ptmx", ""},
      {"../secret.txt", ""},
      {"..\\secret.txt", ""},
      {"sub/words.dat", ""},
      {"..", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string refusal;
    EXPECT_EQ(PupilLessonFile(c.name, lesson, atInstallation, refusal), c.path);
    EXPECT_EQ(refusal.empty(), !c.path.empty()) << refusal;
    if (!refusal.empty())
      EXPECT_NE(refusal.find("не приехал с уроком"), std::string::npos) << refusal;
  }
}

// What no pupil could solve is not published: cells off the monitor or reversed, a word wider
// than a row of the monitor. Limits follow the monitor the plan is read for.
TEST(LessonCheck, UnsolvablePlansRefusedAtPublish) {
  alarm(60);
  const std::string dir = Fresh("limits");
  Write(dir + "/long.dat", std::string(200000, 'A') + "\nКОТ\n");
  Write(dir + "/ten.dat", "АБВГДЕЖЗИК\n");
  Write(dir + "/words.dat", "КОТ\n");
  Write(dir + "/game.asm", "HLT\n");
  struct Case {
    std::string text;
    std::string reason; // empty: published
    TLessonMonitor monitor = {};
  };
  const std::vector<Case> cases = {
      {"LetterAtSpecifiedCoords=1\nLetterTaskYMin=-3\nLetterTaskYMax=-1\n",
       "клетки LetterTaskYMin=-3, LetterTaskYMax=-1 не на мониторе (y от 0 до 8"},
      {"LetterAtSpecifiedCoords=1\nLetterTaskXMin=0\nLetterTaskXMax=10\n",
       "LetterTaskXMin=0, LetterTaskXMax=10 не на мониторе (x от 0 до 9"},
      {"LetterAtSpecifiedCoords=1\nLetterTaskXMin=0\nLetterTaskXMax=10\n", "", {160, 72}},
      {"LetterAtSpecifiedCoords=1\nLetterTaskYMin=8\nLetterTaskYMax=8\n", ""},
      {"LetterAtSpecifiedCoords=1\nLetterTaskYMin=9\nLetterTaskYMax=9\n", "y от 0 до 8"},
      {"LetterAtSpecifiedCoords=0\nLetterTaskYMin=-3\nLetterTaskYMax=-1\n", ""}, // not asked
      {"WordAtSpecifiedCoords=1\nWordTaskYMin=2\nWordTaskYMax=1\n", "Min не больше Max"},
      {"WordInAnyCoords=1\nWordInAnyCoordsFile=long.dat\n",
       "длиннее строки монитора (не больше 10 букв)"},
      {"WordAtSpecifiedCoords=1\nWordAtSpecifiedCoordsFile=ten.dat\n", ""},
      {"WordAtSpecifiedCoords=1\nWordAtSpecifiedCoordsFile=ten.dat\n",
       "не больше 9 букв",
       {72, 72}},
      {"WordInAnyCoords=127.0.0.2:" + std::string(11, 'A') + "\n", "не больше 10 букв"},
      {"Game1=1\nGame1Program=game.asm\n", ""},
      {"Game1=1\n", "не задан файл программы игры"},
      {"Game1=1\nGame1Program=/dev/ptmx\n",
       "программу игры из файла /dev/ptmx - это устройство, а не обычный файл"},
      {"Game1=1\nGame1Program=нет.asm\n", "нет.asm - файл не найден"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = dir + "/урок.ini";
    Write(path, "[Tasks]\n" + c.text);
    TTaskCatalogue catalogue;
    const Status s = ReadClassLessonPlan(
        path, [&dir](const std::string& n) { return n.starts_with('/') ? n : dir + "/" + n; },
        catalogue, nullptr, c.monitor);
    if (c.reason.empty())
      EXPECT_EQ(s, "Ok");
    else
      EXPECT_NE(s.find(c.reason), std::string::npos) << s;
    if (c.monitor.Width == 80) { // as published: the same answer
      TLesson lesson;
      EXPECT_EQ(LoadLesson(path, lesson), s);
    }
  }
  alarm(0);
}

} // namespace
} // namespace tarvel
