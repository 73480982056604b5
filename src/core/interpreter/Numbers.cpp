/*
 * Parses the interpreter's number syntax and splits operand text, touching no state. ParseNumber
 * picks the base from an ASCII suffix and hands the rest to ParseBase, which decodes UTF-8 code
 * points one by one. ParseBase returns an empty text on success or an error message, with long
 * inputs cut by Quoted. TrimView, SplitOperator and RegisterIndex break operand text into a left
 * part, a sign and a right part, and map A..D names to register indexes.
 */
#include "interpreter/Numbers.h"

#include "lib/Utf8.h"

namespace tarvel::numbers {

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string Quoted(std::string_view text) {
  size_t i = 0;
  // Counts code points, not bytes, so i ends at the byte offset just past the first kQuoteLength
  // characters.
  for (size_t chars = 0; i < text.size() && chars < kQuoteLength; ++chars) {
    char32_t cp;
    i += static_cast<size_t>(utf8::DecodeAt(text, i, cp));
  }
  // A text that fits is returned whole, with no "…".
  if (i >= text.size()) return std::string(text);
  return std::string(text.substr(0, i)) + "…";
}

std::string ParseBase(std::string_view param, int base, int64_t& value) {
  value = 0;
  // Empty decimal text passes as 0; an empty text before an H or O suffix, as in "H", is an error.
  if (param.empty() && base != 10) return "Отсутствует число";
  for (size_t i = 0; i < param.size();) {
    char32_t cp;
    int n = utf8::DecodeAt(param, i, cp);
    int d = -1;
    // Any decimal digit gets a value here, and hex letters only in base 16; a digit too large for
    // the base, such as 8 in octal, is refused below.
    if (cp >= '0' && cp <= '9')
      d = static_cast<int>(cp - '0');
    else if (base == 16 && cp >= 'A' && cp <= 'F')
      d = static_cast<int>(cp - 'A' + 10);
    else if (base == 16 && cp >= 'a' && cp <= 'f')
      d = static_cast<int>(cp - 'a' + 10);
    if (d < 0 || d >= base) {
      // The offending character as written for decimal numbers, upper-cased otherwise.
      std::string c = base == 10 ? std::string(param.substr(i, static_cast<size_t>(n)))
                                 : utf8::Upper(param.substr(i, static_cast<size_t>(n)));
      return "Неверный символ " + c + " в параметре " + Quoted(param);
    }
    // The check comes before the update, so value stays at most kMaxNumber and value*16+15 cannot
    // overflow int64; "2147483648" fails at its last digit, since 214748364*10+8 is too large.
    if (value * base + d > kMaxNumber)
      return "Слишком большое число " + Quoted(param) + ": наибольшее допустимое число " +
             std::to_string(kMaxNumber);
    value = value * base + d;
    i += static_cast<size_t>(n);
  }
  return {};
}

std::string ParseNumber(std::string_view param, int64_t& value) {
  if (param.empty()) return "Отсутствует число";
  // Suffixes are ASCII, so the last byte decides (a continuation byte is never H or O).
  char last = param.back();
  // For example "1FH" is parsed as "1F" in base 16, giving 31, and "17o" as octal 15.
  if (last == 'H' || last == 'h') return ParseBase(param.substr(0, param.size() - 1), 16, value);
  if (last == 'O' || last == 'o') return ParseBase(param.substr(0, param.size() - 1), 8, value);
  return ParseBase(param, 10, value);
}

int RegisterIndex(std::string_view name) {
  if (name.size() != 1) return -1;
  char c = name[0];
  // Lower and upper case map alike: "c" and "C" both give 2.
  if (c >= 'a' && c <= 'd') return c - 'a';
  if (c >= 'A' && c <= 'D') return c - 'A';
  return -1;
}

TSplit SplitOperator(std::string_view text) {
  size_t plus = text.find('+'), minus = text.find('-');
  // npos is the largest size_t, so min picks whichever sign is found first; "D-1+2" splits at '-'
  // with Right "1+2".
  size_t pos = std::min(plus, minus);
  if (pos == std::string_view::npos) return {TrimView(text), {}, 0};
  return {TrimView(text.substr(0, pos)), TrimView(text.substr(pos + 1)), text[pos]};
}

} // namespace tarvel::numbers
