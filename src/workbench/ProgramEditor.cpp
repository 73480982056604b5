#include "ProgramEditor.h"

#include <Qsci/qscicommandset.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScrollBar>
#include <QGuiApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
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
  if (info.family() == QStringLiteral("Courier New") || info.fixedPitch()) return info.family();
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// QScintilla sizes its styles in points; 16 pixels at the screen's logical resolution.
int PointsForPixels(int pixels) {
  qreal dpi = 96;
  if (QScreen* screen = QGuiApplication::primaryScreen()) dpi = screen->logicalDotsPerInchY();
  return std::max(1, qRound(pixels * 72.0 / dpi));
}

// The bookmark's digit, white and bold on a dark blue tab that fills the column's width.
QImage BookmarkImage(int n) {
  const int side = TProgramEditor::BookmarkMarginWidth - 6;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x20, 0x40, 0xA0));
  p.drawRoundedRect(QRectF(0, 0, side, side), 3, 3);
  QFont font(QStringLiteral("Sans Serif"));
  font.setBold(true);
  font.setPixelSize(side - 4);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QString::number(n));
  return image;
}

// A red mark in the bookmark column, smaller than a bookmark's tab so that one under it still
// shows its edge; Draw paints its shape on a square of the given side.
template <typename TDraw> QImage RedMarkImage(TDraw draw) {
  const int side = TProgramEditor::BookmarkMarginWidth - 6;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ThemeColors().MarkFill.darker(175), 1));
  p.setBrush(ThemeColors().MarkFill);
  draw(p, side);
  return image;
}

// A red dot: a breakpoint.
QImage BreakpointImage() {
  return RedMarkImage(
      [](QPainter& p, int side) { p.drawEllipse(QRectF(2.5, 2.5, side - 5, side - 5)); });
}

// A red arrow pointing at the failed line; drawn in front of a breakpoint's dot.
QImage ErrorImage() {
  return RedMarkImage([](QPainter& p, int side) {
    const QPointF arrow[] = {{1.5, 3.5}, {side - 1.5, side / 2.0}, {1.5, side - 3.5}};
    p.drawPolygon(arrow, 3);
  });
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
  setMarginMarkerMask(1, 0); // marks stay in their own column, off the line numbers
  setMargins(4);
  setMarginType(2, SymbolMargin); // a 2-pixel separator before the folding column
  setMarginWidth(2, 2);
  setMarginMarkerMask(2, 0);
  setFolding(PlainFoldStyle, 3);
  int bookmarkMask = 0;
  for (int n = 0; n < 10; ++n) {
    markerDefine(BookmarkImage(n), FirstBookmarkMarker + n);
    bookmarkMask |= 1 << (FirstBookmarkMarker + n);
  }
  setMarginMarkerMask(0, bookmarkMask | (1 << BreakpointMarker) | (1 << ErrorMarker));

  markerDefine(Background, HighlightMarker);
  markerDefine(Background, ErrorLineMarker);

  // Locked during a timed run, the editor keeps its text dark, so that the current line
  // stays readable on its green.
  QPalette locked = palette();
  locked.setColor(QPalette::Disabled, QPalette::Text,
                  locked.color(QPalette::Active, QPalette::Text));
  setPalette(locked);

  hintLabel_.setAttribute(Qt::WA_TransparentForMouseEvents);
  hintLabel_.hide();
  ApplyColors();

  connect(this, &QsciScintilla::textChanged, this, [this] { UpdateHintLabel(); });
  connect(this, &QsciScintilla::linesChanged, this, [this] { UpdateLineNumberWidth(); });
  connect(this, &QsciScintilla::marginClicked, this,
          [this](int margin, int line, Qt::KeyboardModifiers) {
            if (margin == 0) ToggleBreakpoint(line);
          });
  ApplyFont();
}

QStringList TProgramEditor::Lines() const {
  QString content = text();
  if (content.isEmpty()) return {};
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

int TProgramEditor::WidthForColumns(int columns) const {
  int gutter = 0;
  for (int m = 0; m < margins(); ++m) gutter += marginWidth(m);
  const int scrollBar = verticalScrollBar() ? verticalScrollBar()->sizeHint().width() : 0;
  return gutter + columns * QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) + scrollBar +
         2 * frameWidth() + 8;
}

void TProgramEditor::SetHighlightedLine(int line) {
  markerDeleteAll(HighlightMarker);
  if (line >= 0 && line < lines()) markerAdd(line, HighlightMarker);
}

void TProgramEditor::SetErrorLine(int line) {
  markerDeleteAll(ErrorMarker);
  markerDeleteAll(ErrorLineMarker);
  if (line < 0 || line >= lines()) return;
  markerAdd(line, ErrorMarker);
  markerAdd(line, ErrorLineMarker);
}

int TProgramEditor::ErrorLine() const { return markerFindNext(0, 1u << ErrorMarker); }

int TProgramEditor::HighlightedLine() const {
  int line = markerFindNext(0, 1u << HighlightMarker);
  return line;
}

int TProgramEditor::BookmarkLine(int n) const {
  return markerFindNext(0, 1u << (FirstBookmarkMarker + n));
}

void TProgramEditor::ToggleBookmark(int n) {
  int line = 0, index = 0;
  getCursorPosition(&line, &index);
  const int marker = FirstBookmarkMarker + n;
  const int was = BookmarkLine(n);
  markerDeleteAll(marker);
  if (was != line) markerAdd(line, marker);
}

void TProgramEditor::ToggleBreakpoint(int line) {
  if (line < 0 || line >= lines()) return;
  if (markersAtLine(line) & (1u << BreakpointMarker))
    markerDelete(line, BreakpointMarker);
  else
    markerAdd(line, BreakpointMarker);
  emit BreakpointsChanged();
}

void TProgramEditor::ClearBreakpoints() {
  if (BreakpointLines().empty()) return;
  markerDeleteAll(BreakpointMarker);
  emit BreakpointsChanged();
}

std::vector<int32_t> TProgramEditor::BreakpointLines() const {
  std::vector<int32_t> result;
  for (int line = markerFindNext(0, 1u << BreakpointMarker); line >= 0;
       line = markerFindNext(line + 1, 1u << BreakpointMarker))
    result.push_back(line);
  return result;
}

void TProgramEditor::GoToBookmark(int n) {
  int line = BookmarkLine(n);
  if (line < 0) return;
  setCursorPosition(line, 0);
  ensureLineVisible(line);
}

namespace {
// The digit of a bookmark key, also when Shift turned it into a symbol; -1 for other keys.
int BookmarkDigit(const QKeyEvent& e) {
  if (e.key() >= Qt::Key_0 && e.key() <= Qt::Key_9) return e.key() - Qt::Key_0;
  static const QString shifted = QStringLiteral(")!@#$%^&*(");
  int i = e.text().isEmpty() ? -1 : int(shifted.indexOf(e.text().at(0)));
  if (i >= 0) return i;
  // X11 key codes of the digit row, 1 ... 9 then 0, whatever the layout.
  const quint32 code = e.nativeScanCode();
  if (code >= 10 && code <= 19) return int((code - 9) % 10);
  return -1;
}
} // namespace

void TProgramEditor::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) && !hasSelectedText()) {
    // As the menu command: copying nothing empties the clipboard, so a later paste does not
    // bring back an old text.
    QGuiApplication::clipboard()->setText(QString());
    event->accept();
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    int digit = BookmarkDigit(*event);
    if (digit >= 0) {
      if (mods & Qt::ShiftModifier)
        ToggleBookmark(digit);
      else
        GoToBookmark(digit);
      event->accept();
      return;
    }
  }
  // Ctrl with + (or =, the same key) or - makes the font larger or smaller, on the main keyboard
  // as on the keypad: the window's own font size, not a second zoom of the editor's.
  if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: step = 1; break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: step = -1; break;
    default: break;
    }
    if (step != 0) {
      emit CtrlWheel(step);
      event->accept();
      return;
    }
  }
  // A combination with Ctrl or Alt is a command, never text: one that no command of the
  // editor's own takes types nothing into the program (Ctrl and Alt together stay, as AltGr is
  // that on some systems).
  const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  if (ctrl != alt && !event->text().isEmpty() && event->text().at(0).isPrint() &&
      !standardCommands()->boundTo(event->key() | int(mods))) {
    event->accept();
    return;
  }
  // Undo goes back a word or a line at a time: a space, a comma or Enter closes the group
  // of typing before it.
  const QString typed = event->text();
  if (typed.size() == 1 && (typed[0].isSpace() || typed[0] == ',' || typed[0] == ';') &&
      !isReadOnly()) {
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_ENDUNDOACTION);
  }
  QsciScintilla::keyPressEvent(event);
}

void TProgramEditor::wheelEvent(QWheelEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    // Our zoom replaces QScintilla's own Ctrl+wheel zoom, which would zoom a second time.
    int delta = event->angleDelta().y();
    if (delta != 0) emit CtrlWheel(delta);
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
    // The viewport starts under the gutter: place the hint where the text begins, and wrap it
    // within the editor's width.
    int gutter = 0;
    for (int m = 0; m < margins(); ++m) gutter += marginWidth(m);
    const int width = std::max(1, viewport()->width() - gutter - 8);
    hintLabel_.setWordWrap(true);
    hintLabel_.setGeometry(gutter + 4, 2, width, hintLabel_.heightForWidth(width));
  }
  hintLabel_.setVisible(show);
}

void TProgramEditor::UpdateLineNumberWidth() {
  int digits = std::max(2, int(QString::number(std::max(1, lines())).size()));
  setMarginWidth(1, QString(digits + 1, QLatin1Char('0')));
}

void TProgramEditor::ApplyColors() {
  markerDefine(BreakpointImage(), BreakpointMarker);
  markerDefine(ErrorImage(), ErrorMarker);
  setMarkerBackgroundColor(CurrentLineColor, HighlightMarker);
  setMarkerBackgroundColor(ErrorLineColor, ErrorLineMarker);
  hintLabel_.setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                               .arg(ThemeColors().EditorHint.name()));
  setPaper(palette().color(QPalette::Base));
  setColor(palette().color(QPalette::Text));
  setMarginsBackgroundColor(ThemeColors().MarginPaper);
  setMarginsForegroundColor(palette().color(QPalette::Text));
}

} // namespace tarvel
