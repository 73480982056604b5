#pragma once
// The build's version, from the project definition.
#include <QString>

inline QString AppVersionText() { return QStringLiteral(TARVEL_VERSION); }
