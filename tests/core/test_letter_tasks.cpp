// Letter and word tasks: the letters drawn, the coordinates, and the search of video memory.
#include <set>

#include "lib/Utf8.h"
#include "test_assignments_fixture.h"

namespace tarvel::testing {
namespace {

using AssignmentsLetters = AssignmentsTest;

// The spec names two letters, so two rasters are expected; each is eight bytes copied from Font8x8
// starting at that letter's offset in the font.
TEST_F(AssignmentsLetters, PatternsComeFromTheCapitalsOfTheFont) {
  SetTask("word:АЯ");
  ASSERT_EQ(tasks.TaskCharRasters.size(), 2u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(tasks.TaskCharRasters[0][i], machine.Font8x8[1536 + i]);
    EXPECT_EQ(tasks.TaskCharRasters[1][i], machine.Font8x8[1784 + i]);
  }
  // Ё is not in the alphabet, so adding it fails at once with a message naming that letter, and Ж
  // after it is never reached.
  EXPECT_EQ(tasks.AddLettersToTaskCharRasters("ЁЖ"), "Буква Ё не найдена в алфавите.");
}

TEST_F(AssignmentsLetters, LettersNeverRepeatThePreviousTask) {
  // The coordinate range is narrowed to X 2..6 and Y 1..3 so that the bounds checked below are
  // tight.
  catalogue.LetterTaskXMin = 2;
  catalogue.LetterTaskXMax = 6;
  catalogue.LetterTaskYMin = 1;
  catalogue.LetterTaskYMax = 3;
  // Starting from "КОТ" means the first draw must avoid all three of its letters; after that, each
  // draw only has to avoid the one letter drawn before it.
  ASSERT_EQ(tasks.SetState(TDrawnTask{"КОТ"}), "Ok");
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    const std::string previous = tasks.Drawn().Letters;
    // Odd seeds draw a letter anywhere and even seeds a letter at coordinates, so the two kinds
    // alternate and each one starts from the other's previous letter.
    const int32_t kind = seed % 2 ? LetterInAnyCoordsID : LetterAtSpecifiedCoordsID;
    ASSERT_EQ(Generate(kind, seed), "Ok");
    ASSERT_EQ(utf8::Length(tasks.Drawn().Letters), 1u);
    // find works on UTF-8 bytes, so a drawn letter that is not found in the previous string is not
    // one of the previous letters.
    EXPECT_EQ(previous.find(tasks.Drawn().Letters), std::string::npos)
        << previous << " " << tasks.Drawn().Letters;
    EXPECT_EQ(tasks.TaskCharRasters.size(), 1u);
    if (kind == LetterAtSpecifiedCoordsID) {
      EXPECT_TRUE(tasks.Drawn().X >= 2 && tasks.Drawn().X <= 6) << tasks.Drawn().X;
      EXPECT_TRUE(tasks.Drawn().Y >= 1 && tasks.Drawn().Y <= 3) << tasks.Drawn().Y;
    }
  }
}

TEST_F(AssignmentsLetters, WordsDifferFromThePreviousAndFitTheScreen) {
  // With three words and only the previous one excluded, at least two candidates remain for every
  // draw.
  catalogue.Tasks[WordAtSpecifiedCoordsID].Strings = {"ПАРТА", "КНИГА", "ОКНО"};
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    const std::string previous = tasks.Drawn().Letters;
    ASSERT_EQ(Generate(WordAtSpecifiedCoordsID, seed), "Ok");
    EXPECT_NE(tasks.Drawn().Letters, previous);
    const auto letters = static_cast<int32_t>(utf8::Length(tasks.Drawn().Letters));
    // A word of n letters must start at X no greater than 10 - n so that it fits the row; for ОКНО
    // (4 letters) that means X is at most 6.
    EXPECT_LE(tasks.Drawn().X, 10 - letters) << tasks.Drawn().Letters;
    EXPECT_EQ(tasks.TaskCharRasters.size(), static_cast<size_t>(letters));
  }
  // The second line of the view repeats the coordinates of the last draw.
  TTaskView v = tasks.View();
  EXPECT_EQ(v.Lines[1], "в координатах: x=" + std::to_string(tasks.Drawn().X) +
                            ", y=" + std::to_string(tasks.Drawn().Y));
}

// Each case must return a message instead of drawing forever, and none of them may run the
// presenter.
TEST_F(AssignmentsLetters, RefusalsInsteadOfEndlessDraws) {
  // Every letter excluded: no admissible letter exists.
  ASSERT_EQ(tasks.SetState(TDrawnTask{Alphabet}), "Ok");
  EXPECT_EQ(Generate(LetterInAnyCoordsID, 1),
            "Не удается выбрать букву: все буквы алфавита были в предыдущем задании");
  // Every dictionary entry equals the current word.
  catalogue.Tasks[WordInAnyCoordsID].Strings = {"КОТ", "КОТ", ""};
  ASSERT_EQ(tasks.SetState(TDrawnTask{"КОТ"}), "Ok");
  EXPECT_EQ(Generate(WordInAnyCoordsID, 1), "Не удается сформировать задание \"Слово в "
                                            "произвольных координатах\" - в словаре нет слова, "
                                            "отличного от предыдущего");
  catalogue.Tasks[WordAtSpecifiedCoordsID].Strings.clear();
  EXPECT_EQ(Generate(WordAtSpecifiedCoordsID, 1),
            "Не удается сформировать задание \"Слово в указанных координатах\" - словарь пуст");
  catalogue.Tasks[WordInAnyCoordsID].Strings = {"ЁЖ"};
  // A failing word returns the letter's message followed by "Слово" and the whole word.
  EXPECT_EQ(Generate(WordInAnyCoordsID, 1), "Буква Ё не найдена в алфавите. Слово ЁЖ");
  catalogue.Tasks[LetterAtSpecifiedCoordsID].Data = "А";
  // Data given to a letter task at coordinates is refused with "Не реализовано".
  EXPECT_EQ(Generate(LetterAtSpecifiedCoordsID, 1), "Не реализовано");
  EXPECT_EQ(presenter.Executed, 0);
}

TEST_F(AssignmentsLetters, DataBoundToTheComputerGivesTheLetters) {
  // Data fixes the letters instead of drawing them. Both letters become rasters, but the view and
  // the judge use only the first one.
  catalogue.Tasks[LetterInAnyCoordsID].Data = "АБ";
  ASSERT_EQ(Generate(LetterInAnyCoordsID, 1), "Ok");
  EXPECT_EQ(tasks.Drawn().Letters, "АБ");
  EXPECT_EQ(tasks.TaskCharRasters.size(), 2u);
  EXPECT_EQ(tasks.View().Lines[0], "Напишите программу, изображающую букву А");
  // Drawing А alone, at x=4 on pixel row 16, is enough for the program to pass.
  EXPECT_TRUE(Passes(Draw(tasks.TaskCharRasters[0], 4, 16))); // only А is looked for
}

TEST_F(AssignmentsLetters, LetterJudgements) {
  struct Case {
    const char* Spec;
    int X, PixelY, Shift;
    bool Int16; // also prints a character with the video interrupt
    bool Passes;
  };
  // Each case draws the raster at cell X and pixel row PixelY, shifted right by Shift bits.
  // At-coordinates tasks need the pixel row to equal 8 × the character row, so character row 1
  // means pixel row 8.
  const Case cases[] = {
      {"letter:Ж", 3, 3, 0, false, true},  // anywhere, any pixel row
      {"letter:Ж", 3, 3, 4, false, false}, // not byte-aligned
      {"letter:Ж", 3, 8, 0, true, false},  // the video interrupt was used
      {"letter-at:Ж,3,1", 3, 8, 0, false, true},
      {"letter-at:Ж,3,1", 3, 9, 0, false, false}, // one pixel row off
      {"letter-at:Ж,3,1", 3, 3, 0, false, false}, // pixel row 3 is no character row
      {"letter-at:Ж,3,1", 4, 8, 0, false, false},
  };
  for (const auto& c : cases) {
    SetTask(c.Spec);
    std::string program = Draw(tasks.TaskCharRasters[0], c.X, c.PixelY, c.Shift);
    // This extra code calls INT 16 twice, and any use of the video interrupt fails the task.
    if (c.Int16) program += "MOV A, 2\nMOV D, 0505H\nINT 16\nMOV A, 10\nMOV B, 41H\nINT 16\n";
    EXPECT_EQ(Passes(program), c.Passes) << c.Spec << " x=" << c.X << " y=" << c.PixelY;
  }
}

TEST_F(AssignmentsLetters, OnlyTheFirstCopyCountsAtGivenCoordinates) {
  SetTask("letter-at:Ж,3,1");
  const auto& zh = tasks.TaskCharRasters[0];
  // The Ж at pixel row 0 comes before the one at (3, 8) in video memory, so it is the copy that is
  // judged, and it is in the wrong place.
  EXPECT_FALSE(Passes(Draw(zh, 7, 0) + Draw(zh, 3, 8)));
  // Here the correctly placed copy comes first, so the later copy at pixel row 16 is ignored.
  EXPECT_TRUE(Passes(Draw(zh, 3, 8) + Draw(zh, 7, 16)));
}

TEST_F(AssignmentsLetters, WordJudgements) {
  SetTask("word-at:КОТ,2,1");
  const auto r = tasks.TaskCharRasters;
  // КОТ at x=2 on character row 1 takes cells 2, 3 and 4 on pixel row 8, with no gap between them.
  const std::string word = Draw(r[0], 2, 8) + Draw(r[1], 3, 8) + Draw(r[2], 4, 8);
  EXPECT_TRUE(Passes(word));
  EXPECT_FALSE(Passes(Draw(r[0], 2, 8) + Draw(r[1], 3, 8) + Draw(r[2], 5, 8))); // a gap
  // MOV A, 0 followed by INT 16 wipes the drawn word, so nothing is left to find.
  EXPECT_FALSE(Passes(word + "MOV A, 0\nINT 16\n"));                            // screen cleared
  SetTask("word:КОТ");
  // A word task without coordinates accepts the word at any cell and pixel row; here it is at
  // cells 5..7 on pixel row 20.
  EXPECT_TRUE(Passes(Draw(r[0], 5, 20) + Draw(r[1], 6, 20) + Draw(r[2], 7, 20)));
  EXPECT_EQ(tasks.View().Width, 400 + 2 * 361);
}

TEST_F(AssignmentsLetters, TheInstalledDictionaryHoldsDrawableNouns) {
  // The shipped dictionary is read from the source tree. It must hold at least 200 distinct words
  // of 2 to 7 letters, and every letter must be in Alphabet.
  ASSERT_EQ(catalogue.ReadWordsFile(WordInAnyCoordsID, TARVEL_SOURCE_DIR "/data/words.dat"), "Ok");
  const auto& words = catalogue.Tasks[WordInAnyCoordsID].Strings;
  EXPECT_GE(words.size(), 200u);
  std::set<std::string> unique(words.begin(), words.end());
  EXPECT_EQ(unique.size(), words.size());
  for (const auto& w : words) {
    const size_t n = utf8::Length(w);
    EXPECT_TRUE(n >= 2 && n <= 7) << w;
    // CharPos returns 0 for a letter that is not in the alphabet, so positions count from 1.
    for (char32_t cp : utf8::Decode(w)) EXPECT_NE(utf8::CharPos(Alphabet, cp), 0u) << w;
  }
}

} // namespace
} // namespace tarvel::testing
