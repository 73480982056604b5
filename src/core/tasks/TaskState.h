#pragma once
// What the current task is, as one value: the generator leaves it, a --task SPEC carries it whole
// and the task window and the judgement read it. Each alternative is the state of a family of
// kinds; the kind itself is the catalogue's CurrentTaskType.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "tasks/ArithmNode.h"

namespace tarvel {

// Letters drawn in pixels: a letter or a word (X, Y: the cell of the kinds with coordinates),
// the hero of game 2, the hero and the butterfly of game 3.
struct TDrawnTask {
  std::string Letters; // upper case, letters of the task alphabet
  int32_t X = 0;
  int32_t Y = 0; // in rows of 8 pixel rows
};

// An expression whose value is to be left in Register, with Subroutines subroutines (0: any).
struct TExpressionTask {
  std::unique_ptr<TArithmNode> Tree; // values calculated
  std::string Register;              // as the machine names it
  int32_t Subroutines = 0;
};

struct TEffectTask {
  int32_t Effect = 0; // EffectInversion ... LastEffectNum
};

// Game 1: copy the game program and play it. Nothing to remember.
struct TGameTask {};

// The state of a kind that is a family of its own: its module derives the state from this and
// reads it back with TAssignments::StateAs, so a new family adds no alternative here.
struct TKindState {
  virtual ~TKindState() = default;
};
using TOwnTask = std::shared_ptr<const TKindState>;

using TTaskState =
    std::variant<std::monostate, TDrawnTask, TExpressionTask, TEffectTask, TGameTask, TOwnTask>;

} // namespace tarvel
