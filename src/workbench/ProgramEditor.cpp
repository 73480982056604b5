#include "ProgramEditor.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>

namespace tarvel {

namespace {

constexpr int FontPixelHeight = 16;

QString EditorFontFamily() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  QFontInfo info(font);
  if (info.family() == QStringLiteral("Courier New") || info.fixedPitch())
    return info.family();
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// QScintilla sizes its styles in points; 16 pixels at the screen's logical resolution.
int PointsForPixels(int pixels) {
  qreal dpi = 96;
  if (QScreen* screen = QGuiApplication::primaryScreen())
    dpi = screen->logicalDotsPerInchY();
  return std::max(1, qRound(pixels * 72.0 / dpi));
}

} // namespace

TProgramEditor::TProgramEditor(QWidget* parent)
    : QsciScintilla(parent), fontFamily_(EditorFontFamily()),
      fontSize_(PointsForPixels(FontPixelHeight)), hintLabel_(viewport()) {
  setUtf8(true);
  setEolMode(EolUnix);
  SendScintilla(SCI_SETFONTQUALITY, SC_EFF_QUALITY_NON_ANTIALIASED);

  setMarginType(0, SymbolMargin);
  setMarginWidth(0, BookmarkMarginWidth);
  setMarginSensitivity(0, true);
  setMarginType(1, NumberMargin);
  setMarginLineNumbers(1, true);
  setFolding(PlainFoldStyle, 2);

  markerDefine(Background, HighlightMarker);
  setMarkerBackgroundColor(CurrentLineColor, HighlightMarker);

  hintLabel_.setAttribute(Qt::WA_TransparentForMouseEvents);
  hintLabel_.setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
  hintLabel_.hide();

  connect(this, &QsciScintilla::textChanged, this, [this] { UpdateHintLabel(); });
  connect(this, &QsciScintilla::linesChanged, this, [this] { UpdateLineNumberWidth(); });
  ApplyFont();
}

QStringList TProgramEditor::Lines() const {
  QString content = text();
  if (content.isEmpty())
    return {};
  content.remove(QLatin1Char('\r'));
  return content.split(QLatin1Char('\n'));
}

int TProgramEditor::LineCount() const { return length() == 0 ? 0 : lines(); }

void TProgramEditor::SetHint(const QString& hint) {
  hint_ = hint;
  setToolTip(hint);
  UpdateHintLabel();
}

void TProgramEditor::SetFontSize(int size) {
  fontSize_ = std::max(1, size);
  ApplyFont();
}

void TProgramEditor::SetHighlightedLine(int line) {
  markerDeleteAll(HighlightMarker);
  if (line >= 0 && line < lines())
    markerAdd(line, HighlightMarker);
}

int TProgramEditor::HighlightedLine() const {
  int line = markerFindNext(0, 1u << HighlightMarker);
  return line;
}

void TProgramEditor::keyPressEvent(QKeyEvent* event) {
  emit KeyDown(event->key(), event->modifiers());
  QsciScintilla::keyPressEvent(event);
}

void TProgramEditor::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // Our zoom replaces QScintilla's own Ctrl+wheel zoom, which would zoom a second time.
    int delta = event->angleDelta().y();
    if (delta != 0)
      emit CtrlWheel(delta);
    event->accept();
    return;
  }
  QsciScintilla::wheelEvent(event);
}

void TProgramEditor::resizeEvent(QResizeEvent* event) {
  QsciScintilla::resizeEvent(event);
  UpdateHintLabel();
}

void TProgramEditor::ApplyFont() {
  QFont font(fontFamily_);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPointSize(fontSize_);
  font.setStyleStrategy(QFont::NoAntialias);
  setFont(font);
  setMarginsFont(font);
  hintLabel_.setFont(font);
  UpdateLineNumberWidth();
  UpdateHintLabel();
}

void TProgramEditor::UpdateHintLabel() {
  bool show = !hint_.isEmpty() && length() == 0;
  if (show) {
    hintLabel_.setText(hint_);
    hintLabel_.adjustSize();
    // The viewport starts under the gutter: place the hint where the text begins.
    int gutter = 0;
    for (int m = 0; m < margins(); ++m) gutter += marginWidth(m);
    hintLabel_.move(gutter + 4, 2);
  }
  hintLabel_.setVisible(show);
}

void TProgramEditor::UpdateLineNumberWidth() {
  int digits = std::max(2, int(QString::number(std::max(1, lines())).size()));
  setMarginWidth(1, QString(digits + 1, QLatin1Char('0')));
}

} // namespace tarvel
