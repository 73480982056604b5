#pragma once
// The short texts about wisdom that the About window pages through.
#include <array>
#include <string_view>

namespace tarvel {

constexpr int WordsCount = 34;

// UTF-8, each a few sentences long.
extern const std::array<std::string_view, WordsCount> Words;

} // namespace tarvel
