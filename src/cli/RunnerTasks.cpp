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
#include "lib/ProgramFile.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "statistics/Statistics.h"
#include "tasks/Assignments.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

namespace fs = std::filesystem;

namespace {

constexpr int kExitMet = kExitFinished;

// Order of badness for several programs: met, not met, line limit, error, unreadable.
int Severity(int code) {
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
  std::string out = "{\"kind\":" + std::to_string(view.Kind) + ",\"text\":[";
  for (size_t i = 0; i < view.Lines.size(); ++i) out += (i ? "," : "") + JsonString(view.Lines[i]);
  return out + "]" + members + "}";
}

std::string JudgedTaskJson(const TTaskView& view, bool passed) {
  return TaskJson(view, std::string(",\"passed\":") + (passed ? "true" : "false"));
}

// The report object with further members before its closing brace.
std::string WithMembers(std::string json, const std::string& members) {
  while (!json.empty() && (json.back() == '\n' || json.back() == '}')) {
    const bool brace = json.back() == '}';
    json.pop_back();
    if (brace) break;
  }
  return json + members + "}";
}

// Everything that is read once: settings, the font, the plan.
struct TSetup {
  TMachine Machine; // copied for every program: a fresh machine each time
  TTaskCatalogue Catalogue;
};

Status Prepare(const TRunnerOptions& opt, const std::string& exePath, TIniFiles& ini,
               TLogger& logger, TSetup& setup) {
  return PrepareRunner(opt, exePath, ini, logger, setup.Machine, setup.Catalogue);
}

int NewTask(const TRunnerOptions& opt, TSetup& setup, TLogger& logger) {
  TMachine& machine = setup.Machine;
  TStatistics statistics;
  std::mt19937 random(
      opt.SeedGiven
          ? opt.Seed
          : static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  TAssignments tasks(setup.Catalogue, machine, statistics, random, &logger);
  setup.Catalogue.CurrentTaskType = opt.NewTask;
  setup.Catalogue.TaskInBlockNumber = 1;
  setup.Catalogue.TaskNumber = 1;
  const Status s = tasks.Generate();
  if (!IsOk(s)) {
    std::cerr << s << "\n";
    return kExitError;
  }
  const TTaskView view = tasks.View();
  const std::string spec = TaskSpecOf(tasks, machine);
  if (opt.Json) {
    std::cout << TaskJson(view, ",\"spec\":" + JsonString(spec)) << "\n";
  } else {
    for (const auto& line : view.Lines)
      if (line.find_first_not_of(' ') != std::string::npos) std::cout << line << "\n";
    std::cout << "--task " << spec << "\n";
  }
  return kExitMet;
}

struct TFileResult {
  std::string File;
  int Code = kExitMet;
  std::string Status;
  bool Passed = false;
  std::string Json; // the report object
};

} // namespace

int RunPrograms(const TRunnerOptions& opt, const std::string& exePath) {
  TTaskSpec parsed;
  const bool judged = !opt.Task.empty();
  if (judged) {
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
    TFileResult result;
    result.File = file;
    TMachine machine = setup.Machine;
    TTaskCatalogue catalogue = setup.Catalogue;
    TStatistics statistics;
    TInterpreter interp(machine, statistics, &logger);
    std::mt19937 random(1);
    TAssignments tasks(catalogue, machine, statistics, random, &logger);
    if (judged) {
      TTaskSpec spec;
      ParseTaskSpec(opt.Task, spec);
      const Status s = ApplyTaskSpec(spec, tasks, machine);
      if (!IsOk(s)) {
        std::cerr << "tarvel-run: " << s << "\n";
        return kExitUsage;
      }
    }
    std::string program;
    const Status read = ReadProgramFile(file, program);
    if (!IsOk(read)) {
      result.Code = kExitUsage;
      result.Status = read;
      result.Json = "{\"status\":" + JsonString(result.Status) + ",\"state\":\"unreadable\"" +
                    ",\"file\":" + JsonString(file);
      if (judged) result.Json += ",\"task\":" + JudgedTaskJson(tasks.View(), false);
      result.Json += "}";
      if (!several) {
        std::cerr << result.Status << "\n";
        return kExitUsage;
      }
      results.push_back(std::move(result));
      continue;
    }
    const TRunReport report = RunProgram(interp, opt, program);
    logger.WriteToLog(1, "Run ended: " + report.Status);
    result.Status = report.Status;
    result.Code = ExitCodeOf(report);
    if (judged && report.State == "finished") {
      result.Passed = tasks.TaskComplete(/*fullSpeed=*/true);
      if (!result.Passed) result.Code = kExitNotMet;
    }
    if (opt.Json) {
      std::string members;
      if (several) members += ",\"file\":" + JsonString(file);
      if (judged) members += ",\"task\":" + JudgedTaskJson(tasks.View(), result.Passed);
      result.Json = WithMembers(ReportJson(report, machine, statistics), members);
    } else if (!several) {
      std::cout << ReportText(report, machine, statistics);
      if (judged)
        std::cout << (result.Passed ? "Задание выполнено" : "Задание не выполнено") << "\n";
      return result.Code;
    }
    if (!several) {
      std::cout << result.Json << "\n";
      return result.Code;
    }
    results.push_back(std::move(result));
  }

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
      if (judged) std::cout << "\t" << (r.Passed ? "выполнено" : "не выполнено");
      std::cout << "\n";
    }
  }
  if (opt.Json) {
    std::cout << "\n]\n";
  } else if (judged) {
    std::cout << "Выполнено: " << passed << " из " << results.size() << "\n";
  } else {
    std::cout << "Программ: " << results.size() << "\n";
  }
  return worst;
}

} // namespace tarvel
