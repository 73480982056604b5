#pragma once
// A text cut for showing: a message window lays out a long line without blanks in time that
// grows with the square of its length, so texts from outside are shortened before they are shown.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvel {

// At most MaxChars characters (UTF-8), followed by "…" when anything was cut.
std::string Shortened(std::string_view text, size_t maxChars);

} // namespace tarvel
