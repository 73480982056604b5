// A drawing one row or one column away from the asked letter or word says where and what.
#include <gtest/gtest.h>

#include "tasks/NearMiss.h"

namespace tarvel {
namespace {

constexpr int32_t Width = 10; // bytes a pixel row
constexpr int32_t Height = 24;
const std::array<uint8_t, 8> LetterA{0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x00};
const std::array<uint8_t, 8> LetterB{0x7C, 0x42, 0x42, 0x7C, 0x42, 0x42, 0x7C, 0x00};

std::vector<uint8_t> Draw(const std::vector<std::array<uint8_t, 8>>& letters, int32_t x, int32_t y) {
  std::vector<uint8_t> memory(size_t(Width * Height), 0);
  for (size_t k = 0; k < letters.size(); ++k)
    for (int32_t i = 0; i < 8; ++i) memory[size_t((y + i) * Width + x + int32_t(k))] = letters[k][size_t(i)];
  return memory;
}

TEST(NearMiss, OneRowOrColumnWrongSaysWhere) {
  struct TCase {
    const char* name;
    size_t letter;
    int32_t row;      // 0-based row to change
    uint8_t xorMask;  // applied to that row, or to every row for a column
    bool column;
    std::string text;
  };
  const std::vector<TCase> cases{
      {"row", 0, 4, 0x81, false, "буква А найдена в клетке x=3, y=1, но строка 5 отличается"},
      {"column", 0, 0, 0x20, true, "буква А найдена в клетке x=3, y=1, но столбец 3 отличается"},
      {"word", 1, 0, 0x01, false, "слово АБ найдено в клетке x=3, y=1, но в букве 2 строка 1 отличается"},
  };
  for (const TCase& c : cases) {
    const bool word = std::string(c.name) == "word";
    const std::vector<std::array<uint8_t, 8>> asked =
        word ? std::vector{LetterA, LetterB} : std::vector{LetterA};
    std::vector<uint8_t> memory = Draw(asked, 3, 8);
    for (int32_t i = 0; i < 8; ++i)
      if (c.column ? true : i == c.row)
        memory[size_t((8 + i) * Width + 3 + int32_t(c.letter))] ^= c.xorMask;
    const TNearMiss miss = FindNearMiss(memory, Width, Height, asked);
    ASSERT_TRUE(miss.Found) << c.name;
    EXPECT_EQ(NearMissText(word ? "слово АБ" : "буква А", word, miss), c.text) << c.name;
  }
}

TEST(NearMiss, FarOrBlankIsNoNearMiss) {
  std::vector<uint8_t> twoRows = Draw({LetterA}, 2, 0);
  twoRows[size_t(1 * Width + 2)] ^= 0xFF;
  twoRows[size_t(5 * Width + 2)] ^= 0x0F;
  EXPECT_FALSE(FindNearMiss(twoRows, Width, Height, {LetterA}).Found);
  EXPECT_FALSE(FindNearMiss(std::vector<uint8_t>(size_t(Width * Height)), Width, Height, {LetterA}).Found);
  // A place that would reach past the memory is not searched.
  EXPECT_FALSE(FindNearMiss(std::vector<uint8_t>(4), Width, Height, {LetterA}).Found);
}

} // namespace
} // namespace tarvel
