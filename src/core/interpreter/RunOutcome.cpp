/*
 * Formats run-ending messages, widening the 0-based line to 64 bits so adding one cannot overflow.
 */
#include "interpreter/RunOutcome.h"

namespace tarvel {

std::string LineErrorText(const Status& message, int32_t lNum) {
  return message + " в строке " + std::to_string(int64_t(lNum) + 1);
}

std::string BreakpointText(int32_t lNum) {
  return "Точка останова в строке " + std::to_string(int64_t(lNum) + 1);
}

} // namespace tarvel
