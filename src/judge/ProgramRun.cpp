/*
 * Runs a program without a window. RunnerIniFile picks the settings file; PrepareRunner runs the
 * workbench start-up into the caller's ini, machine and catalogue; RunProgram then drives the
 * interpreter in slices. Each slice is given through TRunnerHost, which returns the held key, a
 * one-shot frame flag, waits and stop checks. A slice ends at the next multiple of PortEvery, the
 * next key change or MaxLines, whichever comes first, and the loop sorts each slice's end into one
 * of the report's states.
 */
#include "ProgramRun.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "app/DataFiles.h"
#include "app/Startup.h"
#include "interpreter/Host.h"
#include "interpreter/Interpreter.h"
#include "interpreter/RunOutcome.h"
#include "lib/Locations.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "machine/Machine.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The held key and the frames follow the counts of executed lines given by the caller; the run
// stops at the caller's request or when its time is up.
class TRunnerHost : public IHost {
public:
  // A MaxMilliseconds of 0 or less leaves the deadline at time_point::max, so StopRequested never
  // times the run out.
  TRunnerHost(const TRunLimits& limits, const std::function<bool()>& stop, Clock::time_point start)
      : noDelay_(limits.NoDelay), stop_(stop),
        deadline_(limits.MaxMilliseconds > 0
                      ? start + std::chrono::milliseconds(limits.MaxMilliseconds)
                      : Clock::time_point::max()) {}
  bool Wait(int32_t ms) override {
    // With NoDelay the wait is skipped and false tells the interpreter that no time passed.
    if (noDelay_) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  }
  bool StopRequested() override {
    // TimeUp stays set once the deadline passes; RunProgram reads it to tell a time-out from a
    // caller's stop.
    if (deadline_ != Clock::time_point::max() && Clock::now() >= deadline_) TimeUp = true;
    return TimeUp || (stop_ && stop_());
  }
  uint16_t HeldKey() override { return Key; }
  // The frame is reported once and then cleared. RunProgram sets it again at the next multiple of
  // PortEvery.
  bool FrameShown() override { return std::exchange(Frame, false); }
  uint16_t Key = 0;
  bool Frame = false;
  bool TimeUp = false;

private:
  bool noDelay_;
  // A reference: the stop function must outlive the host, as RunProgram's parameter does.
  const std::function<bool()>& stop_;
  Clock::time_point deadline_;
};

} // namespace

// A batch check reads the school's settings: the workbench's tarvel.ini beside the runner, or
// the runner's own tarvel-run.ini when that is the only one there.
std::string RunnerIniFile(const std::string& exePath) {
  const fs::path dir = fs::path(exePath).parent_path();
  const fs::path workbench = dir / "tarvel.ini";
  const fs::path own = fs::path(exePath).replace_extension(".ini");
  std::error_code ec;
  // The runner's own file wins only when tarvel.ini is missing and the own file exists. The
  // error_code keeps fs::exists from throwing on an unreadable folder.
  if (!fs::exists(workbench, ec) && fs::exists(own, ec)) return own.string();
  // Neither beside it: an installation's school settings.
  return SettingsFilePath(workbench.string(), exePath);
}

Status PrepareRunner(const TRunSettings& settings, const std::string& exePath, TIniFiles& ini,
                     TLogger& logger, TMachine& machine, TTaskCatalogue& catalogue) {
  // An explicit IniFile is used as given; an empty one falls back to RunnerIniFile.
  ini.SetIniFilePath(settings.IniFile.empty() ? RunnerIniFile(exePath) : settings.IniFile);
  TNetworkSettings network;
  TDataFiles files(fs::current_path().string(), exePath);
  TStartupParts parts{ini, logger, machine, catalogue, network, files, nullptr, settings.FontFile};
  // No lookup: the address given, or the fallback. It must be known before the task values and
  // dictionary lines bound to addresses are read.
  if (!settings.ClientIP.empty())
    parts.LookupClientIP = [&settings](const TNetworkSettings&, std::string& clientIP) {
      clientIP = settings.ClientIP;
      return Status(kOk);
    };
  // A fatal start-up status is returned as is. A font failure also names the file: the one given,
  // or the FontFileName that the data files find.
  const TStartupResult startup = RunStartup(parts);
  if (!IsOk(startup.Fatal)) return startup.Fatal;
  if (!IsOk(startup.Font))
    return startup.Font + ": " +
           (settings.FontFile.empty() ? files.Find(FontFileName) : settings.FontFile);
  return kOk;
}

TRunReport RunProgram(TInterpreter& interp, const TRunLimits& limits, const std::string& program,
                      const std::function<bool()>& stop) {
  const auto started = Clock::now();
  TRunnerHost host(limits, stop, started);
  TRunReport report;
  std::vector<int32_t> breaks;
  // Breaks are 1-based, while the interpreter counts lines from 0; report.Line adds the 1 back.
  for (int32_t line : limits.Breaks) breaks.push_back(line - 1);
  interp.SetBreakpoints(std::move(breaks));
  Status s = interp.InitProgram(program);
  if (!IsOk(s)) {
    report.Status = s;
    report.State = "error";
  } else {
    size_t nextKey = 0;
    uint64_t executed = 0;
    const auto& keys = limits.Keys;
    for (;;) {
      while (nextKey < keys.size() && keys[nextKey].first <= executed)
        host.Key = keys[nextKey++].second;
      // Example: with PortEvery 1000, executed 2300 and the next key at 2500, until is
      // min(MaxLines, 3000) and then 2500.
      uint64_t until =
          std::min(limits.MaxLines, (executed / limits.PortEvery + 1) * limits.PortEvery);
      if (nextKey < keys.size()) until = std::min(until, keys[nextKey].first);
      TRunResult r = interp.RunLines(until - executed, &host);
      executed += r.Executed;
      // A frame is shown only when a slice ends exactly on a multiple of PortEvery; a slice cut
      // short by a key change at 2500 shows none.
      if (r.Executed > 0 && executed % limits.PortEvery == 0) host.Frame = true;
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
      // A time-out and a caller's stop both end as rlStopRequested, so TimeUp is checked first to
      // report "time".
      if (r.End == rlStopRequested && host.TimeUp) {
        report.Status = "Остановлено через " + std::to_string(limits.MaxMilliseconds) + " мс";
        report.State = "time";
        break;
      }
      if (r.End == rlStopRequested) {
        report.Status = StoppedText;
        report.State = "stopped";
        break;
      }
      // A used-up budget below MaxLines only marks a slice boundary (port or key), so the loop
      // goes on.
      if (r.End == rlBudget && executed < limits.MaxLines) continue;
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
  // Seconds covers the whole call, including InitProgram, and is filled even when the program
  // fails to start.
  report.Seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return report;
}

} // namespace tarvel
