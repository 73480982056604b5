#pragma once
// Colours of the machine's picture are 24-bit values with red in the low byte
// ($FFC0C0 is red 192, green 192, blue 255).
#include <QColor>
#include <cstdint>

namespace tarvel {

inline QColor ColorFromBgr(uint32_t color) {
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace tarvel
