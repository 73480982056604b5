/*
 * Keeps two fixed colour sets and one current set that the widgets read. SetHighContrast chooses
 * the application palette, then Fit copies that palette's backgrounds into the chosen set. Fit
 * then moves each pair listed by ColorPairs, through Readable, until it reaches its contrast
 * ratio. The result overwrites the current set in place, so references returned by ThemeColors
 * stay valid. Contrast is computed with the WCAG luminance formula.
 */
#include "Palette.h"

#include <QApplication>
#include <cmath>

#include "ColorUtil.h"

namespace tarvel {

namespace {

using C = TThemeColors;

// A function-local static, built once on first call; the monitor colours come from the BGR
// constants through ColorFromBgr.
const TThemeColors& NormalColors() {
  static const TThemeColors colors{
    .MessageOk = QColor(0, 128, 0),
    .MessageError = QColor(200, 0, 0),
    .MessageBase = QColor(255, 255, 255),
    .TaskReason = QColor(190, 0, 0),
    .TaskWindow = QColor(0xEF, 0xEF, 0xEF),
    .GridSet = QColor(0x60, 0x60, 0x60),
    .GridLine = QColor(0, 0, 0),
    .MonitorPixel = ColorFromBgr(PixelColor),
    .MonitorScreen = ColorFromBgr(ScreenColor),
    .EditorHint = QColor(0x66, 0x66, 0x66),
    .EditorPaper = QColor(255, 255, 255),
    .EditorText = QColor(0, 0, 0),
    .CurrentLine = QColor(0x50, 0xE0, 0x50),
    .ErrorLine = QColor(0xFF, 0xD0, 0xD0),
    .MarkFill = QColor(0xE0, 0x10, 0x10),
    .MarginPaper = QColor(0xEF, 0xEF, 0xEF),
  };
  return colors;
}

// Black on white; the monitor keeps its screen (a print finds the picture by it) and its
// pixels turn dark.
const TThemeColors& HighColors() {
  // Built once like the normal set; only SetHighContrast copies it into the current set.
  static const TThemeColors colors{
    .MessageOk = QColor(0, 80, 0),
    .MessageError = QColor(140, 0, 0),
    .MessageBase = QColor(255, 255, 255),
    .TaskReason = QColor(140, 0, 0),
    .TaskWindow = QColor(255, 255, 255),
    .GridSet = QColor(0, 0, 0),
    .GridLine = QColor(0, 0, 0),
    .MonitorPixel = QColor(0, 40, 0),
    .MonitorScreen = ColorFromBgr(ScreenColor),
    .EditorHint = QColor(0x40, 0x40, 0x40),
    .EditorPaper = QColor(255, 255, 255),
    .EditorText = QColor(0, 0, 0),
    .CurrentLine = QColor(0x50, 0xE0, 0x50),
    .ErrorLine = QColor(0xFF, 0xD0, 0xD0),
    .MarkFill = QColor(140, 0, 0),
    .MarginPaper = QColor(255, 255, 255),
  };
  return colors;
}

// Starts as the unfitted normal set; until SetHighContrast runs, no palette background has been
// applied to it.
TThemeColors& Current() {
  static TThemeColors current = NormalColors();
  return current;
}

// Changed only by SetHighContrast, and read through HighContrastOn.
bool highContrast = false;

// The backgrounds a desktop palette decides; the rest (the monitor, the line marks) are ours.
void TakeBackgrounds(TThemeColors& t, const QPalette& p) {
  // The editor's text colour is taken from the palette too, so the editor pairs below start from
  // the desktop's text.
  t.MessageBase = p.color(QPalette::Active, QPalette::Base);
  t.TaskWindow = p.color(QPalette::Active, QPalette::Window);
  t.EditorPaper = p.color(QPalette::Active, QPalette::Base);
  t.EditorText = p.color(QPalette::Active, QPalette::Text);
  t.MarginPaper = p.color(QPalette::Active, QPalette::Button);
}

// Every pair brought to its ratio on these backgrounds: the colour moves, or the background
// where it is the workbench's own and the colour the desktop's (the editor's text on the
// current line).
TThemeColors Fit(TThemeColors t, const QPalette& palette, bool high) {
  // Pairs are fitted in ColorPairs order, so EditorText is fitted to EditorPaper before the
  // current-line and error-line pairs use it.
  TakeBackgrounds(t, palette);
  for (const TColorPair& pair : ColorPairs()) {
    // In high contrast every pair needs 7:1; otherwise text needs 4.5:1 and pictures 3:1.
    const double need = high ? HighContrast : pair.Text ? TextContrast : PictureContrast;
    // EditorText is shared by three pairs, so for the two line backgrounds the background is
    // moved; moving the text again could break its ratio on the paper.
    if (pair.Background == &C::CurrentLine || pair.Background == &C::ErrorLine)
      t.*pair.Background = Readable(t.*pair.Background, t.*pair.Colour, need);
    else
      t.*pair.Colour = Readable(t.*pair.Colour, t.*pair.Background, need);
  }
  return t;
}

// Converts an sRGB channel to linear light; 128 gives 0.502, then ((0.502 + 0.055) / 1.055)^2.4 ≈
// 0.216.
double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

const std::vector<TColorPair>& ColorPairs() {
  // Each entry joins a colour member to its background member through member pointers, so Fit and
  // a contrast test can walk all pairs generically.
  static const std::vector<TColorPair> pairs = {
      {"сообщение «Ok»", &C::MessageOk, &C::MessageBase, true},
      {"сообщение об ошибке", &C::MessageError, &C::MessageBase, true},
      {"причина отказа под заданием", &C::TaskReason, &C::TaskWindow, true},
      {"клетка образца буквы", &C::GridSet, &C::TaskWindow, false},
      {"контур клеток образца", &C::GridLine, &C::TaskWindow, false},
      {"точка монитора", &C::MonitorPixel, &C::MonitorScreen, false},
      {"подсказка в пустом редакторе", &C::EditorHint, &C::EditorPaper, true},
      {"текст программы", &C::EditorText, &C::EditorPaper, true},
      {"текст текущей строки", &C::EditorText, &C::CurrentLine, true},
      {"текст строки с ошибкой", &C::EditorText, &C::ErrorLine, true},
      {"метка останова и ошибки", &C::MarkFill, &C::MarginPaper, false},
  };
  return pairs;
}

const TThemeColors& NormalTheme() { return NormalColors(); }
const TThemeColors& HighContrastTheme() { return HighColors(); }
const TThemeColors& ThemeColors() { return Current(); }
bool HighContrastOn() { return highContrast; }

void SetHighContrast(bool on) {
  // The desktop's palette is the one in use unless it is the one this set last.
  static QPalette desktop, set;
  static bool saved = false;
  // The desktop palette is captured again on the first call, or when something else has replaced
  // the palette since; otherwise the earlier desktop palette is kept, so turning the theme off
  // restores it.
  if (!saved || QApplication::palette() != set) {
    desktop = QApplication::palette();
    saved = true;
  }
  const bool desktopHigh = IsHighContrastPalette(desktop);
  // A desktop palette that already passes IsHighContrastPalette is kept even when switching on.
  const QPalette use = on && !desktopHigh ? HighContrastPalette() : desktop;
  // The palette is set only when it differs, which avoids a palette change reaching every widget
  // for nothing.
  if (QApplication::palette() != use) QApplication::setPalette(use);
  set = use;
  highContrast = on;
  Current() = Fit(on ? HighColors() : NormalColors(), use, on);
}

double RelativeLuminance(const QColor& c) {
  const QColor rgb = c.toRgb();
  // The weights sum to 1: white gives 1 and black gives 0.
  return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // Symmetric in its arguments; black on white gives 1.05 / 0.05 = 21, and equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour is mixed towards black or white, whichever contrasts more with the background, in 64
// integer steps, and the first step that reaches the ratio is returned. For example, a channel of
// 200 moving to black is 200 - 200 * 16 / 64 = 150 at step 16. Step 64 is the target itself, so a
// return after the loop means even the extreme misses the ratio.
QColor Readable(const QColor& colour, const QColor& background, double ratio) {
  if (ContrastRatio(colour, background) >= ratio) return colour;
  const QColor target = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background)
                            ? QColor(Qt::black)
                            : QColor(Qt::white);
  const QColor from = colour.toRgb();
  constexpr int Steps = 64;
  for (int i = 1; i <= Steps; ++i) {
    const auto mix = [&](int a, int b) { return a + (b - a) * i / Steps; };
    const QColor c(mix(from.red(), target.red()), mix(from.green(), target.green()),
                   mix(from.blue(), target.blue()));
    if (ContrastRatio(c, background) >= ratio) return c;
  }
  return target;
}

bool IsHighContrastPalette(const QPalette& p) {
  const auto ratio = [&](QPalette::ColorRole fg, QPalette::ColorRole bg,
                         QPalette::ColorGroup group = QPalette::Active) {
    return ContrastRatio(p.color(group, fg), p.color(group, bg));
  };
  // Every active text pair must reach 7:1; disabled window text needs only 4.5:1.
  return ratio(QPalette::WindowText, QPalette::Window) >= HighContrast &&
         ratio(QPalette::Text, QPalette::Base) >= HighContrast &&
         ratio(QPalette::ButtonText, QPalette::Button) >= HighContrast &&
         ratio(QPalette::HighlightedText, QPalette::Highlight) >= HighContrast &&
         ratio(QPalette::ToolTipText, QPalette::ToolTipBase) >= HighContrast &&
         ratio(QPalette::WindowText, QPalette::Window, QPalette::Disabled) >= TextContrast;
}

QPalette HighContrastPalette() {
  // The dim grey has a luminance of about 0.095, about 7.2:1 on white, which is above the 4.5:1
  // that IsHighContrastPalette asks of disabled text.
  const QColor black(0, 0, 0), white(255, 255, 255), dim(0x57, 0x57, 0x57);
  QPalette p(black, white);
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button,
                                   QPalette::Light, QPalette::AlternateBase})
    p.setColor(role, white);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                   QPalette::BrightText, QPalette::Dark, QPalette::Shadow,
                                   QPalette::Mid})
    p.setColor(role, black);
  p.setColor(QPalette::Midlight, QColor(0xE0, 0xE0, 0xE0));
  p.setColor(QPalette::Highlight, QColor(0, 0, 0x80));
  p.setColor(QPalette::HighlightedText, white);
  p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE0));
  p.setColor(QPalette::ToolTipText, black);
  p.setColor(QPalette::Link, QColor(0, 0, 0xA0));
  p.setColor(QPalette::LinkVisited, QColor(0x50, 0, 0x80));
  p.setColor(QPalette::PlaceholderText, dim);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, dim);
  return p;
}

} // namespace tarvel
