#pragma once
// Every tarvel-run call after its options: one program or several, judged against a task
// (--task) or not, or a task handed out (--new-task).
#include <string>

#include "RunnerOptions.h"

namespace tarvel {

// Exit code: 0 finished (and met), 1 error, 2 usage or settings, 3 line limit, 4 not met, 5
// breakpoint, 130 stopped (the worst of all programs when there are several).
int RunPrograms(const TRunnerOptions& options, const std::string& executablePath);

} // namespace tarvel
