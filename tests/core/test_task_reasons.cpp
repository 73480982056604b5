// Every refusal says why, in the pupil's words; an accepted run has no reason.
#include "test_assignments_fixture.h"

namespace tarvel::testing {
namespace {

// Each helper sets the task first and then builds or judges programs against the fixture's tasks
// object, so letter rasters and effect phases belong to the last SetTask.
class TaskReasons : public AssignmentsTest {
protected:
  // The reason given for Program against Spec (empty when met).
  std::string Reason(const std::string& spec, const std::string& program, bool fullSpeed = true) {
    // The program must run with "Ok", so every reason checked comes from the judge and not from
    // the assembler. Passed must hold exactly when the reason is empty.
    SetTask(spec);
    const TRun r = Run(program);
    EXPECT_EQ(r.Message, "Ok") << program;
    const TTaskResult result = tasks.Judge(fullSpeed);
    EXPECT_TRUE(result.Judged);
    EXPECT_EQ(result.Passed, result.Reason.empty()) << result.Reason;
    return result.Reason;
  }
  // Program lines drawing the first letter of the current task.
  std::string Letter(int x, int pixelY, size_t letter = 0) {
    // The x argument counts cells and pixelY counts pixel rows; the expected messages show that
    // pixel row 8 is cell row 1 and pixel row 9 lies off any cell row.
    return Draw(tasks.TaskCharRasters[letter], x, pixelY);
  }
  // The smiley and then the first Phases phases of the current effect, at cell (4, 2).
  std::string Effect(int32_t phases) {
    // Pixel row 16 is cell row 2. The raster is reset to the smiley at the end, so a later Effect
    // call starts from the same picture.
    tasks.SetSmileToRaster();
    std::string program = Letter(4, 16);
    for (int32_t f = 0; f < phases; ++f) {
      tasks.BuildEffectFase(f);
      program += Letter(4, 16);
    }
    tasks.SetSmileToRaster();
    return program;
  }
};

TEST_F(TaskReasons, LettersAndWords) {
  SetTask("letter-at:Ж,2,1");
  // The three programs are built while the letter task is set, because Letter draws from its
  // rasters; later tasks reuse them.
  const std::string atCell = Letter(2, 8), nextCell = Letter(3, 8), offRow = Letter(2, 9);
  SetTask("word-at:КОТ,2,1");
  std::string word;
  // Letter i of the word goes to cell x = 1 + i on cell row 1, one cell left of where word-at asks
  // for it.
  for (size_t i = 0; i < 3; ++i) word += Letter(1 + static_cast<int>(i), 8, i);

  EXPECT_EQ(Reason("letter:Ж", ""), "буква Ж на экране не найдена");
  EXPECT_EQ(Reason("letter:Ж", atCell + "MOV A, 0\nINT 16"),
            "буква нарисована командой INT 16 — её нужно нарисовать пикселями");
  EXPECT_EQ(Reason("letter-at:Ж,2,1", nextCell),
            "буква Ж нарисована в клетке x=3, y=1, а нужно x=2, y=1");
  EXPECT_EQ(Reason("letter-at:Ж,2,1", offRow),
            "буква Ж нарисована в столбце x=2 со строки точек 9, а нужно x=2, y=1");
  EXPECT_EQ(Reason("letter-at:Ж,2,1", atCell), "");
  EXPECT_EQ(Reason("word:КОТ", atCell), "слово КОТ на экране не найдено");
  EXPECT_EQ(Reason("word:КОТ", word + "MOV A, 0\nINT 16"),
            "слово нарисовано командой INT 16 — его нужно нарисовать пикселями");
  EXPECT_EQ(Reason("word-at:КОТ,2,1", word),
            "слово КОТ нарисовано в клетке x=1, y=1, а нужно x=2, y=1");
}

// Each case breaks only the check named in its reason and passes the earlier ones. The last case
// passes because 0 is the one number allowed besides those of the expression.
TEST_F(TaskReasons, ExpressionsInTheOrderTheyAreChecked) {
  const struct {
    const char* Spec;
    const char* Program;
    const char* Reason;
  } cases[] = {
      {"expr:12+7->B", "MOV B, 20", "в регистре B число 20, а должно быть 19"},
      {"expr:12+7->A", "MOV A, 12\nADD A, 7\nADD A, 0",
       "команда ADD выполнена 2 раза, а нужно 1 раз"},
      {"expr:12+7->A", "MOV A, 12\nADD A, 12\nSUB A, 5",
       "команда SUB выполнена 1 раз, а нужно 0 раз"},
      {"expr:¬200->C", "MOV C, 55", "команда NOT выполнена 0 раз, а нужно 1 раз"},
      {"expr:12+7->A", "MOV A, 7\nMOV A, 12\nADD A, 7",
       "число 7 встречается в программе 2 раза, а в выражении 1 раз"},
      {"expr:12+7->A", "MOV C, 3\nMOV A, 12\nADD A, 7",
       "число 3 есть в программе, а в выражении его нет (кроме чисел выражения можно только 0)"},
      {"expr:12+7->A;subs=2", "MOV A, 12\nCALL s\nHLT\ns: ADD A, 7\nRET",
       "подпрограмм 1, а нужно 2"},
      {"expr:12+7->A;subs=2", "CALL s\nCALL t\nMOV A, 12\nADD A, 7\nHLT\ns: RET\nt: RET",
       "в каждой подпрограмме перед RET должна выполниться хотя бы одна строка"},
      {"expr:12+7->A", "MOV A, 0\nMOV A, 12\nADD A, 7", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Reason(c.Spec, c.Program), c.Reason) << c.Program;
}

TEST_F(TaskReasons, GamesAndEffects) {
  // At reduced speed the game is refused before its result is looked at, even though the program
  // stores 12.
  EXPECT_EQ(Reason("game1", "MOV [904], 12", /*fullSpeed=*/false),
            "игра проверяется только при быстром выполнении");
  EXPECT_EQ(Reason("game1", "MOV [904], 3"), "поймано бабочек: 3, а нужно 10");
  EXPECT_EQ(Reason("game2:Ж", ""), "герой — буква Ж — на экране не найден");
  SetTask("game3:Ж,Ф");
  // The hero is drawn at the origin, so game3 finds it and then reports the missing butterfly.
  const std::string hero = Letter(0, 0);
  EXPECT_EQ(Reason("game3:Ж,Ф", hero), "бабочка — буква Ф — на экране не найдена");

  EXPECT_EQ(Reason("effect:3", ""), "эффект: смайлик на экране не найден");
  SetTask("effect:3");
  const std::string onePhase = Effect(1), allPhases = Effect(4);
  // One phase is too few for effect:3 and the first phase not shown is named, while four phases
  // pass.
  EXPECT_EQ(Reason("effect:3", onePhase), "эффект: не показана фаза 2");
  EXPECT_EQ(Reason("effect:3", allPhases), "");
}

// "раза" follows counts ending in 2 to 4 but not 12 (2, 4, 22). The others take "раз": 1 and 21,
// 0, 5, and 11, 12 and 112.
TEST(TaskReasonWords, CountsAgreeWithTheirNumber) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 раз"},   {1, "1 раз"},   {2, "2 раза"},  {4, "4 раза"},   {5, "5 раз"},
      {11, "11 раз"}, {12, "12 раз"}, {21, "21 раз"}, {22, "22 раза"}, {112, "112 раз"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(Times(n), text);
}

} // namespace
} // namespace tarvel::testing
