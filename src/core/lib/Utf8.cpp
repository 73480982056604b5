/*
 * Provides UTF-8 helpers over utf8proc. DecodeAt is the step most of the others build on: it
 * advances at least one byte per call and turns each invalid byte into U+FFFD. Because of this,
 * lengths, positions and substrings count a bad byte as one character. ASCII is handled directly
 * in Length, UpperChar, Upper, IsLetter and IsDigit without the library. Trimming works on bytes,
 * and CutUtf8 limits bytes rather than characters.
 */
#include "lib/Utf8.h"

#include <utf8proc.h>

namespace tarvel::utf8 {

int DecodeAt(std::string_view s, size_t i, char32_t& cp) {
  utf8proc_int32_t c = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &c);
  // This also covers i at the end of the text. Returning 1 keeps every caller's loop moving.
  if (n <= 0) { // invalid byte: one replacement character per byte
    cp = 0xFFFD;
    return 1;
  }
  cp = static_cast<char32_t>(c);
  return static_cast<int>(n);
}

std::vector<char32_t> Decode(std::string_view s) {
  std::vector<char32_t> out;
  // Every code point takes at least one byte, so the byte count bounds the result.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    i += DecodeAt(s, i, cp);
    out.push_back(cp);
  }
  return out;
}

std::string Encode(char32_t cp) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
  // When the library encodes nothing, for example above U+10FFFF, a fixed three-byte sequence is
  // returned instead.
  if (n <= 0) return "\xEF\xBF\xBD";
  return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}

std::string Encode(const std::vector<char32_t>& cps) {
  std::string out;
  // One byte per code point is only a lower bound; longer characters make the string grow.
  out.reserve(cps.size());
  for (char32_t c : cps) out += Encode(c);
  return out;
}

size_t Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    // ASCII bytes are counted without decoding; each invalid byte counts as one character.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    i += DecodeAt(s, i, cp);
  }
  return n;
}

size_t CharPos(std::string_view s, char32_t ch) {
  size_t pos = 1;
  for (size_t i = 0; i < s.size(); ++pos) {
    char32_t cp;
    i += DecodeAt(s, i, cp);
    // Positions count invalid bytes as one character each, so searching for U+FFFD also matches
    // them; "xyz" with 'z' gives 3.
    if (cp == ch) return pos;
  }
  return 0;
}

std::string Substr(std::string_view s, size_t from, size_t count) {
  size_t i = 0, idx = 0;
  // A From past the end yields an empty text; the default count takes the rest. Substr("абв", 1,
  // 1) gives "б".
  while (i < s.size() && idx < from) {
    char32_t cp;
    i += DecodeAt(s, i, cp);
    ++idx;
  }
  size_t start = i;
  size_t taken = 0;
  while (i < s.size() && taken < count) {
    char32_t cp;
    i += DecodeAt(s, i, cp);
    ++taken;
  }
  return std::string(s.substr(start, i - start));
}

char32_t UpperChar(char32_t cp) {
  // Below 0x80 only a ... z change; other code points take utf8proc's single-character upper case.
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp)));
}

std::string Upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>((b >= 'a' && b <= 'z') ? b - 32 : b);
      ++i;
      continue;
    }
    char32_t cp;
    int n = DecodeAt(s, i, cp);
    // A real U+FFFD decodes with n = 3 and is upper-cased normally; only one-byte decoding
    // failures are copied raw.
    if (cp == 0xFFFD && n == 1)
      out += s[i]; // keep invalid bytes as they are
    else
      out += Encode(UpperChar(cp));
    i += n;
  }
  return out;
}

bool IsLetter(char32_t cp) {
  // Below 0x80 only the Latin letters count, so digits and '_' are not letters; above that any
  // letter category (Lu, Ll, Lt, Lm, Lo) counts.
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
  case UTF8PROC_CATEGORY_LU:
  case UTF8PROC_CATEGORY_LL:
  case UTF8PROC_CATEGORY_LT:
  case UTF8PROC_CATEGORY_LM:
  case UTF8PROC_CATEGORY_LO: return true;
  default: return false;
  }
}

bool IsDigit(char32_t cp) {
  if (cp < 0x80) return cp >= '0' && cp <= '9';
  return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_ND;
}

// Bytes of multibyte characters are 0x80 or higher, so trimming never cuts inside a character.
static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

bool SameTextUpper(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

} // namespace tarvel::utf8

namespace tarvel {

std::string CutUtf8(std::string_view text, size_t maxBytes, bool mark) {
  if (text.size() <= maxBytes) return std::string(text);
  // A limit too small for the mark cuts without it.
  const std::string ellipsis = mark && maxBytes >= std::string_view("…").size() ? "…" : "";
  // Room is kept for the mark, e.g. 12 bytes cut to 5 keep 2 bytes plus the 3-byte "…". The loop
  // below steps back to a character's first byte, so the result never exceeds MaxBytes.
  size_t n = maxBytes > ellipsis.size() ? maxBytes - ellipsis.size() : 0;
  while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n; // not inside a character
  return std::string(text.substr(0, n)) + ellipsis;
}

} // namespace tarvel
