#pragma once
// The texts that tell how a run ended, shown by the window and printed by the runner alike.
#include <cstdint>
#include <string>

#include "lib/Status.h"

namespace tarvel {

inline const char* const StoppedText = "Остановлено";

// The message of a failed line: its status, " в строке " and the 1-based line number.
std::string LineErrorText(const Status& message, int32_t lNum);

// A run stopped before the 0-based line LNum, which carries a breakpoint.
std::string BreakpointText(int32_t lNum);

} // namespace tarvel
