#pragma once
#include <cstdint>
#include <string>

#include "interpreter/Interpreter.h"

namespace tarvel {

struct TRunReport {
  std::string Status; // "Ok", or the message with " в строке N"
  std::string State;  // "finished", "error", "limit", "breakpoint" or "stopped"
  int32_t Line = 0;   // 1-based failing or breakpoint line, 0 when none
  uint64_t LinesExecuted = 0;
  double Seconds = 0;
};

std::string ReportText(const TRunReport& r, const TMachine& m, const TStatistics& s);
std::string ReportJson(const TRunReport& r, const TMachine& m, const TStatistics& s);
// A JSON string literal; invalid UTF-8 becomes U+FFFD so the output always parses.
std::string JsonString(const std::string& text);

} // namespace tarvel
