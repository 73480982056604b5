#pragma once
// Assignments in tarvel-run: judging one or several programs against a task (--task), and
// handing a task out (--new-task).
#include <string>

#include "RunnerOptions.h"

namespace tarvel {

// Whether the call needs this path rather than the plain single run.
bool UsesAssignments(const TRunnerOptions& options);
// Exit code: 0 met, 1 error, 2 usage or settings, 3 line limit, 4 not met (the worst of all
// programs when there are several).
int RunAssignments(const TRunnerOptions& options, const std::string& executablePath);

} // namespace tarvel
