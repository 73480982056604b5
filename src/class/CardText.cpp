/*
 * Fits free text into a pixel width by Qt font metrics. ElideWords cuts at the last space whose
 * head, with trailing punctuation stripped, fits beside the ellipsis. FitLines wraps with
 * QTextLayout and gives everything from its last allowed line onward to ElideWords. FitFont
 * shrinks the point size in half-point steps, and PlainTip escapes text into a pre-wrap paragraph.
 */
#include "CardText.h"

#include <QFontMetrics>
#include <QTextLayout>

namespace tarvel {

namespace {
const QString Ellipsis = QStringLiteral("…");
}

QString ElideWords(const QString& text, const QFont& font, int width) {
  const QFontMetrics fm(font);
  const QString simple = text.simplified();
  if (fm.horizontalAdvance(simple) <= width) return simple;
  const int room = width - fm.horizontalAdvance(Ellipsis);
  // Spaces are tried from the last one backwards, so the longest fitting head wins; simplified()
  // left single spaces only, and lastIndexOf returning -1 ends the loop.
  for (qsizetype end = simple.lastIndexOf(QLatin1Char(' ')); end > 0;
       end = simple.lastIndexOf(QLatin1Char(' '), end - 1)) {
    QString head = simple.left(end);
    // A word ending in a stop or a colon gives the ellipsis nothing to hang on: drop it too.
    while (!head.isEmpty() && QStringLiteral(",:;—-").contains(head.back())) head.chop(1);
    if (fm.horizontalAdvance(head) <= room) return head + Ellipsis;
  }
  // No head fits (a single long word, or a very small width): Qt cuts inside the text instead.
  return fm.elidedText(simple, Qt::ElideRight, width);
}

QStringList FitLines(const QString& text, const QFont& font, int width, int maxLines) {
  const QString simple = text.simplified();
  QTextLayout layout(simple, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // With maxLines 1 the first line takes the whole text; with maxLines 0 or less this never
    // matches and every wrapped line is kept.
    if (lines.size() == maxLines - 1) {
      // The last line allowed takes the rest of the text, elided when it is longer.
      lines << ElideWords(simple.mid(line.textStart()), font, width);
      break;
    }
    lines << simple.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

QFont FitFont(const QString& text, const QFont& font, int width) {
  QFont f = font;
  // A font sized in pixels reports pointSizeF() of -1 and is returned unchanged.
  if (font.pointSizeF() <= 0) return f;
  // A 12 pt font steps 11.5, 11, … down to 9; then 8.5 is below 9 and the loop stops even if the
  // text still overflows.
  const qreal smallest = font.pointSizeF() * 0.75;
  while (QFontMetrics(f).horizontalAdvance(text) > width && f.pointSizeF() - 0.5 >= smallest)
    f.setPointSizeF(f.pointSizeF() - 0.5);
  return f;
}

QString PlainTip(const QString& text) {
  // Escaping turns <, > and & into entities, and pre-wrap keeps the text's own spaces and line
  // breaks.
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

} // namespace tarvel
