#pragma once
// The virtual monitor and the register panel below it. The widget holds no state and no timer:
// every paint reads video memory, registers and flags afresh; the main window decides when.
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "machine/MonitorColors.h"

class QPainter;

namespace tarvel {

class TMachine;

// Where and how large the monitor is drawn: its top-left pixel and the side of one machine pixel
// at zoom 1 (the print always takes this scale).
constexpr int32_t MonitorX = 20;
constexpr int32_t MonitorY = 20;
constexpr int32_t MonitorScale = 4;

// Zoom factors of the monitor offered in the View menu; FitZoom: the largest whole factor the
// box's size allows.
constexpr int MaxMonitorZoom = 4;
constexpr int FitZoom = 0;

// Initial (and minimum) size of the paint area.
constexpr int ScreenBoxWidth = 368;
constexpr int ScreenBoxHeight = 449;

// A register value as the panel shows it, in signed decimal: a register of width w holds
// 0 ... 2^w - 1, and a 32-bit one with its top bit set reads as the negative number it
// stands for (4294967295 shows -1).
QString RegisterValueText(int64_t value);
// Registers in the left column of the panel: half of them, rounded up.
int RegisterPanelLeftRows(int registerCount);
// The flags line's distance below the monitor: the design's place, or below the last
// register row when the left column has more than three.
int RegisterPanelFlagsOffset(int registerCount);

class TScreenBox : public QWidget {
  Q_OBJECT
public:
  explicit TScreenBox(const TMachine& machine, QWidget* parent = nullptr);

  // Draws frame, monitor and register panel; also used to render the picture off screen.
  void PaintTo(QPainter& p) const;
  QSize sizeHint() const override;
  // Grows the minimum size to what the monitor at zoom 1 and the register panel need (within
  // the screen), so that the window's layout never lets the message box cover them.
  void FitToMachine();
  // Zoom 1 ... MaxMonitorZoom, or FitZoom: the size asked for follows; the monitor takes the
  // zoom's step when the box has room for it, else the largest step that fits.
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  // "Крупный текст": the register panel's names, values and width marks larger.
  void SetLargeText(bool on);
  // The side of one machine pixel on screen now.
  int PixelSide() const { return side_; }
  // The monitor alone, without its frame, at zoom 1: what a print takes.
  QImage MonitorImage() const;
  // Whether video memory, registers, flags or geometry differ from what the last paint showed:
  // a lit 1024 x 1024 monitor takes long to draw, so an idle window repaints only on change.
  bool PictureChanged() const;

  // The machine pixel under a point of the widget; false outside the monitor's video bytes.
  bool PixelAt(const QPoint& pos, int32_t& x, int32_t& y) const;
  // The tool tip at a point of the widget: what PixelTip gives for its pixel, or none.
  QString TipAt(const QPoint& pos) const;
  // Set by the window: the tool tip of a machine pixel (empty for none).
  std::function<QString(int32_t x, int32_t y)> PixelTip;

signals:
  void PixelClicked(int x, int y);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void PaintMonitor(QPainter& p, int side) const;
  void PaintPanel(QPainter& p) const;
  // The size the frame, the monitor at pixel side Side and the register panel take.
  QSize NeededSize(int side) const;
  void UpdateSide();

  // What the last paint showed.
  struct TShown {
    std::vector<uint8_t> Video;
    std::vector<int64_t> Registers;
    std::vector<int32_t> Bits;
    uint8_t Flags = 0;
    int32_t Width = -1, Height = -1;
    bool operator==(const TShown&) const = default;
  };
  TShown Current() const;

  const TMachine& machine_;
  TShown shown_;
  int zoom_ = 1;
  bool largeText_ = false;
  int side_ = MonitorScale;
};

} // namespace tarvel
