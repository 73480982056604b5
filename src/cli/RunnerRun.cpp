#include "RunnerRun.h"

#include <signal.h>

#include <csignal>
#include <filesystem>

namespace tarvel {

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t gStopRequested = 0;
extern "C" void RequestStop(int) { gStopRequested = 1; }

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

int ExitCodeOf(const TRunReport& report) {
  if (report.State == "finished") return kExitFinished;
  if (report.State == "stopped") return kExitStopped;
  if (report.State == "breakpoint") return kExitBreakpoint;
  return report.State == "limit" || report.State == "time" ? kExitLimit : kExitError;
}

} // namespace tarvel
