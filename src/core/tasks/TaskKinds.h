#pragma once
// The task kinds, once: a row per kind. The plan and its settings, generation, judgement, the
// task window and the --task forms all read this table; nothing else lists the kinds. A new
// kind is a row here (its number is its position) and the functions the row names.
#include <array>
#include <limits>

#include "tasks/Assignments.h"
#include "tasks/TaskKind.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

// Settings read after a kind's own value, in the order the "Tasks" section has always been read.
Status ReadLetterCells(ITaskSettings& settings, TTaskCatalogue& catalogue);
Status ReadWordInAnyCoordsDictionary(ITaskSettings& settings, TTaskCatalogue& catalogue);
Status ReadWordCellsAndDictionary(ITaskSettings& settings, TTaskCatalogue& catalogue);
Status ReadGame1Program(ITaskSettings& settings, TTaskCatalogue& catalogue);

namespace kinds {

using A = TAssignments;

inline constexpr TTaskPresentation kLetter{&A::LetterLines, toLetter, true, false, false};
inline constexpr TTaskPresentation kLetterAt{&A::LetterAtLines, toLetter, true, false, false};
inline constexpr TTaskPresentation kWord{&A::WordLines, toLetter, true, false, false};
inline constexpr TTaskPresentation kWordAt{&A::WordAtLines, toLetter, true, false, false};
inline constexpr TTaskPresentation kExpression{&A::ExpressionLines, toDescription, false, false,
                                               false};
inline constexpr TTaskPresentation kGame1{&A::Game1Lines, toDescription, false, false, false};
inline constexpr TTaskPresentation kGame2{&A::Game2Lines, toLetter, true, false, true};
inline constexpr TTaskPresentation kGame3{&A::Game3Lines, toLetter, true, false, true};
inline constexpr TTaskPresentation kEffect{&A::EffectLines, toEffect, true, true, false};

constexpr uint32_t Op(int32_t op) { return 1u << op; }
inline constexpr uint32_t kAnyOps = ~0u;
inline constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();
inline constexpr TExpressionShape kNoExpression{1, 0, 0};

} // namespace kinds

// clang-format off
inline constexpr std::array<TTaskKind, LastTaskID> kTaskKinds = {{
    // Id, IniName, SettingsKey, Num, settings after, generator, judgement, full speed only,
    // video history, presentation, --task head, parts, parse, print, expressions
    {LetterInAnyCoordsID, "LetterInAnyCoords", "LetterInAnyCoords", 1, nullptr,
     &kinds::A::NextLetterInAnyCoordsTask, &kinds::A::LetterInAnyCoordsTaskComplete, false, false,
     kinds::kLetter, "letter", 0, ParseLetterSpec, PrintLetterSpec, kinds::kNoExpression},
    {LetterAtSpecifiedCoordsID, "LetterAtSpecifiedCoords", "LetterAtSpecifiedCoords", 0,
     ReadLetterCells, &kinds::A::NextLetterAtSpecifiedCoordsTask,
     &kinds::A::LetterAtSpecifiedCoordsTaskComplete, false, false, kinds::kLetterAt, "letter-at", 3,
     ParseLetterAtSpec, PrintLetterAtSpec, kinds::kNoExpression},
    {WordInAnyCoordsID, "WordsInAnyCoords", "WordInAnyCoords", 0, ReadWordInAnyCoordsDictionary,
     &kinds::A::NextWordInAnyCoordsTask, &kinds::A::WordInAnyCoordsTaskComplete, false, false,
     kinds::kWord, "word", 0, ParseWordSpec, PrintWordSpec, kinds::kNoExpression},
    {WordAtSpecifiedCoordsID, "WordAtSpecifiedCoordsCoords", "WordAtSpecifiedCoords", 0,
     ReadWordCellsAndDictionary, &kinds::A::NextWordAtSpecifiedCoordsTask,
     &kinds::A::WordAtSpecifiedCoordsTaskComplete, false, false, kinds::kWordAt, "word-at", 3,
     ParseWordAtSpec, PrintWordAtSpec, kinds::kNoExpression},
    {AddID, "Add", "Add", 0, nullptr, &kinds::A::NextAddTask, &kinds::A::ArithmComplete, false,
     false, kinds::kExpression, "expr", 0, ParseExpressionSpec, PrintExpressionSpec,
     {0, 1, kinds::Op(OpAdd)}},
    {SubID, "Sub", "Sub", 0, nullptr, &kinds::A::NextSubTask, &kinds::A::ArithmComplete, false,
     false, kinds::kExpression, "expr", 0, ParseExpressionSpec, PrintExpressionSpec,
     {1, 1, kinds::Op(OpSub)}},
    {MulID, "Mul", "Mul", 0, nullptr, &kinds::A::NextMulTask, &kinds::A::ArithmComplete, false,
     false, kinds::kExpression, "expr", 0, ParseExpressionSpec, PrintExpressionSpec,
     {1, 1, kinds::Op(OpMul)}},
    {DivID, "Div", "Div", 0, nullptr, &kinds::A::NextDivTask, &kinds::A::ArithmComplete, false,
     false, kinds::kExpression, "expr", 0, ParseExpressionSpec, PrintExpressionSpec,
     {1, 1, kinds::Op(OpDiv)}},
    {Operations2NoSubDivID, "Operations2NoSubDiv", "Operations2NoSubDiv", 0, nullptr,
     &kinds::A::NextOperations2NoSubDivTask, &kinds::A::ArithmComplete, false, false,
     kinds::kExpression, "expr", 0, ParseExpressionSpec, PrintExpressionSpec,
     {2, 2, kinds::Op(OpAdd) | kinds::Op(OpMul)}},
    {Operations2SubDivID, "Operations2SubDiv", "Operations2SubDiv", 0, nullptr,
     &kinds::A::NextOperations2SubDivTask, &kinds::A::ArithmComplete, false, false,
     kinds::kExpression, "expr", 0, ParseExpressionSpec, PrintExpressionSpec,
     {2, 2, kinds::Op(OpSub) | kinds::Op(OpDiv)}},
    {Operations2ID, "Operations2", "Operations2", 0, nullptr, &kinds::A::NextOperations2Task,
     &kinds::A::ArithmComplete, false, false, kinds::kExpression, "expr", 0, ParseExpressionSpec,
     PrintExpressionSpec, {2, 2, kinds::kAnyOps}},
    {Operations3ID, "Operations3", "Operations3", 0, nullptr, &kinds::A::NextOperations3Task,
     &kinds::A::ArithmComplete, false, false, kinds::kExpression, "expr", 0, ParseExpressionSpec,
     PrintExpressionSpec, {3, 3, kinds::kAnyOps}},
    {Operations4ID, "Operations4", "Operations4", 0, nullptr, &kinds::A::NextOperations4Task,
     &kinds::A::ArithmComplete, false, false, kinds::kExpression, "expr", 0, ParseExpressionSpec,
     PrintExpressionSpec, {4, 4, kinds::kAnyOps}},
    {Operations5ID, "Operations5", "Operations5", 0, nullptr, &kinds::A::NextOperations5Task,
     &kinds::A::ArithmComplete, false, false, kinds::kExpression, "expr", 0, ParseExpressionSpec,
     PrintExpressionSpec, {5, 5, kinds::kAnyOps}},
    {Operations6ID, "Operations6", "Operations6", 0, nullptr, &kinds::A::NextOperations6Task,
     &kinds::A::ArithmComplete, false, false, kinds::kExpression, "expr", 0, ParseExpressionSpec,
     PrintExpressionSpec, {6, kinds::kNoLimit, kinds::kAnyOps}},
    {Game1ID, "Game1", "Game1", 0, ReadGame1Program, &kinds::A::NextGame1Task,
     &kinds::A::Game1Complete, true, false, kinds::kGame1, "game1", -1, ParseGame1Spec,
     PrintGame1Spec, kinds::kNoExpression},
    {Game2ID, "Game2", "Game2", 0, nullptr, &kinds::A::NextGame2Task, &kinds::A::Game2Complete,
     true, false, kinds::kGame2, "game2", 0, ParseGame2Spec, PrintGame2Spec, kinds::kNoExpression},
    {Game3ID, "Game3", "Game3", 0, nullptr, &kinds::A::NextGame3Task, &kinds::A::Game3Complete,
     true, false, kinds::kGame3, "game3", 2, ParseGame3Spec, PrintGame3Spec, kinds::kNoExpression},
    {NotID, "Not", "Not", 0, nullptr, &kinds::A::NextNotTask, &kinds::A::ArithmComplete, false,
     false, kinds::kExpression, "expr", 0, ParseExpressionSpec, PrintExpressionSpec,
     {1, 1, kinds::Op(OpNot)}},
    {AndID, "And", "And", 0, nullptr, &kinds::A::NextAndTask, &kinds::A::ArithmComplete, false,
     false, kinds::kExpression, "expr", 0, ParseExpressionSpec, PrintExpressionSpec,
     {1, 1, kinds::Op(OpAnd)}},
    {OrID, "Or", "Or", 0, nullptr, &kinds::A::NextOrTask, &kinds::A::ArithmComplete, false, false,
     kinds::kExpression, "expr", 0, ParseExpressionSpec, PrintExpressionSpec,
     {1, 1, kinds::Op(OpOr)}},
    {EffectID, "Effects", "Effect", 0, nullptr, &kinds::A::NextEffectTask,
     &kinds::A::EffectComplete, false, true, kinds::kEffect, "effect", 0, ParseEffectSpec,
     PrintEffectSpec, kinds::kNoExpression},
}};
// clang-format on

constexpr bool KindsNumberedByPosition() {
  for (size_t i = 0; i < kTaskKinds.size(); ++i)
    if (kTaskKinds[i].Id != static_cast<int32_t>(i + 1)) return false;
  return true;
}
static_assert(KindsNumberedByPosition(), "kind N is row N - 1");

// The row of a kind of the standard table, or null.
constexpr const TTaskKind* FindTaskKind(int32_t id) {
  return id >= 1 && id <= static_cast<int32_t>(kTaskKinds.size())
             ? &kTaskKinds[static_cast<size_t>(id - 1)]
             : nullptr;
}

} // namespace tarvel
