/*
 * Judges one program against one spec on private copies of a prepared machine and catalogue, with
 * fresh statistics, interpreter and assignments built around them. SetTask must come before Run:
 * it parses the spec, applies it to the copies and marks the run as judged. Run always fills
 * Report, but it calls the assignment's Judge only when a task was set and the run ended in a way
 * that can be judged. JudgeProgram wraps these two calls into one TVerdict.
 */
#include "ProgramJudge.h"

#include <random>

#include "interpreter/Interpreter.h"
#include "statistics/Statistics.h"
#include "tasks/Assignments.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

const char* const NotFinishedReason = "задание не проверялось: программа не завершилась нормально";

struct TJudgedRun::TParts {
  // Members are initialised in declaration order. Machine, Catalogue and Statistics must therefore
  // stay above Interp, and Random above Tasks, because Interp and Tasks get them in their
  // constructors.
  TParts(const TJudgeSetup& setup, TLogger* logger)
      : Machine(setup.Machine), Catalogue(setup.Catalogue), Interp(Machine, Statistics, logger),
        Tasks(Catalogue, Machine, Statistics, Random, logger) {}
  TMachine Machine;
  TTaskCatalogue Catalogue;
  TStatistics Statistics;
  TInterpreter Interp;
  // A fixed seed means any draw the assignment makes comes out the same on every run of the same
  // spec.
  std::mt19937 Random{1}; // a SPEC leaves nothing to chance
  TAssignments Tasks;
};

TJudgedRun::TJudgedRun(const TJudgeSetup& setup, TLogger* logger)
    : parts_(std::make_unique<TParts>(setup, logger)) {}

TJudgedRun::~TJudgedRun() = default;

Status TJudgedRun::SetTask(const std::string& spec) {
  TTaskSpec parsed;
  // A spec that fails to parse returns its status and leaves Judged false, so a later Run only
  // reports.
  const Status s = ParseTaskSpec(spec, parsed);
  if (!IsOk(s)) return s;
  Judged = true;
  return ApplyTaskSpec(std::move(parsed), parts_->Tasks, parts_->Machine);
}

void TJudgedRun::Run(const std::string& program, const TRunLimits& limits,
                     const std::function<bool()>& stop) {
  Report = RunProgram(parts_->Interp, limits, program, stop);
  if (!Judged) return;
  // A game runs until it is stopped: at the line limit it is judged as a stopped fast run.
  const TTaskKind* kind = parts_->Catalogue.Kind(parts_->Catalogue.CurrentTaskType);
  // A null kind for the current task type counts as not a game.
  Game = kind && kind->FullSpeedOnly;
  // A game at the line limit is judged as though the pupil had stopped a fast run. Every other
  // state except "finished" ("error", "breakpoint", "stopped", "time") keeps Verdict false and
  // gets NotFinishedReason.
  const bool stoppedGame = Report.State == "limit" && Game;
  if (Report.State == "finished" || stoppedGame) {
    const TTaskResult verdict = parts_->Tasks.Judge(/*fullSpeed=*/true);
    Verdict = true;
    Passed = verdict.Passed;
    Reason = verdict.Reason;
  } else {
    Reason = NotFinishedReason;
  }
}

const TMachine& TJudgedRun::Machine() const { return parts_->Machine; }
const TStatistics& TJudgedRun::Statistics() const { return parts_->Statistics; }
TTaskView TJudgedRun::View() const { return parts_->Tasks.View(); }

TVerdict JudgeProgram(const TJudgeSetup& setup, const std::string& spec, const std::string& program,
                      const TRunLimits& limits, const std::function<bool()>& stop) {
  TJudgedRun run(setup, nullptr);
  const Status s = run.SetTask(spec);
  // A spec that cannot be set is reported with State "error" and its status as Reason, and the
  // program is never run.
  if (!IsOk(s)) return {false, s, "error", false, false};
  run.Run(program, limits, stop);
  return {run.Passed, run.Reason, run.Report.State, run.Verdict, run.Game};
}

} // namespace tarvel
