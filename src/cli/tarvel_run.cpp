// tarvel-run: runs a program without the window, as a full-speed run does.
#include <iostream>
#include <new>

#include "RunnerOptions.h"
#include "RunnerReport.h"
#include "RunnerRun.h"
#include "RunnerTasks.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "lib/OutOfMemory.h"
#include "lib/ProgramFile.h"
#include "tasks/TaskCatalogue.h"

using namespace tarvel;

namespace {
int Fail(const std::string& message) {
  std::cerr << message << "\n";
  return kExitUsage;
}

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

  const std::string exePath = RunnerExecutablePath(argv[0]);
  if (UsesAssignments(opt)) return RunAssignments(opt, exePath);
  TFileLock lock;
  TLogger logger(exePath, lock);
  TIniFiles ini(exePath, lock, &logger);
  TMachine machine;
  TStatistics statistics;
  TInterpreter interp(machine, statistics, &logger);
  TTaskCatalogue tasks;
  Status s = PrepareRunner(opt, exePath, ini, logger, machine, tasks);
  if (!IsOk(s)) return Fail(s);

  std::string program;
  s = ReadProgramFile(opt.Program, program);
  if (!IsOk(s)) return Fail(s);

  const TRunReport report = RunProgram(interp, opt, program);
  logger.WriteToLog(1, "Run ended: " + report.Status);
  std::cout << (opt.Json ? ReportJson(report, machine, statistics)
                         : ReportText(report, machine, statistics));
  return ExitCodeOf(report);
}

} // namespace

int main(int argc, char** argv) {
  InstallStopHandlers();
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    return Fail(OutOfMemoryMessage);
  }
}
