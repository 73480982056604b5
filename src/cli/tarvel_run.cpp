// tarvel-run: runs a program without the window, as a full-speed run does.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "RunnerOptions.h"
#include "RunnerReport.h"
#include "RunnerTasks.h"
#include "interpreter/RunControl.h"
#include "interpreter/RunLoop.h"
#include "app/DataFiles.h"
#include "app/Startup.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "tasks/TaskCatalogue.h"

using namespace tarvel;
namespace fs = std::filesystem;

namespace {
enum { kExitFinished = 0, kExitError = 1, kExitUsage = 2, kExitLimit = 3 };

class TRunnerHost : public IInterpreterHost, public IRunLoopHost {
public:
  explicit TRunnerHost(bool noDelay) : noDelay_(noDelay) {}
  void Delay(int32_t ms) override {
    if (!noDelay_) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void Halt() override { Halted = true; }
  bool Halted = false;

private:
  bool noDelay_;
};

std::string ExecutablePath(const char* argv0) {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::absolute(argv0).string() : p.string();
}

// Lines as an editor holds them: LF or CR LF ends a line, a final line break adds no line.
bool ReadProgram(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return false;
  std::string text = buf.str();
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return true;
}

int Fail(const std::string& message) {
  std::cerr << message << "\n";
  return kExitUsage;
}
} // namespace

int main(int argc, char** argv) {
  TRunnerOptions opt;
  std::string usageError;
  if (!ParseRunnerOptions(argc, argv, opt, usageError)) {
    if (!usageError.empty()) std::cerr << "tarvel-run: " << usageError << "\n";
    std::cerr << RunnerUsage;
    return usageError.empty() ? kExitFinished : kExitUsage;
  }

  const std::string exePath = ExecutablePath(argv[0]);
  if (UsesAssignments(opt)) return RunAssignments(opt, exePath);
  TFileLock lock;
  TLogger logger(exePath, lock);
  TIniFiles ini(exePath, lock, &logger);
  if (!opt.IniFile.empty()) ini.SetIniFilePath(opt.IniFile);
  TMachine machine;
  TStatistics statistics;
  TInterpreter interp(machine, statistics, &logger);

  // The start-up the workbench runs (no address lookup: the fallback address stays); any
  // failure is its message and exit code 2.
  TTaskCatalogue tasks;
  TNetworkSettings network;
  TDataFiles files(fs::current_path().string(), exePath);
  TStartupParts parts{ini, logger, machine, tasks, network, files, nullptr, opt.FontFile};
  const TStartupResult startup = RunStartup(parts);
  if (!IsOk(startup.Fatal)) return Fail(startup.Fatal);
  if (!IsOk(startup.Font))
    return Fail(startup.Font + ": " +
                (opt.FontFile.empty() ? files.Find(FontFileName) : opt.FontFile));

  std::vector<std::string> lines;
  if (!ReadProgram(opt.Program, lines))
    return Fail("Не удается прочитать файл программы " + opt.Program);

  TRunnerHost host(opt.NoDelay);
  interp.SetHost(&host);
  TRunReport report;
  const auto started = std::chrono::steady_clock::now();
  Status s = interp.InitProgram(lines);
  if (!IsOk(s)) {
    report.Status = s;
    report.State = "error";
  } else {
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
        report.Status = LineErrorText(r.Message, interp.LNum);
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
  }
  report.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  logger.WriteToLog(1, "Run ended: " + report.Status);

  std::cout << (opt.Json ? ReportJson(report, machine, statistics) : ReportText(report, machine, statistics));
  if (report.State == "finished") return kExitFinished;
  return report.State == "limit" ? kExitLimit : kExitError;
}
