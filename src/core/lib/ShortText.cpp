/*
 * Cuts a text after MaxChars characters, counting each invalid byte as one through DecodeAt, and
 * appends "…" only when bytes remain.
 */
#include "lib/ShortText.h"

#include "lib/Utf8.h"

namespace tarvel {

std::string Shortened(std::string_view text, size_t maxChars) {
  size_t i = 0;
  for (size_t chars = 0; i < text.size() && chars < maxChars; ++chars) {
    char32_t cp;
    i += static_cast<size_t>(utf8::DecodeAt(text, i, cp));
  }
  if (i >= text.size()) return std::string(text);
  return std::string(text.substr(0, i)) + "…";
}

} // namespace tarvel
