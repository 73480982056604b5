#pragma once
// A drawing that is almost the asked one: the letters found with exactly one pixel row, or one
// pixel column, different. Said to the pupil instead of "не найдена", so a slip is found fast.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvel {

struct TNearMiss {
  bool Found = false;
  int32_t X = 0;      // the first letter's byte column
  int32_t Y = 0;      // its top pixel row
  int32_t Letter = 0; // which letter of the word differs, 0 for the first
  int32_t Row = 0;    // the differing pixel row of that letter, 1 … 8, or 0
  int32_t Column = 0; // the differing pixel column of that letter, 1 … 8, or 0
};

// Searches the video memory (WidthBytes bytes a pixel row, Height rows) for the rasters side by
// side with exactly one row or one column of one letter wrong; the first such place, from the
// top left. A place whose right rows are all blank is no near miss.
TNearMiss FindNearMiss(const std::vector<uint8_t>& memory, int32_t widthBytes, int32_t height,
                       const std::vector<std::array<uint8_t, 8>>& rasters);

// "… найдена в клетке x=3, y=1, но строка 5 отличается"; What is "буква Ь" or "слово МИР".
std::string NearMissText(const std::string& what, bool word, const TNearMiss& miss);

} // namespace tarvel
