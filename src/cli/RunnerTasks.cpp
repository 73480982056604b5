// tarvel-run with assignments: every program runs on a fresh machine prepared from the same
// settings, and is judged as the workbench judges a run that ended normally.
#include "RunnerTasks.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "RunnerReport.h"
#include "interpreter/RunLoop.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "machine/MachineSettings.h"
#include "statistics/Statistics.h"
#include "tasks/Assignments.h"
#include "tasks/TaskSettings.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

namespace fs = std::filesystem;

namespace {

enum { kExitMet = 0, kExitError = 1, kExitUsage = 2, kExitLimit = 3, kExitNotMet = 4 };

// Order of badness for several programs: met, not met, line limit, error, unreadable.
int Severity(int code) {
  switch (code) {
  case kExitMet: return 0;
  case kExitNotMet: return 1;
  case kExitLimit: return 2;
  case kExitError: return 3;
  default: return 4;
  }
}

class THost : public IInterpreterHost, public IRunLoopHost {
public:
  explicit THost(bool noDelay) : noDelay_(noDelay) {}
  void Delay(int32_t ms) override {
    if (!noDelay_) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void Halt() override { Halted = true; }
  bool Halted = false;

private:
  bool noDelay_;
};

bool ReadProgram(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return false;
  const std::string text = buf.str();
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return true;
}

// The run as tarvel-run's single run does it (keys, port ticks, line limit).
// Keep in step with the loop of tarvel_run.cpp.
TRunReport Run(TInterpreter& interp, TMachine& machine, const TRunnerOptions& opt,
               const std::vector<std::string>& lines) {
  THost host(opt.NoDelay);
  interp.SetHost(&host);
  TRunReport report;
  const auto started = std::chrono::steady_clock::now();
  Status s = interp.InitProgram(lines);
  if (!IsOk(s)) {
    report.Status = s;
    report.State = "error";
    return report;
  }
  size_t nextKey = 0;
  uint64_t executed = 0;
  for (;;) {
    while (nextKey < opt.Keys.size() && opt.Keys[nextKey].first <= executed)
      machine.PressedKey = opt.Keys[nextKey++].second;
    uint64_t until = std::min(opt.MaxLines, (executed / opt.PortEvery + 1) * opt.PortEvery);
    if (nextKey < opt.Keys.size()) until = std::min(until, opt.Keys[nextKey].first);
    TRunLoopResult r = RunLines(interp, host, until - executed, host.Halted);
    executed += r.Executed;
    if (r.Executed > 0 && executed % opt.PortEvery == 0) machine.SignalScreenRefreshed();
    if (r.End == rlError) {
      report.Status = r.Message + " в строке " + std::to_string(interp.LNum + 1);
      report.State = "error";
      report.Line = interp.LNum + 1;
      break;
    }
    if (r.End == rlBudget && executed < opt.MaxLines) continue;
    if (r.End == rlBudget) {
      report.Status = "Остановлено после " + std::to_string(executed) + " выполненных строк";
      report.State = "limit";
    } else {
      report.Status = kOk;
      report.State = "finished";
    }
    break;
  }
  report.LinesExecuted = executed;
  report.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return report;
}

std::string TaskJson(const TTaskView& view, bool passed) {
  std::string out = "{\"kind\":" + std::to_string(view.Kind) + ",\"text\":[";
  for (size_t i = 0; i < view.Lines.size(); ++i) out += (i ? "," : "") + JsonString(view.Lines[i]);
  return out + "],\"passed\":" + (passed ? "true" : "false") + "}";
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
  if (!opt.IniFile.empty()) ini.SetIniFilePath(opt.IniFile);
  Status s = ini.OpenIniFile();
  if (!IsOk(s)) return s;
  s = logger.InitLogFile(ini);
  if (IsOk(s)) s = ReadVirtualHardware(*ini.IniFile(), setup.Machine, &setup.Catalogue);
  if (IsOk(s)) s = ReadRegisters(*ini.IniFile(), setup.Machine);
  if (IsOk(s) && opt.NewTask != 0) {
    if (!opt.ClientIP.empty()) setup.Catalogue.ClientIP = opt.ClientIP;
    // Names in the settings are looked up beside the settings file, then beside the program.
    const fs::path iniDir = fs::absolute(ini.IniFile()->FileName()).parent_path();
    const fs::path exeDir = fs::path(exePath).parent_path();
    auto resolve = [&](const std::string& name) {
      const fs::path p(name);
      if (p.is_absolute() || name.empty()) return name;
      if (fs::exists(iniDir / p)) return (iniDir / p).string();
      return (exeDir / p).string();
    };
    s = ReadTaskSettings(*ini.IniFile(), setup.Catalogue, resolve);
    setup.Catalogue.Game1ProgramFileName = resolve(setup.Catalogue.Game1ProgramFileName);
  }
  ini.CloseIniFile();
  if (!IsOk(s)) return s;
  std::string font = opt.FontFile;
  if (font.empty()) {
    font = FontFileName;
    if (!fs::exists(font)) font = (fs::path(exePath).parent_path() / FontFileName).string();
  }
  s = setup.Machine.LoadFont(font);
  return IsOk(s) ? s : s + ": " + font;
}

int NewTask(const TRunnerOptions& opt, TSetup& setup, TLogger& logger) {
  TMachine& machine = setup.Machine;
  TStatistics statistics;
  std::mt19937 random(opt.SeedGiven
                          ? opt.Seed
                          : static_cast<uint32_t>(
                                std::chrono::system_clock::now().time_since_epoch().count()));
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
    std::cout << "{\"kind\":" << view.Kind << ",\"text\":[";
    for (size_t i = 0; i < view.Lines.size(); ++i) std::cout << (i ? "," : "") << JsonString(view.Lines[i]);
    std::cout << "],\"spec\":" << JsonString(spec) << "}\n";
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

bool UsesAssignments(const TRunnerOptions& options) {
  return !options.Task.empty() || options.NewTask != 0 || options.Programs.size() > 1;
}

int RunAssignments(const TRunnerOptions& opt, const std::string& exePath) {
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
    std::vector<std::string> lines;
    if (!ReadProgram(file, lines)) {
      result.Code = kExitUsage;
      result.Status = "Не удается прочитать файл программы " + file;
      result.Json = "{\"status\":" + JsonString(result.Status) + ",\"state\":\"unreadable\"" +
                    ",\"file\":" + JsonString(file);
      if (judged) result.Json += ",\"task\":" + TaskJson(tasks.View(), false);
      result.Json += "}";
      if (!several) {
        std::cerr << result.Status << "\n";
        return kExitUsage;
      }
      results.push_back(std::move(result));
      continue;
    }
    const TRunReport report = Run(interp, machine, opt, lines);
    logger.WriteToLog(1, "Run ended: " + report.Status);
    result.Status = report.Status;
    result.Code = report.State == "finished" ? kExitMet
                  : report.State == "limit"  ? kExitLimit
                                             : kExitError;
    if (judged && report.State == "finished") {
      result.Passed = tasks.TaskComplete(/*fullSpeed=*/true);
      if (!result.Passed) result.Code = kExitNotMet;
    }
    if (opt.Json) {
      std::string members;
      if (several) members += ",\"file\":" + JsonString(file);
      if (judged) members += ",\"task\":" + TaskJson(tasks.View(), result.Passed);
      result.Json = WithMembers(ReportJson(report, machine, statistics), members);
    } else if (!several) {
      std::cout << ReportText(report, machine, statistics);
      if (judged) std::cout << (result.Passed ? "Задание выполнено" : "Задание не выполнено") << "\n";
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
