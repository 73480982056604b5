#pragma once
// Colours of the monitor picture, shared by the screen and the printed page (a print finds the
// drawn image by the background colour). 24-bit values with red in the low byte: $FFC0C0 is
// red 192, green 192, blue 255.
#include <cstdint>

namespace tarvel {

constexpr uint32_t FrameColor = 0xC0C0C0;
// A lit pixel: a green dark enough to stand out 3:1 on the screen (it gives 4.3:1).
constexpr uint32_t PixelColor = 0x006400;
constexpr uint32_t ScreenColor = 0xFFC0C0;

// The same colour with red in the high byte (0xRRGGBB), as most drawing libraries take it.
constexpr uint32_t RgbFromBgr(uint32_t color) {
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

} // namespace tarvel
