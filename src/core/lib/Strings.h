#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvel {

// Two upper-case hexadecimal digits, high nibble first ($0A gives "0A").
std::string HexByte(uint8_t b);
// HexByte of the high byte followed by HexByte of the low byte.
std::string HexWord(uint16_t w);

// The classic integer-text conversion: optional leading blanks, an optional sign, decimal digits,
// nothing after them; the value must fit 32 bits signed. On failure ErrorPos is the 1-based
// character position where the text stopped being a number (1 for an empty text).
bool StrToInt32(std::string_view s, int32_t& value, size_t* errorPos = nullptr);

} // namespace tarvel
