#include "RunnerRun.h"

#include <signal.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <utility>

#include "app/DataFiles.h"
#include "app/Startup.h"
#include "interpreter/Host.h"
#include "interpreter/RunControl.h"
#include "lib/Locations.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "machine/Machine.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

namespace fs = std::filesystem;

namespace {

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

} // namespace

void InstallStopHandlers() {
  // Without SA_RESTART, as std::signal would set it: a read waiting on a terminal given as a
  // file returns at Ctrl+C instead of waiting on.
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopWasRequested() { return gStopRequested != 0; }

std::string RunnerExecutablePath(const char* argv0) {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::absolute(argv0).string() : p.string();
}

// A batch check reads the school's settings: the workbench's tarvel.ini beside the runner, or
// the runner's own tarvel-run.ini when that is the only one there.
std::string RunnerIniFile(const std::string& exePath) {
  const fs::path dir = fs::path(exePath).parent_path();
  const fs::path workbench = dir / "tarvel.ini";
  const fs::path own = fs::path(exePath).replace_extension(".ini");
  std::error_code ec;
  if (!fs::exists(workbench, ec) && fs::exists(own, ec)) return own.string();
  // Neither beside it: an installation's school settings.
  return SettingsFilePath(workbench.string(), exePath);
}

Status PrepareRunner(const TRunnerOptions& opt, const std::string& exePath, TIniFiles& ini,
                     TLogger& logger, TMachine& machine, TTaskCatalogue& catalogue) {
  ini.SetIniFilePath(opt.IniFile.empty() ? RunnerIniFile(exePath) : opt.IniFile);
  TNetworkSettings network;
  TDataFiles files(fs::current_path().string(), exePath);
  TStartupParts parts{ini, logger, machine, catalogue, network, files, nullptr, opt.FontFile};
  // No lookup: the address given on the command line, or the fallback. It must be known before
  // the task values and dictionary lines bound to addresses are read.
  if (!opt.ClientIP.empty())
    parts.LookupClientIP = [&opt](const TNetworkSettings&, std::string& clientIP) {
      clientIP = opt.ClientIP;
      return Status(kOk);
    };
  const TStartupResult startup = RunStartup(parts);
  if (!IsOk(startup.Fatal)) return startup.Fatal;
  if (!IsOk(startup.Font))
    return startup.Font + ": " + (opt.FontFile.empty() ? files.Find(FontFileName) : opt.FontFile);
  return kOk;
}

TRunReport RunProgram(TInterpreter& interp, const TRunnerOptions& opt, const std::string& program) {
  TRunnerHost host(opt.NoDelay);
  TRunReport report;
  const auto started = std::chrono::steady_clock::now();
  std::vector<int32_t> breaks;
  for (int32_t line : opt.Breaks) breaks.push_back(line - 1);
  interp.SetBreakpoints(std::move(breaks));
  Status s = interp.InitProgram(program);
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
        report.Status = LineErrorText(r.Message, interp.LNum);
        report.State = "error";
        report.Line = interp.LNum + 1;
        break;
      }
      if (r.End == rlBreakpoint) {
        report.Status = BreakpointText(interp.LNum);
        report.State = "breakpoint";
        report.Line = interp.LNum + 1;
        break;
      }
      if (r.End == rlStopRequested) {
        report.Status = StoppedText;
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
  report.Seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return report;
}

int ExitCodeOf(const TRunReport& report) {
  if (report.State == "finished") return kExitFinished;
  if (report.State == "stopped") return kExitStopped;
  if (report.State == "breakpoint") return kExitBreakpoint;
  return report.State == "limit" ? kExitLimit : kExitError;
}

} // namespace tarvel
