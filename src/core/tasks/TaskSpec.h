#pragma once
// A one-line description of an assignment, so that a teacher can hand a task out and check a
// folder of programs against it later:
//   letter:Ж  letter-at:Ж,X,Y  word:КОТ  word-at:КОТ,X,Y
//   expr:EXPRESSION->REG[;subs=N]   (EXPRESSION as the task window prints it)
//   game1  game2:Ж  game3:Ж,Ф  effect:N
#include <cstdint>
#include <memory>
#include <string>

#include "lib/Status.h"
#include "tasks/ArithmNode.h"
#include "tasks/TaskKind.h"
#include "tasks/TaskState.h"

namespace tarvel {

class TAssignments;
class TMachine;

// A task as the SPEC gives it: its kind and its whole state.
struct TTaskSpec {
  int32_t Kind = 0;
  TTaskState State;
};

// Parses an expression in the printed notation: + - * /, " V ", " && ", "¬", brackets; numbers
// 1 ... 255. Operators bind as the printing assumes; equal ones group from the left.
Status ParseExpression(const std::string& text, std::unique_ptr<TArithmNode>& tree);
// Kind of arithmetic task an expression stands for (5 ... 15, 19 ... 21).
int32_t ExpressionKind(const TArithmNode& tree);

Status ParseTaskSpec(const std::string& text, TTaskSpec& spec);
// Makes the SPEC the current task of Assignments, as its generator would leave it (video
// history recorded for the effect only). Fails for a register the machine does not have.
Status ApplyTaskSpec(TTaskSpec spec, TAssignments& assignments, TMachine& machine);
// The spec of the current task.
std::string TaskSpecOf(const TAssignments& assignments);
// The teacher's answer key: the value an expression task expects in its register. False for a
// task without an expression.
bool TaskAnswer(const TAssignments& assignments, int32_t& value);

// What the forms of the rows share. A whole number and nothing else:
bool SpecNumber(const std::string& text, int32_t& out);
// Letters of the task alphabet only, upper-cased; Count 0 means any number from 1.
Status SpecLetters(const std::string& text, size_t count, std::string& out);
// A refusal names the whole spec it was found in.
Status InSpec(const Status& s, const TSpecText& text);

} // namespace tarvel
