#pragma once
// Images of the workbench commands, by the command list's image index:
// 0 start, 1 stop, 2 new program, 3 load, 4 save, 5 show assignment.
#include <QIcon>

namespace tarvel {

// The desktop theme's icon when it has one, otherwise our own drawing (24 and 48 pixels).
// An unknown index gives a null icon.
QIcon ActionIcon(int imageIndex);

} // namespace tarvel
