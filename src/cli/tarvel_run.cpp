// tarvel-run: runs a program without the window, as a full-speed run does.
#include <iostream>

#include "RunnerOptions.h"
#include "RunnerRun.h"
#include "RunnerTasks.h"

using namespace tarvel;

int main(int argc, char** argv) {
  InstallStopHandlers();
  TRunnerOptions opt;
  std::string usageError;
  if (!ParseRunnerOptions(argc, argv, opt, usageError)) {
    if (!usageError.empty()) std::cerr << "tarvel-run: " << usageError << "\n";
    std::cerr << RunnerUsage;
    return usageError.empty() ? kExitFinished : kExitUsage;
  }
  return RunPrograms(opt, RunnerExecutablePath(argv[0]));
}
