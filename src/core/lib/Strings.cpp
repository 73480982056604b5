/*
 * Hexadecimal formatting of bytes and words, and a strict decimal parser that reports the 1-based
 * character position where the text stopped being a number.
 */
#include "lib/Strings.h"

#include <limits>

#include "lib/Utf8.h"

namespace tarvel {

std::string HexByte(uint8_t b) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 15]};
}

std::string HexWord(uint16_t w) {
  return HexByte(static_cast<uint8_t>(w >> 8)) + HexByte(static_cast<uint8_t>(w & 0xFF));
}

bool StrToInt32(std::string_view s, int32_t& value, size_t* errorPos) {
  size_t i = 0;
  size_t charPos = 1; // 1-based character position of s[i]
  auto fail = [&](size_t pos) {
    if (errorPos) *errorPos = pos;
    return false;
  };
  while (i < s.size() && s[i] == ' ') ++i, ++charPos;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i, ++charPos;
  }
  // A text with no digits after its blanks and sign fails at the position just past them: " -"
  // fails at 3, and "" fails at 1.
  if (i >= s.size()) return fail(charPos);
  int64_t v = 0;
  // The negative limit is one larger, so "-2147483648" parses while "2147483648" does not.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  while (i < s.size()) {
    char c = s[i];
    if (c < '0' || c > '9') return fail(charPos);
    v = v * 10 + (c - '0');
    // Checked after every digit, so v stays below 2^35 and int64 cannot overflow; "2147483648"
    // fails at its tenth character.
    if (v > limit) return fail(charPos);
    ++i, ++charPos;
  }
  value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

} // namespace tarvel
