#pragma once
#include <cstdint>
#include <string>

#include "ProgramRun.h"
#include "interpreter/Interpreter.h"

namespace tarvel {

std::string ReportText(const TRunReport& r, const TMachine& m, const TStatistics& s);
std::string ReportJson(const TRunReport& r, const TMachine& m, const TStatistics& s);
// A JSON string literal; invalid UTF-8 becomes U+FFFD so the output always parses.
std::string JsonString(const std::string& text);

} // namespace tarvel
