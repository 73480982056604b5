#pragma once
// Number and operand texts, without side effects: shared by the interpreter's text path and the
// decoding of lines.
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvel::numbers {

constexpr int64_t kMaxNumber = 2147483647;

// Converts Param in Base (10, 16 or 8). Value holds the value reached so far, also on failure.
// Returns an empty text on success, else the message.
std::string ParseBase(std::string_view param, int base, int64_t& value);

// The number syntax: suffix H (hexadecimal), O (octal), else decimal. Empty text on success.
std::string ParseNumber(std::string_view param, int64_t& value);

// Register index 0..3 for the operand names A..D in any case, else -1.
int RegisterIndex(std::string_view name);

// Splits at the first "+" or "-" (whichever comes first): Op is 0 when there is none.
struct TSplit {
  std::string_view Left, Right;
  char Op = 0;
};
TSplit SplitOperator(std::string_view text);

std::string_view TrimView(std::string_view s);

// A text quoted in a message: past kQuoteLength characters it is cut and ends with "…".
constexpr size_t kQuoteLength = 100;
std::string Quoted(std::string_view text);

} // namespace tarvel::numbers
