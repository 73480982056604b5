#pragma once
// Texts laid out on a card's narrow width so that nothing is cut mid-word: wrapped at word
// boundaries, and the last line that fits ends with "…" after a whole word (the card's tooltip
// holds the text whole). Texts a pupil sends are shown as plain text wherever Qt would guess
// markup (tooltips, labels).
#include <QFont>
#include <QString>
#include <QStringList>

namespace tarvel {

// Text shortened to Width at a word boundary with "…" (a single word too long for it is cut).
QString ElideWords(const QString& text, const QFont& font, int width);
// Text wrapped at word boundaries into at most MaxLines lines of Width; the last line elided
// by ElideWords when more text follows.
QStringList FitLines(const QString& text, const QFont& font, int width, int maxLines);
// Font made smaller (down to three quarters) until Text fits Width on one line.
QFont FitFont(const QString& text, const QFont& font, int width);
// Plain text as markup that shows it literally: for tooltips and labels that guess the format.
QString PlainTip(const QString& text);

} // namespace tarvel
