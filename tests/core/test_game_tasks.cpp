// Game tasks and the effect: the game program handed out, the hero and butterfly letters, and
// the effect judged on the recorded frames of video memory.
#include <fstream>

#include "lib/Utf8.h"
#include "test_assignments_fixture.h"

namespace tarvel::testing {
namespace {

using AssignmentsGames = AssignmentsTest;

// Prints Letter (font code) at character cell (X, Y) the way the game program draws.
std::string PrintLetter(int code, int x, int y) {
  return "MOV A, 2\nMOV D, " + std::to_string(y * 256 + x) + "\nINT 16\nMOV A, 10\nMOV B, " +
         std::to_string(code) + "\nINT 16\n";
}

int FontCode(const std::string& letter) {
  return 191 + static_cast<int>(utf8::CharPos(Alphabet, utf8::Decode(letter)[0]));
}

TEST_F(AssignmentsGames, Game1HandsOutTheProgramAndCountsCatchesAtFullSpeed) {
  catalogue.Game1ProgramFileName = TARVEL_SOURCE_DIR "/data/game1.asm";
  ASSERT_EQ(Generate(Game1ID, 1), "Ok");
  std::ifstream in(catalogue.Game1ProgramFileName);
  std::string first;
  std::getline(in, first);
  ASSERT_FALSE(presenter.GameProgram.empty());
  EXPECT_EQ(presenter.GameProgram[0], first);
  EXPECT_EQ(tasks.View().Lines[3], "Запустите игру и поймайте 10 бабочек.");

  EXPECT_TRUE(Passes("MOV [904], 10"));
  EXPECT_FALSE(Passes("MOV [904], 12", /*fullSpeed=*/false));
  EXPECT_FALSE(Passes("MOV [904], 9"));

  catalogue.Game1ProgramFileName = TARVEL_TEST_TMP "/no-such-game.asm";
  EXPECT_EQ(Generate(Game1ID, 1).rfind("Не удается прочитать программу игры из файла ", 0), 0u);
}

TEST_F(AssignmentsGames, HeroAndButterflyLetters) {
  ASSERT_EQ(tasks.SetState(TDrawnTask{"ЖУК"}), "Ok");
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    const std::string previous = tasks.Drawn().Letters;
    ASSERT_EQ(Generate(Game2ID, seed), "Ok");
    EXPECT_EQ(previous.find(tasks.Drawn().Letters), std::string::npos);
    const std::string hero = tasks.Drawn().Letters;
    ASSERT_EQ(Generate(Game3ID, seed), "Ok");
    EXPECT_EQ(utf8::Substr(tasks.Drawn().Letters, 0, 1), hero); // the hero is kept
    EXPECT_EQ(utf8::Length(tasks.Drawn().Letters), 2u);
    EXPECT_NE(utf8::Substr(tasks.Drawn().Letters, 1, 1), hero);
    EXPECT_EQ(tasks.TaskCharRasters.size(), 2u);
  }
  EXPECT_TRUE(tasks.View().HideMemo);
}

TEST_F(AssignmentsGames, Game3WithoutAnEarlierHeroDrawsOne) {
  ASSERT_EQ(Generate(Game3ID, 7), "Ok");
  EXPECT_EQ(utf8::Length(tasks.Drawn().Letters), 2u);
  EXPECT_NE(utf8::Substr(tasks.Drawn().Letters, 0, 1), utf8::Substr(tasks.Drawn().Letters, 1, 1));
  EXPECT_EQ(tasks.TaskCharRasters.size(), 2u);
  EXPECT_NE(tasks.TaskCharRasters[0], TTaskCharRaster{});
}

TEST_F(AssignmentsGames, GameJudgementsLookForTheLettersOnTheScreen) {
  SetTask("game2:Ж");
  EXPECT_TRUE(Passes(PrintLetter(FontCode("Ж"), 3, 2)));
  EXPECT_FALSE(Passes(PrintLetter(FontCode("Ж"), 3, 2), false));
  EXPECT_FALSE(Passes(PrintLetter(FontCode("Я"), 3, 2)));
  SetTask("game3:Ж,Ф");
  EXPECT_TRUE(Passes(PrintLetter(FontCode("Ж"), 3, 2) + PrintLetter(FontCode("Ф"), 7, 5)));
  EXPECT_FALSE(Passes(PrintLetter(FontCode("Ж"), 3, 2) + PrintLetter(FontCode("Б"), 7, 5)));
}

TEST_F(AssignmentsGames, EffectJudgedOnTheRecordedFrames) {
  for (int effect = 0; effect <= LastEffectNum; ++effect) {
    const std::string spec = "effect:" + std::to_string(effect);
    SetTask(spec);
    ASSERT_TRUE(machine.SaveVideoHistory);
    const int phases = tasks.EffectFasesCount();
    EXPECT_TRUE(Passes(EffectProgram(phases))) << spec;
    // A phase left out, after the smiley.
    std::string skipped = EffectProgram(0);
    tasks.SetSmileToRaster();
    for (int f = 0; f < phases; ++f) {
      tasks.BuildEffectFase(f);
      if (f != phases / 2 - 1) skipped += Draw(tasks.TaskCharRasters[0], 4, 16);
    }
    EXPECT_FALSE(Passes(skipped)) << spec;
    EXPECT_TRUE(Passes(EffectProgram(phases, 4, 13))) << spec; // any pixel row will do
  }
}

TEST_F(AssignmentsGames, EffectEdgeCases) {
  // Inversion: a run whose last write completes the inverted smiley fails; restoring passes.
  SetTask("effect:0");
  EXPECT_FALSE(Passes(EffectProgram(1)));
  EXPECT_TRUE(Passes(EffectProgram(2)));
  // Set43211234: phases 18, 3C and 7E are judged, the filled FF is not.
  SetTask("effect:8");
  EXPECT_FALSE(Passes(EffectProgram(3)));
  EXPECT_TRUE(Passes(EffectProgram(3) + "MOV [0], 1\n"));
  // A smiley four pixels off the byte grid is never found.
  SetTask("effect:1");
  tasks.SetSmileToRaster();
  std::string shifted = Draw(tasks.TaskCharRasters[0], 4, 16, 4);
  for (int f = 0; f < 8; ++f) {
    tasks.BuildEffectFase(f);
    shifted += Draw(tasks.TaskCharRasters[0], 4, 16, 4);
  }
  EXPECT_FALSE(Passes(shifted));
}

// The refusal names the first phase the screen did not show, the last frame included (which
// the verdict does not judge).
TEST_F(AssignmentsGames, EffectRefusalNamesThePhaseNotSeen) {
  struct Case {
    const char* spec;
    std::vector<int> shown; // drawn whole one after another: -1 the smiley, else that phase
    const char* after;      // lines after the drawing
    const char* reason;
  };
  const Case cases[] = {
      {"effect:1", {}, "MOV [0], 1\n", "эффект: смайлик на экране не найден"},
      {"effect:1", {-1}, "", "эффект: не показана фаза 1"}, // the smiley in the last frame only
      {"effect:1", {-1}, "MOV [0], 1\n", "эффект: не показана фаза 1"},
      {"effect:1", {-1, 0, 1, 3, 4, 5, 6, 7}, "", "эффект: не показана фаза 3"},
      {"effect:0", {-1, 0}, "", "эффект: не показана фаза 2"},
      {"effect:8", {-1, 0, 1, 2}, "", "эффект: не показана фаза 4"},
      {"effect:3", {-1, 0, 1}, "", "эффект: не показана фаза 3"},
      {"effect:3", {-1, 0, 2, 1}, "MOV [0], 1\n", "эффект: фаза 3 показана раньше фазы 2"},
      {"effect:1", {-1, 0, 2, 1, 3}, "MOV [0], 1\n", "эффект: фаза 3 показана раньше фазы 2"},
  };
  for (const Case& c : cases) {
    SetTask(c.spec);
    std::string program;
    for (int f : c.shown) {
      tasks.SetSmileToRaster();
      for (int k = 0; k <= f; ++k) tasks.BuildEffectFase(k);
      program += Draw(tasks.TaskCharRasters[0], 4, 16);
    }
    ASSERT_FALSE(Passes(program + c.after)) << c.spec << " " << c.reason;
    EXPECT_EQ(tasks.Judge(true).Reason, c.reason) << c.spec;
  }
}

TEST_F(AssignmentsGames, EffectGenerationAndView) {
  catalogue.TestMode = true;
  ASSERT_EQ(Generate(EffectID, 3), "Ok");
  EXPECT_EQ(tasks.Effect().Effect, EffectSet12344321); // the first effect of a block in test mode
  EXPECT_TRUE(machine.SaveVideoHistory);
  const TTaskView v = tasks.View();
  EXPECT_TRUE(v.EffectButton);
  EXPECT_EQ(v.Lines[4], " ");
  EXPECT_EQ(v.Opening, toEffect);
  EXPECT_EQ(TAssignments::BinByte(0x7E), "01111110");
  catalogue.TestMode = false;
  catalogue.Tasks[EffectID].Data = "1";
  EXPECT_EQ(Generate(EffectID, 3), "Не реализовано");
}

} // namespace
} // namespace tarvel::testing
