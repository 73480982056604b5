// tarvel-run: runs a program without the window, as a full-speed run does.
#include <iostream>
#include <new>

#include "RunnerOptions.h"
#include "RunnerRun.h"
#include "RunnerTasks.h"
#include "lib/OutOfMemory.h"

using namespace tarvel;

namespace {

// Memory running out anywhere (a huge memory size, a settings file the computer cannot hold)
// ends with the Russian message and exit code 2, never an abort.
int Main(int argc, char** argv) {
  TRunnerOptions opt;
  std::string usageError;
  if (!ParseRunnerOptions(argc, argv, opt, usageError)) {
    if (!usageError.empty()) std::cerr << "tarvel-run: " << usageError << "\n";
    std::cerr << RunnerUsage;
    return usageError.empty() ? kExitFinished : kExitUsage;
  }
  return RunPrograms(opt, RunnerExecutablePath(argv[0]));
}

} // namespace

int main(int argc, char** argv) {
  InstallStopHandlers();
  try {
    const int code = Main(argc, argv);
    // A file read that Ctrl+C cut short failed for that reason: the run was stopped.
    return code == kExitUsage && StopWasRequested() ? kExitStopped : code;
  } catch (const std::bad_alloc&) {
    std::cerr << OutOfMemoryMessage << "\n";
    return kExitUsage;
  }
}
