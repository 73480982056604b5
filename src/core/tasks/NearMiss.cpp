#include "tasks/NearMiss.h"

#include <bit>

namespace tarvel {

namespace {

constexpr int32_t MinLitPixels = 4;

// How a letter differs at a place: in how many rows (the last of them), in which bits.
struct TLetterDiff {
  int32_t Rows = 0;
  int32_t Row = 0;
  uint8_t Columns = 0; // the bits that differ, over all rows
  int32_t Lit = 0;     // the letter's pixels that are lit on the screen too
  bool Outside = false;
};

TLetterDiff Compare(const std::vector<uint8_t>& memory, int32_t widthBytes, int32_t x, int32_t y,
                    const std::array<uint8_t, 8>& raster) {
  TLetterDiff d;
  for (int32_t i = 0; i < 8; ++i) {
    const int64_t address = int64_t(y + i) * widthBytes + x;
    if (address < 0 || size_t(address) >= memory.size()) {
      d.Outside = true;
      return d;
    }
    const uint8_t diff = memory[size_t(address)] ^ raster[size_t(i)];
    d.Lit += std::popcount(unsigned(memory[size_t(address)] & raster[size_t(i)]));
    if (diff != 0) {
      ++d.Rows;
      d.Row = i + 1;
      d.Columns |= diff;
    }
  }
  return d;
}

} // namespace

TNearMiss FindNearMiss(const std::vector<uint8_t>& memory, int32_t widthBytes, int32_t height,
                       const std::vector<std::array<uint8_t, 8>>& rasters) {
  const auto letters = int32_t(rasters.size());
  if (letters == 0) return {};
  for (int32_t y = 0; y <= height - 8; ++y)
    for (int32_t x = 0; x + letters <= widthBytes; ++x) {
      TNearMiss miss;
      int32_t wrongLetters = 0, lit = 0;
      bool possible = true;
      for (int32_t k = 0; k < letters && possible; ++k) {
        const TLetterDiff d = Compare(memory, widthBytes, x + k, y, rasters[size_t(k)]);
        lit += d.Lit;
        if (d.Outside) possible = false;
        if (d.Rows == 0) continue;
        ++wrongLetters;
        miss.Letter = k;
        if (d.Rows == 1) {
          miss.Row = d.Row;
        } else if (std::popcount(unsigned(d.Columns)) == 1) {
          miss.Column = 8 - std::countr_zero(unsigned(d.Columns)); // bit 7 is the leftmost pixel
        } else {
          possible = false;
        }
      }
      // Some of the letter drawn, so a blank screen is not "almost" a thin letter.
      if (possible && wrongLetters == 1 && lit >= MinLitPixels) {
        miss.Found = true;
        miss.X = x;
        miss.Y = y;
        return miss;
      }
    }
  return {};
}

std::string NearMissText(const std::string& what, bool word, const TNearMiss& miss) {
  const std::string where =
      miss.Y % 8 == 0
          ? "в клетке x=" + std::to_string(miss.X) + ", y=" + std::to_string(miss.Y / 8)
          : "в столбце x=" + std::to_string(miss.X) + " со строки точек " + std::to_string(miss.Y);
  const std::string part = miss.Row > 0 ? "строка " + std::to_string(miss.Row)
                                        : "столбец " + std::to_string(miss.Column);
  const std::string inLetter = word ? " в букве " + std::to_string(miss.Letter + 1) : "";
  return what + (word ? " найдено " : " найдена ") + where + ", но" + inLetter + " " + part +
         " отличается";
}

} // namespace tarvel
