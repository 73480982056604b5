// tarvel-run's programs: every program runs on a fresh machine prepared from the same settings
// and, with --task, is judged as the workbench judges a run that ended normally.
#include "RunnerTasks.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "RunnerReport.h"
#include "RunnerRun.h"
#include "ProgramJudge.h"
#include "lib/ProgramFile.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "statistics/Statistics.h"
#include "tasks/Assignments.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

namespace fs = std::filesystem;

namespace {

// A program that met its task and an unjudged program that finished both exit with 0, and Severity
// ranks them equally.
constexpr int kExitMet = kExitFinished;

// Order of badness for several programs: met, not met, line limit, error, unreadable.
int Severity(int code) {
  // Any code not listed ranks 5, the worst; this includes kExitUsage for an unreadable file and
  // kExitStopped. Breakpoint ranks between not met and limit. Example: codes 4 and 3 give 3 as the
  // worst.
  switch (code) {
  case kExitMet: return 0;
  case kExitNotMet: return 1;
  case kExitBreakpoint: return 2;
  case kExitLimit: return 3;
  case kExitError: return 4;
  default: return 5;
  }
}

// The task object of every JSON report: its kind and lines, then the members given.
std::string TaskJson(const TTaskView& view, const std::string& members) {
  // Kind is written as a number. Each line goes through JsonString, and members is added raw, so
  // it must begin with a comma: ",\"spec\":\"x\"" gives {"kind":…,"text":[…],"spec":"x"}.
  std::string out = "{\"kind\":" + std::to_string(view.Kind) + ",\"text\":[";
  for (size_t i = 0; i < view.Lines.size(); ++i) out += (i ? "," : "") + JsonString(view.Lines[i]);
  return out + "]" + members + "}";
}

// This is used both for runs that were judged and for unreadable files, which always get passed
// false.
std::string JudgedTaskJson(const TTaskView& view, bool passed, const std::string& reason) {
  return TaskJson(view, std::string(",\"passed\":") + (passed ? "true" : "false") +
                            ",\"reason\":" + JsonString(reason));
}

// The report object with further members before its closing brace.
std::string WithMembers(std::string json, const std::string& members) {
  // Removes trailing newlines and then exactly one closing brace, so the new members land inside
  // the report object. Example: "{…}\n" loses "\n", then "}", and members plus "}" close it again.
  while (!json.empty() && (json.back() == '\n' || json.back() == '}')) {
    const bool brace = json.back() == '}';
    json.pop_back();
    if (brace) break;
  }
  return json + members + "}";
}

// Everything that is read once: settings, the font, the plan.
using TSetup = TJudgeSetup;

// The settings, font and catalogue are read into setup once; each program's run is then built from
// it.
Status Prepare(const TRunnerOptions& opt, const std::string& exePath, TIniFiles& ini,
               TLogger& logger, TSetup& setup) {
  return PrepareRunner(opt, exePath, ini, logger, setup.Machine, setup.Catalogue);
}

// Handles --new-task: generates one task of the requested type on the prepared machine and prints
// it, with no program run.
int NewTask(const TRunnerOptions& opt, TSetup& setup, TLogger& logger) {
  TMachine& machine = setup.Machine;
  TStatistics statistics;
  // A given --seed reproduces the same task; otherwise the clock's tick count, cut to 32 bits,
  // seeds the generator.
  std::mt19937 random(
      opt.SeedGiven
          ? opt.Seed
          : static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  TAssignments tasks(setup.Catalogue, machine, statistics, random, &logger);
  // The type and the first task of the first block are set before Generate is called.
  setup.Catalogue.CurrentTaskType = opt.NewTask;
  setup.Catalogue.TaskInBlockNumber = 1;
  setup.Catalogue.TaskNumber = 1;
  const Status s = tasks.Generate();
  if (!IsOk(s)) {
    std::cerr << s << "\n";
    return kExitError;
  }
  const TTaskView view = tasks.View();
  const std::string spec = TaskSpecOf(tasks);
  int32_t answer = 0;
  const bool answered = TaskAnswer(tasks, answer);
  if (opt.Json) {
    std::string members = ",\"spec\":" + JsonString(spec);
    if (answered) members += ",\"answer\":" + std::to_string(answer);
    std::cout << TaskJson(view, members) << "\n";
  } else {
    // The text form skips lines that are empty or all spaces; the JSON form keeps every line.
    for (const auto& line : view.Lines)
      if (line.find_first_not_of(' ') != std::string::npos) std::cout << line << "\n";
    if (answered) std::cout << "Ответ: " << answer << "\n";
    // The spec printed here is in the form that ParseTaskSpec accepts for --task.
    std::cout << "--task " << spec << "\n";
  }
  return kExitMet;
}

// One program's outcome. Json holds the report object, or the text report for a single program in
// text mode, and stays empty for several programs in text mode.
struct TFileResult {
  std::string File;
  int Code = kExitMet;
  std::string Status;
  bool Passed = false;
  bool Read = true;
  std::string Reason; // why the task is not met
  std::string Json;   // the report object (the text report of a single program)
};

const char* const NotRunReason = "задание не проверялось: программа не прочитана";

// Runs one program on a fresh machine and judges it when a task is given. Fatal receives a
// task that does not fit the settings (a register they do not have).
TFileResult RunFile(const TRunnerOptions& opt, const TSetup& setup, TLogger& logger,
                    const std::string& file, bool several, Status& fatal) {
  TFileResult result;
  result.File = file;
  const bool judged = !opt.Task.empty();
  // A new TJudgedRun for each file, so each program starts on a fresh machine.
  TJudgedRun run(setup, &logger);
  if (judged) {
    // The task is set before the file is read, so a task that does not fit the settings stops the
    // whole call even when the file is unreadable.
    fatal = run.SetTask(opt.Task);
    if (!IsOk(fatal)) return result;
  }
  std::string program;
  const Status read = ReadProgramFile(file, program);
  // An unreadable file is never run: it gets kExitUsage (rank 5) and a hand-built object with
  // state "unreadable".
  if (!IsOk(read)) {
    result.Code = kExitUsage;
    result.Status = read;
    result.Read = false;
    result.Reason = NotRunReason;
    result.Json = "{\"status\":" + JsonString(result.Status) + ",\"state\":\"unreadable\"" +
                  ",\"file\":" + JsonString(file);
    if (judged) result.Json += ",\"task\":" + JudgedTaskJson(run.View(), false, result.Reason);
    result.Json += "}";
    return result;
  }
  // StopWasRequested is the stop check, so Ctrl+C ends the run while its report is still produced.
  run.Run(program, opt, StopWasRequested);
  const TRunReport& report = run.Report;
  logger.WriteToLog(1, "Run ended: " + report.Status);
  result.Status = report.Status;
  result.Code = ExitCodeOf(report);
  if (judged) {
    result.Passed = run.Passed;
    result.Reason = run.Reason;
    // The verdict replaces the run's exit code only when run.Verdict is set; otherwise the code
    // from ExitCodeOf stands, while Passed and Reason are still copied.
    if (run.Verdict) result.Code = result.Passed ? kExitMet : kExitNotMet;
  }
  if (opt.Json) {
    std::string members;
    // The file member is added only when there are several programs, where it tells the objects in
    // the array apart.
    if (several) members += ",\"file\":" + JsonString(file);
    if (judged) members += ",\"task\":" + JudgedTaskJson(run.View(), result.Passed, result.Reason);
    result.Json = WithMembers(ReportJson(report, run.Machine(), run.Statistics()), members);
  } else if (!several) {
    result.Json = ReportText(report, run.Machine(), run.Statistics());
    if (judged)
      result.Json += (result.Passed ? "Задание выполнено" : NotMetText(result.Reason)) + "\n";
  }
  return result;
}

} // namespace

// Parses the task, prepares the setup once, then either hands out a task or runs each program.
int RunPrograms(const TRunnerOptions& opt, const std::string& exePath) {
  TTaskSpec parsed;
  const bool judged = !opt.Task.empty();
  if (judged) {
    // The spec is checked first, so a malformed --task fails with kExitUsage before the settings
    // are read.
    const Status s = ParseTaskSpec(opt.Task, parsed);
    if (!IsOk(s)) {
      std::cerr << "tarvel-run: " << s << "\n";
      return kExitUsage;
    }
  }
  TFileLock lock;
  TLogger logger(exePath, lock);
  TIniFiles ini(exePath, lock, &logger);
  TSetup setup;
  const Status prepared = Prepare(opt, exePath, ini, logger, setup);
  if (!IsOk(prepared)) {
    std::cerr << prepared << "\n";
    return kExitUsage;
  }
  if (opt.NewTask != 0) return NewTask(opt, setup, logger);

  const bool several = opt.Programs.size() > 1;
  std::vector<TFileResult> results;
  for (const auto& file : opt.Programs) {
    Status fatal = kOk;
    TFileResult result = RunFile(opt, setup, logger, file, several, fatal);
    if (!IsOk(fatal)) {
      std::cerr << "tarvel-run: " << fatal << "\n";
      return kExitUsage;
    }
    // A single program is printed at once and returns its own code; if it is unreadable, its
    // status goes to stderr and the code is kExitUsage.
    if (!several) {
      if (!result.Read) {
        std::cerr << result.Status << "\n";
        return kExitUsage;
      }
      std::cout << result.Json << (opt.Json ? "\n" : "");
      return result.Code;
    }
    results.push_back(std::move(result));
  }

  // worst starts at met and takes each code with a higher Severity. Example: codes 4, 1 and 3 give
  // 1, since error ranks 4.
  int worst = kExitMet;
  int passed = 0;
  if (opt.Json) std::cout << "[";
  for (size_t i = 0; i < results.size(); ++i) {
    const TFileResult& r = results[i];
    if (Severity(r.Code) > Severity(worst)) worst = r.Code;
    if (r.Passed) ++passed;
    if (opt.Json) {
      std::cout << (i ? ",\n" : "\n") << r.Json;
    } else {
      std::cout << r.File << "\t" << r.Status;
      if (judged) std::cout << "\t" << (r.Passed ? "выполнено" : "не выполнено: " + r.Reason);
      std::cout << "\n";
    }
  }
  if (opt.Json) {
    std::cout << "\n]\n";
  } else if (judged) {
    // Passed counts only verdicts of met, out of all the files, including unreadable ones.
    std::cout << "Выполнено: " << passed << " из " << results.size() << "\n";
  } else {
    std::cout << "Программ: " << results.size() << "\n";
  }
  return worst;
}

} // namespace tarvel
