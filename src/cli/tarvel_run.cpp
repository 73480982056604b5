// tarvel-run: runs a program without the window, as a full-speed run does.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <utility>

#include "RunnerOptions.h"
#include "RunnerReport.h"
#include "interpreter/Interpreter.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "lib/ProgramFile.h"
#include "machine/MachineSettings.h"

using namespace tarvel;
namespace fs = std::filesystem;

namespace {
enum { kExitFinished = 0, kExitError = 1, kExitUsage = 2, kExitLimit = 3, kExitStopped = 4 };

// Ctrl+C or a termination request: the run stops after its current line or delay slice and
// still reports.
volatile std::sig_atomic_t gStopRequested = 0;
extern "C" void RequestStop(int) { gStopRequested = 1; }

// The held key and the frames follow the counts of executed lines given on the command line.
class TRunnerHost : public IHost {
public:
  explicit TRunnerHost(bool noDelay) : noDelay_(noDelay) {}
  bool Wait(int32_t ms) override {
    if (noDelay_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  }
  bool StopRequested() override { return gStopRequested != 0; }
  uint16_t HeldKey() override { return Key; }
  bool FrameShown() override { return std::exchange(Frame, false); }
  uint16_t Key = 0;
  bool Frame = false;

private:
  bool noDelay_;
};

std::string ExecutablePath(const char* argv0) {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::absolute(argv0).string() : p.string();
}

int Fail(const std::string& message) {
  std::cerr << message << "\n";
  return kExitUsage;
}
} // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  TRunnerOptions opt;
  std::string usageError;
  if (!ParseRunnerOptions(argc, argv, opt, usageError)) {
    if (!usageError.empty()) std::cerr << "tarvel-run: " << usageError << "\n";
    std::cerr << RunnerUsage;
    return usageError.empty() ? kExitFinished : kExitUsage;
  }

  const std::string exePath = ExecutablePath(argv[0]);
  TFileLock lock;
  TLogger logger(exePath, lock);
  TIniFiles ini(exePath, lock, &logger);
  if (!opt.IniFile.empty()) ini.SetIniFilePath(opt.IniFile);
  TMachine machine;
  TStatistics statistics;
  TInterpreter interp(machine, statistics, &logger);

  // The settings as the workbench reads them; any failure is its message and exit code 2.
  Status s = ini.OpenIniFile();
  if (!IsOk(s)) return Fail(s);
  s = logger.InitLogFile(ini);
  if (!IsOk(s)) return Fail(s);
  s = ReadVirtualHardware(*ini.IniFile(), machine);
  if (!IsOk(s)) return Fail(s);
  s = ReadRegisters(*ini.IniFile(), machine);
  if (!IsOk(s)) return Fail(s);
  ini.CloseIniFile();

  std::string font = opt.FontFile;
  if (font.empty()) {
    font = FontFileName;
    if (!fs::exists(font)) font = (fs::path(exePath).parent_path() / FontFileName).string();
  }
  s = machine.LoadFont(font);
  if (!IsOk(s)) return Fail(s + ": " + font);

  std::string program;
  s = ReadProgramFile(opt.Program, program);
  if (!IsOk(s)) return Fail(s);

  TRunnerHost host(opt.NoDelay);
  TRunReport report;
  const auto started = std::chrono::steady_clock::now();
  s = interp.InitProgram(program);
  if (!IsOk(s)) {
    report.Status = s;
    report.State = "error";
  } else {
    size_t nextKey = 0;
    uint64_t executed = 0;
    for (;;) {
      while (nextKey < opt.Keys.size() && opt.Keys[nextKey].first <= executed)
        host.Key = opt.Keys[nextKey++].second;
      uint64_t until = std::min(opt.MaxLines, (executed / opt.PortEvery + 1) * opt.PortEvery);
      if (nextKey < opt.Keys.size()) until = std::min(until, opt.Keys[nextKey].first);
      TRunResult r = interp.RunLines(until - executed, &host);
      executed += r.Executed;
      if (r.Executed > 0 && executed % opt.PortEvery == 0) host.Frame = true;
      if (r.End == rlError) {
        report.Status = r.Message + " в строке " + std::to_string(interp.LNum + 1);
        report.State = "error";
        report.Line = interp.LNum + 1;
        break;
      }
      if (r.End == rlStopRequested) {
        report.Status = "Остановлено";
        report.State = "stopped";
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
  if (report.State == "stopped") return kExitStopped;
  return report.State == "limit" ? kExitLimit : kExitError;
}
