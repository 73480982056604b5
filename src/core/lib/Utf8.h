#pragma once
// UTF-8 text helpers: positions and lengths count characters, case follows Unicode rules.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::utf8 {

// Decodes the whole text into code points; invalid bytes become U+FFFD each.
std::vector<char32_t> Decode(std::string_view s);
std::string Encode(char32_t cp);
std::string Encode(const std::vector<char32_t>& cps);

// Decodes one character at byte offset i; returns its length in bytes (>= 1).
int DecodeAt(std::string_view s, size_t i, char32_t& cp);

size_t Length(std::string_view s); // in characters
// 1-based character position of the first occurrence of ch, 0 when absent.
size_t CharPos(std::string_view s, char32_t ch);
// Characters [from, from + count) (0-based character indexes).
std::string Substr(std::string_view s, size_t from, size_t count = std::string::npos);

std::string Upper(std::string_view s);
char32_t UpperChar(char32_t cp);
bool IsLetter(char32_t cp);
bool IsDigit(char32_t cp); // Unicode decimal digit (Nd)

// Removes leading and trailing blanks and control characters (code <= 32), as the classic Trim
// does.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Equality of two texts after Unicode upper-casing.
bool SameTextUpper(std::string_view a, std::string_view b);

} // namespace tarvel::utf8

namespace tarvel {
// Text cut to at most MaxBytes without splitting a UTF-8 character; "…" marks a cut when Mark.
std::string CutUtf8(std::string_view text, size_t maxBytes, bool mark = true);
} // namespace tarvel
