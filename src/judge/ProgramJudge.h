#pragma once
// A program judged against an assignment given by its SPEC (the --task form), on a fresh copy of
// a prepared machine: what tarvel-run --task reports, and what the teacher's server compares
// with the verdict a pupil's workbench sent.
#include <memory>
#include <string>

#include "ProgramRun.h"
#include "machine/Machine.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

class TAssignments;
class TStatistics;
struct TTaskView;

// Everything read once (settings, font, plan): copied for every program.
struct TJudgeSetup {
  TMachine Machine;
  TTaskCatalogue Catalogue;
};

extern const char* const NotFinishedReason;

// One program's run and verdict; the machine, statistics and task stay for the report.
class TJudgedRun {
public:
  TJudgedRun(const TJudgeSetup& setup, TLogger* logger);
  ~TJudgedRun();
  TJudgedRun(const TJudgedRun&) = delete;
  TJudgedRun& operator=(const TJudgedRun&) = delete;

  // Sets the assignment up as its generator would: "Ok", or why it does not fit the settings.
  Status SetTask(const std::string& spec);
  // Runs the program and, when a task was set and the run ended normally (a game also at the
  // line limit, as a stopped fast run), judges it.
  void Run(const std::string& program, const TRunLimits& limits,
           const std::function<bool()>& stop = {});

  TRunReport Report;
  bool Judged = false;  // a task was set
  bool Verdict = false; // the run ended so that it was judged
  bool Passed = false;
  std::string Reason; // why the task is not met
  bool Game = false;  // the task is a game, run until stopped

  const TMachine& Machine() const;
  const TStatistics& Statistics() const;
  TTaskView View() const;

private:
  struct TParts;
  std::unique_ptr<TParts> parts_;
};

// The verdict on Program against Spec as tarvel-run --task gives it.
struct TVerdict {
  bool Passed = false;
  std::string Reason;   // empty when passed
  std::string State;    // the run's end, as TRunReport::State
  bool Verdict = false; // the run ended so that it was judged
  bool Game = false;    // a game: its run follows the keys the pupil pressed
};
TVerdict JudgeProgram(const TJudgeSetup& setup, const std::string& spec, const std::string& program,
                      const TRunLimits& limits, const std::function<bool()>& stop = {});

} // namespace tarvel
