#pragma once
// The task kinds, once: a row per kind. The plan and its settings, generation, judgement, the
// task window, the --task forms, the lesson editor and the sample settings all read this table;
// nothing else lists the kinds. A kind is a module in kinds/ (its row and the functions the row
// names); the table takes its row, and its number is its position.
#include <array>
#include <string>
#include <string_view>

#include "tasks/TaskKind.h"
#include "tasks/kinds/Drawn.h"
#include "tasks/kinds/Effect.h"
#include "tasks/kinds/Expressions.h"
#include "tasks/kinds/Games.h"

namespace tarvel {

// The rows numbered by their position: kind N is row N - 1.
template <size_t N> constexpr std::array<TTaskKind, N> Numbered(std::array<TTaskKind, N> rows) {
  for (size_t i = 0; i < N; ++i) rows[i].Id = static_cast<int32_t>(i + 1);
  return rows;
}

// A row a kind, in the order a plan gives them; its number is its position. The settings and
// lessons name kinds by their keys, so a new row may go anywhere, but the numbers below are
// the ones the tests and the class view know.
inline constexpr auto kTaskKinds = Numbered(std::array{
    kinds::LetterInAnyCoords,
    kinds::LetterAtSpecifiedCoords,
    kinds::WordInAnyCoords,
    kinds::WordAtSpecifiedCoords,
    kinds::Add,
    kinds::Sub,
    kinds::Mul,
    kinds::Div,
    kinds::Operations2NoSubDiv,
    kinds::Operations2SubDiv,
    kinds::Operations2,
    kinds::Operations3,
    kinds::Operations4,
    kinds::Operations5,
    kinds::Operations6,
    kinds::Game1,
    kinds::Game2,
    kinds::Game3,
    kinds::Not,
    kinds::And,
    kinds::Or,
    kinds::Effect,
});

inline constexpr int32_t LastTaskID = static_cast<int32_t>(kTaskKinds.size());

// The kinds the code names by number are where their numbers say.
constexpr bool NamedKindsInPlace() {
  constexpr std::pair<int32_t, std::string_view> named[] = {
      {LetterInAnyCoordsID, "LetterInAnyCoords"},
      {LetterAtSpecifiedCoordsID, "LetterAtSpecifiedCoords"},
      {WordInAnyCoordsID, "WordInAnyCoords"},
      {WordAtSpecifiedCoordsID, "WordAtSpecifiedCoords"},
      {AddID, "Add"},
      {SubID, "Sub"},
      {MulID, "Mul"},
      {DivID, "Div"},
      {Operations2NoSubDivID, "Operations2NoSubDiv"},
      {Operations2SubDivID, "Operations2SubDiv"},
      {Operations2ID, "Operations2"},
      {Operations3ID, "Operations3"},
      {Operations4ID, "Operations4"},
      {Operations5ID, "Operations5"},
      {Operations6ID, "Operations6"},
      {Game1ID, "Game1"},
      {Game2ID, "Game2"},
      {Game3ID, "Game3"},
      {NotID, "Not"},
      {AndID, "And"},
      {OrID, "Or"},
      {EffectID, "Effect"},
  };
  for (const auto& [id, key] : named)
    if (id < 1 || id > LastTaskID || key != kTaskKinds[size_t(id - 1)].SettingsKey) return false;
  return true;
}
static_assert(NamedKindsInPlace(), "a kind named by number is at its place in the table");

constexpr bool EveryRowComplete() {
  for (const TTaskKind& kind : kTaskKinds)
    if (!RowComplete(kind)) return false;
  return true;
}
// GCC cannot compare a function's address with null in a constant expression under the
// sanitizers; the plain build, which every configuration also compiles, keeps the check.
#ifndef __SANITIZE_ADDRESS__
static_assert(EveryRowComplete(), "every kind has its settings key, title, sample settings, "
                                  "generator, judgement, presentation and --task form");
#endif

// Two rows reading one settings key would share a count.
constexpr bool SettingsKeysDistinct() {
  for (size_t i = 0; i < kTaskKinds.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (HasText(kTaskKinds[i].SettingsKey) && HasText(kTaskKinds[j].SettingsKey) &&
          std::string_view(kTaskKinds[i].SettingsKey) == kTaskKinds[j].SettingsKey)
        return false;
  return true;
}
static_assert(SettingsKeysDistinct(), "every kind has its own settings key");

// The --task forms of the table, each once, in its order, joined by ", ".
inline std::string TaskSpecForms() {
  std::string out;
  for (size_t i = 0; i < kTaskKinds.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i; ++j)
      seen = seen || std::string_view(kTaskKinds[j].SpecForm) == kTaskKinds[i].SpecForm;
    if (seen) continue;
    if (!out.empty()) out += ", ";
    out += kTaskKinds[i].SpecForm;
  }
  return out;
}

// The [Tasks] lines of the sample settings, kind after kind.
inline std::string SampleTaskSettings() {
  std::string out;
  for (const TTaskKind& kind : kTaskKinds) out += std::string(kind.Sample) + "\n";
  return out;
}

// The row of a kind of the standard table, or null.
constexpr const TTaskKind* FindTaskKind(int32_t id) {
  return id >= 1 && id <= static_cast<int32_t>(kTaskKinds.size())
             ? &kTaskKinds[static_cast<size_t>(id - 1)]
             : nullptr;
}

} // namespace tarvel
