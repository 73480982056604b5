/*
 * Declares the effect task's entry points and the Effect kind table that binds them to the
 * catalogue: generate, judge, view lines, and the parser and printer for "effect:N". The kind has
 * no settings of its own and opens the effect view with its button shown.
 */
#pragma once
// The effect: the smiley on the screen, then each phase of the effect over it in turn.
#include "tasks/Assignments.h"
#include "tasks/TaskSpec.h"

namespace tarvel {
namespace kinds {

Status GenerateEffect(TAssignments& a);
TTaskResult JudgeEffect(TAssignments& a);
void EffectLines(const TAssignments& a, TTaskView& view);
Status ParseEffectSpec(const TSpecText& text, TTaskSpec& spec);
std::string PrintEffectSpec(const TAssignments& a);

// RecordsVideoHistory is set, which the drawn kinds leave unset: JudgeEffect reads the recorded
// frames, not only the final screen.
inline constexpr TTaskKind Effect{.IniName = "Effects",
                                  .SettingsKey = "Effect",
                                  .Title = "Эффект",
                                  .Sample = "Effect=1",
                                  .Generate = GenerateEffect,
                                  .Judge = JudgeEffect,
                                  .RecordsVideoHistory = true,
                                  .Presentation = {.Lines = EffectLines,
                                                   .Opening = toEffect,
                                                   .LetterGrid = true,
                                                   .EffectButton = true},
                                  .SpecHead = "effect",
                                  .SpecForm = "effect:N",
                                  .ParseSpec = ParseEffectSpec,
                                  .PrintSpec = PrintEffectSpec};

} // namespace kinds
} // namespace tarvel
