#pragma once
// The machine's colours (red in the low byte) as Qt colours.
#include <QColor>
#include <cstdint>

#include "machine/MonitorColors.h"

namespace tarvel {

inline QColor ColorFromBgr(uint32_t color) { return QColor::fromRgb(QRgb(RgbFromBgr(color))); }

} // namespace tarvel
