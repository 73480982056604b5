#pragma once
// The program editor: QScintilla set up as a plain monospaced editor with a bookmark column,
// line numbers, a thin separator and a folding column, bookmarks 0-9, breakpoints, one marker for
// the current-line highlight, a visible hint for the empty new program, and Ctrl+wheel zoom.
#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "Palette.h"

namespace tarvel {

// Background of the highlighted current line and of the line a run failed on, in the theme.
inline const QColor& CurrentLineColor = ThemeColors().CurrentLine;
inline const QColor& ErrorLineColor = ThemeColors().ErrorLine;

class TProgramEditor : public QsciScintilla {
  Q_OBJECT
public:
  static constexpr int HighlightMarker = 1;
  static constexpr int BookmarkMarginWidth = 24;
  static constexpr int FirstBookmarkMarker = 2; // bookmarks 0-9 use markers 2-11

  // Bookmark N (0-9): Ctrl+Shift+N sets it on the cursor's line (or removes it there),
  // Ctrl+N moves the cursor to it.
  void ToggleBookmark(int n);
  void GoToBookmark(int n);
  int BookmarkLine(int n) const; // -1 when not set

  // Breakpoints: a red dot in the bookmark column, drawn over a bookmark of the same line.
  // Markers, so they move with their lines; never part of the text.
  static constexpr int BreakpointMarker = 12;
  void ToggleBreakpoint(int line);
  void ClearBreakpoints();
  std::vector<int32_t> BreakpointLines() const; // 0-based, ascending

  explicit TProgramEditor(QWidget* parent = nullptr);

  // The program lines as the interpreter sees them: an empty text has no lines, otherwise
  // every line break starts a new line (a final break gives a final empty line).
  QStringList Lines() const;
  int LineCount() const;

  // The hint is the tool tip and, while the editor is empty, a grey text in its top left.
  void SetHint(const QString& hint);
  QString Hint() const { return hint_; }

  // The width that shows Columns characters of a line beside the margins and the scroll bar.
  int WidthForColumns(int columns) const;
  // Font size in points; never below 1.
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size);
  // The theme's colours: the hint, the marks of breakpoints and errors, the line tints.
  void ApplyColors();

  // Marks editor line Line (0-based) as the current line; -1 removes the mark.
  void SetHighlightedLine(int line);
  int HighlightedLine() const;

  // Marks editor line Line (0-based) as the one a run failed on: a red mark in the bookmark
  // column and a tinted line; -1 removes the mark.
  static constexpr int ErrorMarker = 13;
  static constexpr int ErrorLineMarker = 14;
  void SetErrorLine(int line);
  int ErrorLine() const;

signals:
  // A wheel step with Ctrl held (delta < 0: down).
  void CtrlWheel(int delta);
  void BreakpointsChanged();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void ApplyFont();
  void UpdateHintLabel();
  void UpdateLineNumberWidth();

  QString fontFamily_;
  int fontSize_ = 12;
  QString hint_;
  QLabel hintLabel_;
};

} // namespace tarvel
