/*
 * Recognises the encoding of a file's bytes and converts them to UTF-8. DecodeText tries the
 * encodings in order: a UTF-8 mark, then a UTF-16 LE or BE mark, then NUL-free bytes. NUL-free
 * bytes are kept as strict UTF-8 when ValidUtf8 accepts them, and otherwise go through the
 * Windows-1251 table. Bytes with NULs are read as unmarked UTF-16 when Utf16WithoutMark finds them
 * plausible. The converters build their output through utf8::Encode, and any result still holding
 * a NUL is rejected.
 */
#include "lib/TextDecode.h"

#include <cstdint>

#include "lib/Utf8.h"

namespace tarvel {

namespace {

// Windows-1251 above 7FH; 98H is unassigned.
constexpr char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457,
    // C0H ... FFH: А ... я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    char32_t cp = 0, min = 0;
    // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start sequences of two, three and four bytes; a
    // stray continuation byte or any other lead fails here.
    if ((c & 0xE0) == 0xC0)
      len = 2, cp = c & 0x1F, min = 0x80;
    else if ((c & 0xF0) == 0xE0)
      len = 3, cp = c & 0x0F, min = 0x800;
    else if ((c & 0xF8) == 0xF0)
      len = 4, cp = c & 0x07, min = 0x10000;
    else
      return false;
    // A sequence cut off by the end of the text fails.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // C0 80 gives 0, below min 0x80 (an overlong form); ED A0 80 gives 0xD800, a surrogate; F4 90
    // 80 80 gives 0x110000, past the Unicode range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

char16_t Unit(std::string_view bytes, size_t i, bool bigEndian) {
  const unsigned char a = static_cast<unsigned char>(bytes[i]),
                      b = static_cast<unsigned char>(bytes[i + 1]);
  // Big-endian takes the first byte as the high one; the caller must leave two bytes at i.
  return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  // Only a capacity guess; the string grows past it when needed.
  out.reserve(bytes.size() * 3 / 2);
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t u = Unit(bytes, i, bigEndian);
    // A pair needs a second full unit: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
    // and i skips both units.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = Unit(bytes, i + 2, bigEndian);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += utf8::Encode(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate half without its partner becomes U+FFFD.
    out += utf8::Encode(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  if (i < bytes.size()) out += utf8::Encode(0xFFFD); // an odd last byte
  return out;
}

std::string FromCp1251(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // ASCII bytes pass unchanged; every byte from 0x80 up is looked up at index c - 0x80.
    if (c < 0x80)
      out += ch;
    else
      out += utf8::Encode(kCp1251[c - 0x80]);
  }
  return out;
}

// UTF-16 without a mark: NUL bytes only on one side of the pairs, every unit a printable
// character, a tab or a line end, surrogates paired, and either a line break or mostly Latin
// text. Binary data and UTF-8 text with a stray NUL fail one of these.
bool Utf16WithoutMark(std::string_view bytes, bool& bigEndian) {
  // An odd length or fewer than two bytes cannot be UTF-16 code units.
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
  bool evenNul = false, oddNul = false;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\0') (i % 2 ? oddNul : evenNul) = true;
  // NULs on both sides or on neither fail. NULs at even indexes mean the high byte comes first:
  // "A" saved as 00 41 is big-endian, and saved as 41 00 is little-endian.
  if (evenNul == oddNul) return false;
  bigEndian = evenNul;
  size_t units = 0, latin = 0;
  bool lineBreak = false, highPending = false;
  for (size_t i = 0; i < bytes.size(); i += 2, ++units) {
    const char16_t u = Unit(bytes, i, bigEndian);
    const bool high = u >= 0xD800 && u <= 0xDBFF, low = u >= 0xDC00 && u <= 0xDFFF;
    // A low surrogate must follow a high one, and a high one must be followed by a low one; a
    // mismatch either way fails.
    if (low != highPending) return false;
    highPending = high;
    // Control units other than tab, CR and LF fail, NUL units included.
    if (u < 0x20 && u != '\t' && u != '\r' && u != '\n') return false;
    if (u == '\n') lineBreak = true;
    if (u < 0x80) ++latin;
  }
  // A trailing unpaired high surrogate fails. Ten units with four ASCII units and no line break
  // fail, since 8 < 10.
  return !highPending && (lineBreak || 2 * latin >= units);
}

} // namespace

bool DecodeText(std::string_view bytes, std::string& text) {
  // substr clamps to the text, so marks longer than the input just do not match.
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  bool bigEndian = false;
  if (starts("\xEF\xBB\xBF"))
    text = bytes.substr(3);
  else if (starts("\xFF\xFE"))
    text = FromUtf16(bytes.substr(2), false);
  else if (starts("\xFE\xFF"))
    text = FromUtf16(bytes.substr(2), true);
  else if (bytes.find('\0') == std::string_view::npos)
    text = ValidUtf8(bytes) ? std::string(bytes) : FromCp1251(bytes);
  else if (Utf16WithoutMark(bytes, bigEndian))
    text = FromUtf16(bytes, bigEndian);
  else
    text.clear(), text.push_back('\0');
  // Catches NULs from every branch, for example a marked UTF-16 file holding the unit 0000.
  if (text.find('\0') == std::string::npos) return true;
  text.clear();
  return false;
}

} // namespace tarvel
