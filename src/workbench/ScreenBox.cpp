#include "ScreenBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QScreen>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "ColorUtil.h"
#include "Palette.h"
#include "machine/Machine.h"

namespace tarvel {

namespace {

constexpr int PanelTitleOffset = 52; // below the monitor: H * S + offset
constexpr int PanelRowsOffset = 68;
constexpr int PanelFlagsOffset = 132;
constexpr int PanelRowStep = 18;
constexpr int PanelFlagsGap = 10; // between the last register row and the flags line
constexpr int PanelLeftX = 10;
constexpr int PanelRightX = 200;
constexpr int NameFontSize = 10;
constexpr int BitsFontSize = 6;
// Within the same row step of 18 pixels.
constexpr int LargeNameFontSize = 12;
constexpr int LargeBitsFontSize = 8;

// An outlined rectangle given by its edges, right and bottom exclusive. Qt strokes an integer
// rectangle one pixel further right and down than its last pixel, so the far edges move in by
// one more: the monitor's inside is then exactly its 4 x W by 4 x H pixels.
QRect EdgeRect(int left, int top, int right, int bottom) {
  return QRect(QPoint(left, top), QPoint(right - 2, bottom - 2));
}

// Draws a text with its top-left corner at (x, y), as the panel's layout is given; returns its
// width.
int TextOut(QPainter& p, int x, int y, const QString& text) {
  const QFontMetrics fm = p.fontMetrics();
  p.drawText(x, y + fm.ascent(), text);
  return fm.horizontalAdvance(text);
}

} // namespace

QString RegisterValueText(int64_t value) {
  if (value >= (int64_t{1} << 31) && value < (int64_t{1} << 32)) value -= int64_t{1} << 32;
  return QString::number(value);
}

int RegisterPanelLeftRows(int registerCount) {
  return static_cast<int>(std::lround(registerCount * 0.5 + 0.1));
}

int RegisterPanelFlagsOffset(int registerCount) {
  const int rowsBelow = PanelRowsOffset + RegisterPanelLeftRows(registerCount) * PanelRowStep;
  return std::max(PanelFlagsOffset, rowsBelow + PanelFlagsGap);
}

TScreenBox::TScreenBox(const TMachine& machine, QWidget* parent)
    : QWidget(parent), machine_(machine) {
  setObjectName(QStringLiteral("ScreenBox"));
  setMinimumSize(ScreenBoxWidth, ScreenBoxHeight);
  resize(ScreenBoxWidth, ScreenBoxHeight);
}

// The zoom's whole size; the layout may give less, and the monitor then takes a smaller step.
QSize TScreenBox::sizeHint() const {
  return zoom_ == FitZoom ? minimumSize()
                          : NeededSize(MonitorScale * zoom_).expandedTo(minimumSize());
}

QSize TScreenBox::NeededSize(int side) const {
  const TMachine& m = machine_;
  const int count = static_cast<int>(std::min(m.Registers.size(), m.RegisterDescriptions.size()));
  return QSize(m.MonitorWidth * side + 44,
               m.MonitorHeight * side + RegisterPanelFlagsOffset(count) + PanelRowStep + 11);
}

// The minimum is what zoom 1 needs (within three quarters of the screen for a very large
// geometry), whatever the zoom: a zoom never makes the window larger than its screen, and the
// register panel and the messages below the monitor are never pushed out of sight.
void TScreenBox::FitToMachine() {
  const QSize least(ScreenBoxWidth, ScreenBoxHeight);
  QSize needed = NeededSize(MonitorScale).expandedTo(least);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    needed = needed.boundedTo(screen->availableSize() * 3 / 4).expandedTo(least);
  setMinimumSize(needed);
  updateGeometry();
  UpdateSide();
}

void TScreenBox::SetLargeText(bool on) {
  largeText_ = on;
  update();
}

void TScreenBox::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, FitZoom, MaxMonitorZoom);
  FitToMachine();
  update();
}

// Whole multiples of the base side only, so every machine pixel is the same square: the zoom
// chosen, or the largest step below it the box has room for (FitZoom: the largest there is).
void TScreenBox::UpdateSide() {
  const int most = zoom_ == FitZoom ? INT_MAX : zoom_;
  int zoom = 1;
  while (zoom < most && NeededSize(MonitorScale * (zoom + 1)).width() <= width() &&
         NeededSize(MonitorScale * (zoom + 1)).height() <= height())
    ++zoom;
  if (side_ != MonitorScale * zoom) {
    side_ = MonitorScale * zoom;
    update();
  }
}

void TScreenBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateSide();
}

QImage TScreenBox::MonitorImage() const {
  const TMachine& m = machine_;
  const QSize size = NeededSize(MonitorScale);
  QImage image(size, QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Window));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  PaintMonitor(p, MonitorScale);
  p.end();
  return image.copy(MonitorX, MonitorY, m.MonitorWidth * MonitorScale,
                    m.MonitorHeight * MonitorScale);
}

void TScreenBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintTo(p);
  shown_ = Current();
}

TScreenBox::TShown TScreenBox::Current() const {
  const TMachine& m = machine_;
  TShown s;
  const size_t visible = std::min(m.VisibleVideoBytes(), m.TheMemory.size());
  s.Video.assign(m.TheMemory.begin() + VideoMemoryStart, m.TheMemory.begin() + visible);
  s.Registers = m.Registers;
  s.Bits.reserve(m.RegisterDescriptions.size());
  for (const TRegisterDescription& r : m.RegisterDescriptions) s.Bits.push_back(r.Bits);
  s.Flags = static_cast<uint8_t>((m.Flags[0] ? 1 : 0) | (m.Flags[1] ? 2 : 0));
  s.Width = m.MonitorWidth;
  s.Height = m.MonitorHeight;
  return s;
}

bool TScreenBox::PictureChanged() const { return !(Current() == shown_); }

bool TScreenBox::PixelAt(const QPoint& pos, int32_t& x, int32_t& y) const {
  const TMachine& m = machine_;
  const int px = pos.x() - MonitorX, py = pos.y() - MonitorY;
  if (px < 0 || py < 0) return false;
  x = px / side_;
  y = py / side_;
  if (x >= m.MonitorWidthBytes * 8 || y >= m.MonitorHeight) return false;
  return m.PixelAddress(x, y) < m.VisibleVideoBytes();
}

QString TScreenBox::TipAt(const QPoint& pos) const {
  int32_t x = 0, y = 0;
  if (!PixelTip || !PixelAt(pos, x, y)) return {};
  return PixelTip(x, y);
}

bool TScreenBox::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QString tip = TipAt(help->pos());
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), tip, this);
  }
  return true;
}

void TScreenBox::mousePressEvent(QMouseEvent* event) {
  int32_t x = 0, y = 0;
  if (event->button() == Qt::LeftButton && PixelAt(event->position().toPoint(), x, y))
    emit PixelClicked(x, y);
  QWidget::mousePressEvent(event);
}

void TScreenBox::PaintTo(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  PaintMonitor(p, side_);
  PaintPanel(p);
  p.restore();
}

void TScreenBox::PaintMonitor(QPainter& p, int side) const {
  const TMachine& m = machine_;
  const int w = m.MonitorWidth * side;
  const int h = m.MonitorHeight * side;

  p.setPen(QPen(Qt::black, 3));
  p.setBrush(ColorFromBgr(FrameColor));
  p.drawRoundedRect(EdgeRect(1, 1, w + 42, h + 42), 12.5, 12.5);
  p.setBrush(ColorFromBgr(ScreenColor));
  p.drawRect(EdgeRect(MonitorX - 2, MonitorY - 2, MonitorX + w + 2, MonitorY + h + 2));

  // One square per set bit; zero bytes, the common case, cost one test. Only bytes that exist
  // are read: a geometry larger than memory leaves the rest dark.
  const QColor lit = ThemeColors().MonitorPixel;
  const size_t visible = std::min(m.VisibleVideoBytes(), m.TheMemory.size());
  const int widthBytes = m.MonitorWidthBytes;
  if (widthBytes <= 0) return;
  size_t addr = VideoMemoryStart;
  for (int y = 0; y < m.MonitorHeight; ++y) {
    const int top = MonitorY + y * side;
    for (int c = 0; c < widthBytes; ++c, ++addr) {
      if (addr >= visible) return;
      const uint8_t b = m.TheMemory[addr];
      if (b == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (b & (0x80 >> bit)) p.fillRect(MonitorX + (c * 8 + bit) * side, top, side, side, lit);
      }
    }
  }
}

void TScreenBox::PaintPanel(QPainter& p) const {
  const TMachine& m = machine_;
  const int base = m.MonitorHeight * side_;

  QFont big = font();
  big.setPointSize(largeText_ ? LargeNameFontSize : NameFontSize);
  big.setBold(true);
  QFont small = big;
  small.setPointSize(largeText_ ? LargeBitsFontSize : BitsFontSize);

  p.setBackgroundMode(Qt::TransparentMode);
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(big);
  TextOut(p, PanelLeftX, base + PanelTitleOffset, QStringLiteral("Регистры:"));

  const int count = static_cast<int>(std::min(m.Registers.size(), m.RegisterDescriptions.size()));
  const int leftRows = RegisterPanelLeftRows(count);
  for (int i = 0; i < count; ++i) {
    const bool left = i < leftRows;
    int x = left ? PanelLeftX : PanelRightX;
    const int y = base + PanelRowsOffset + (left ? i : i - leftRows) * PanelRowStep;
    const TRegisterDescription& reg = m.RegisterDescriptions[i];

    p.setFont(big);
    const int nameHeight = p.fontMetrics().height();
    x += TextOut(p, x, y, QString::fromStdString(reg.Name)) + 1;
    p.setFont(small);
    const int bitsY = y + nameHeight - p.fontMetrics().height() - 2;
    x += TextOut(p, x, bitsY, QStringLiteral("x") + QString::number(reg.Bits));
    p.setFont(big);
    TextOut(p, x, y, QStringLiteral(" = ") + RegisterValueText(m.Registers[i]));
  }

  p.setFont(big);
  const int flagsY = base + RegisterPanelFlagsOffset(count);
  int x = PanelLeftX;
  x += TextOut(p, x, flagsY, QStringLiteral("Флаги:    "));
  for (size_t i = 0; i < m.Flags.size(); ++i) {
    const QString text = QString::fromUtf8(FlagNames[i]) + QStringLiteral(" = ") +
                         (m.Flags[i] ? QStringLiteral("1") : QStringLiteral("0")) +
                         QStringLiteral("   ");
    x += TextOut(p, x, flagsY, text) + 1;
  }
}

} // namespace tarvel
