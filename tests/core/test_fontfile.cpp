// The shipped font file: size and the glyphs the letter assignments and printing depend on.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using TGlyph = std::array<uint8_t, 8>;

class FontFile : public ::testing::Test {
protected:
  void SetUp() override {
    std::ifstream in(TARVEL_SOURCE_DIR "/data/8X8WIN1251.FNT", std::ios::binary);
    ASSERT_TRUE(in) << "font file missing";
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TGlyph Glyph(int code) const {
    TGlyph g{};
    for (int r = 0; r < 8; ++r) g[r] = bytes_[code * 8 + r];
    return g;
  }

  static bool Blank(const TGlyph& g) {
    for (uint8_t row : g)
      if (row != 0) return false;
    return true;
  }

  std::vector<uint8_t> bytes_;
};

TEST_F(FontFile, HasExactly256GlyphsOf8Rows) { EXPECT_EQ(bytes_.size(), 2048u); }

// The letter assignments recognise a capital by comparing video memory with its glyph, so every
// capital must be drawn and no two may look alike.
TEST_F(FontFile, CyrillicCapitalsAreDrawnAndDistinct) {
  ASSERT_EQ(bytes_.size(), 2048u);
  for (int c = 0xC0; c <= 0xDF; ++c) {
    EXPECT_FALSE(Blank(Glyph(c))) << "code " << std::hex << c;
    for (int other = c + 1; other <= 0xDF; ++other)
      EXPECT_NE(Glyph(c), Glyph(other)) << "codes " << std::hex << c << " and " << other;
  }
}

TEST_F(FontFile, PrintableAsciiIsDrawnAndSpaceIsBlank) {
  ASSERT_EQ(bytes_.size(), 2048u);
  for (int c = 0x21; c <= 0x7E; ++c) EXPECT_FALSE(Blank(Glyph(c))) << "code " << std::hex << c;
  EXPECT_TRUE(Blank(Glyph(0x20)));
}

} // namespace
