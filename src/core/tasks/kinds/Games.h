/*
 * Declares the three game task kinds and the hooks each one plugs into its TTaskKind table:
 * settings reading, lesson check, generation, judging, the lines shown, and the parsing and
 * printing of the spec text. Game1 alone reads one more setting after the others and checks a
 * lesson for it. Game2 and Game3 open with a letter on the letter grid and hide the memo. All
 * three are FullSpeedOnly, which TJudgedRun::Run uses to judge a run that stopped at the line
 * limit.
 */
#pragma once
// The games: copy the game program and catch ten butterflies, then change its hero, then the hero
// and the butterfly.
#include "tasks/Assignments.h"
#include "tasks/TaskSpec.h"

namespace tarvel {
namespace kinds {

Status ReadGame1Program(ITaskSettings& settings, TTaskCatalogue& catalogue, int32_t kind);
// Used as Game1's CheckLesson; CheckSolvable in the lesson reading calls it with the kind's Id and
// the monitor size whenever the plan gives this kind tasks or data, and a non-Ok status refuses
// the lesson.
Status CheckGame1Program(const TTaskCatalogue& plan, int32_t kind, const TMonitorSize& monitor);

Status GenerateGame1(TAssignments& a);
Status GenerateGame2(TAssignments& a);
Status GenerateGame3(TAssignments& a);
TTaskResult JudgeGame1(TAssignments& a);
TTaskResult JudgeGame2(TAssignments& a);
TTaskResult JudgeGame3(TAssignments& a);
void Game1Lines(const TAssignments& a, TTaskView& view);
void Game2Lines(const TAssignments& a, TTaskView& view);
void Game3Lines(const TAssignments& a, TTaskView& view);
// The ParseSpec hooks fill a TTaskSpec from the text after the kind's SpecHead, and the PrintSpec
// hooks write the current assignment back in the same SpecForm.
Status ParseGame1Spec(const TSpecText& text, TTaskSpec& spec);
Status ParseGame2Spec(const TSpecText& text, TTaskSpec& spec);
Status ParseGame3Spec(const TSpecText& text, TTaskSpec& spec);
std::string PrintGame1Spec(const TAssignments& a);
std::string PrintGame2Spec(const TAssignments& a);
std::string PrintGame3Spec(const TAssignments& a);

// The one extra key Game1 reads, with the label shown for it; the Sample text below shows it set
// to a program file name.
inline constexpr TKindSetting kGame1Program[] = {{"Game1Program", "Программа игры:"}};

// Game1 is the only kind here with ReadSettingsAfter and CheckLesson, so its program setting is
// read after the others and a lesson is checked for it.
inline constexpr TTaskKind Game1{
    .IniName = "Game1",
    .SettingsKey = "Game1",
    .Title = "Игра",
    .ReadSettingsAfter = ReadGame1Program,
    .Settings = kGame1Program,
    .CheckLesson = CheckGame1Program,
    .Sample = "Game1=1\n; The game program the pupil copies (built-in default: none).\n"
              "Game1Program=game1.asm",
    .Generate = GenerateGame1,
    .Judge = JudgeGame1,
    .FullSpeedOnly = true,
    .Presentation = {.Lines = Game1Lines, .Opening = toDescription},
    .SpecHead = "game1",
    .SpecForm = "game1",
    .SpecParts = -1,
    .ParseSpec = ParseGame1Spec,
    .PrintSpec = PrintGame1Spec};

// Game2 sets neither ReadSettingsAfter nor CheckLesson, so its Sample holds only the kind's own
// key; SpecForm "game2:Ж" carries one part after the colon.
inline constexpr TTaskKind Game2{.IniName = "Game2",
                                 .SettingsKey = "Game2",
                                 .Title = "Игра, свой герой",
                                 .Sample = "Game2=1",
                                 .Generate = GenerateGame2,
                                 .Judge = JudgeGame2,
                                 .FullSpeedOnly = true,
                                 .Presentation = {.Lines = Game2Lines,
                                                  .Opening = toLetter,
                                                  .LetterGrid = true,
                                                  .HideMemo = true},
                                 .SpecHead = "game2",
                                 .SpecForm = "game2:Ж",
                                 .ParseSpec = ParseGame2Spec,
                                 .PrintSpec = PrintGame2Spec};

// SpecForm "game3:Ж,Ф" carries two comma-separated parts, which matches SpecParts = 2.
inline constexpr TTaskKind Game3{.IniName = "Game3",
                                 .SettingsKey = "Game3",
                                 .Title = "Игра, герой и бабочка",
                                 .Sample = "Game3=1",
                                 .Generate = GenerateGame3,
                                 .Judge = JudgeGame3,
                                 .FullSpeedOnly = true,
                                 .Presentation = {.Lines = Game3Lines,
                                                  .Opening = toLetter,
                                                  .LetterGrid = true,
                                                  .HideMemo = true},
                                 .SpecHead = "game3",
                                 .SpecForm = "game3:Ж,Ф",
                                 .SpecParts = 2,
                                 .ParseSpec = ParseGame3Spec,
                                 .PrintSpec = PrintGame3Spec};

} // namespace kinds
} // namespace tarvel
