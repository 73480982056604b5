#pragma once
// Every colour the workbench chooses itself, in its two themes: the normal one and "Высокий
// контраст". Each colour is given with the background it is drawn on, and the pair must reach a
// contrast ratio: texts 4.5:1 (7:1 in high contrast), pictures 3:1 (7:1). The widgets read the
// live colours through ThemeColors(), so a change of theme reaches them at their next paint.
#include <QColor>
#include <QPalette>
#include <vector>

namespace tarvel {

struct TThemeColors {
  QColor MessageOk;    // "Ok", verdicts: on the message box's base
  QColor MessageError; // errors, a refusal's reason
  QColor MessageBase;
  QColor TaskReason; // under the task: why the run was refused, on the task window
  QColor TaskWindow;
  QColor GridSet; // the task's letter grid: a cell to light, the outline, on the window
  QColor GridLine;
  QColor MonitorPixel; // a lit pixel on the monitor's screen
  QColor MonitorScreen;
  QColor EditorHint; // "Здесь должна быть программа" on the editor's paper
  QColor EditorPaper;
  QColor EditorText;
  QColor CurrentLine; // the current line's background (text in EditorText)
  QColor ErrorLine;
  QColor MarkFill; // breakpoint dot and error arrow in the editor's margin
  QColor MarginPaper;
};

// The least ratios a pair must reach.
constexpr double TextContrast = 4.5;
constexpr double PictureContrast = 3.0;
constexpr double HighContrast = 7.0;

struct TColorPair {
  const char* Name;
  QColor TThemeColors::*Colour;
  QColor TThemeColors::*Background;
  bool Text; // text (4.5:1) or a picture (3:1); both 7:1 in high contrast
};
// Every pair the workbench draws, for the contrast test and for fitting to a desktop palette.
const std::vector<TColorPair>& ColorPairs();

const TThemeColors& NormalTheme();
const TThemeColors& HighContrastTheme();

// The colours in use now. The references stay valid: a theme change rewrites them in place.
const TThemeColors& ThemeColors();
bool HighContrastOn();
// Switches the theme. With Desktop a palette of the desktop that is already of high contrast,
// that palette is kept and the workbench's colours are fitted to its backgrounds; otherwise the
// high-contrast theme brings its own palette (black on white), and the normal theme gives the
// desktop's back.
void SetHighContrast(bool on);

// WCAG relative luminance and contrast ratio (1 … 21).
double RelativeLuminance(const QColor& c);
double ContrastRatio(const QColor& a, const QColor& b);
// Colour, darkened or lightened (towards the end that contrasts more with Background) just
// enough to reach Ratio against it.
QColor Readable(const QColor& colour, const QColor& background, double ratio);
// Whether a palette is of high contrast: window, base, button, tool tip and selection texts all
// at 7:1 and disabled text readable.
bool IsHighContrastPalette(const QPalette& palette);
// The application palette of the high-contrast theme.
QPalette HighContrastPalette();

} // namespace tarvel
