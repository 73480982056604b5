#pragma once
// The virtual monitor and the register panel below it. The widget holds no state and no timer:
// every paint reads video memory, registers and flags afresh; the main window decides when.
#include <QString>
#include <QWidget>
#include <cstdint>

class QPainter;

namespace tarvel {

class TMachine;

// Colours of the picture, low byte red.
constexpr uint32_t FrameColor = 0xC0C0C0;
constexpr uint32_t PixelColor = 0x008000;

// Initial (and minimum) size of the paint area.
constexpr int ScreenBoxWidth = 368;
constexpr int ScreenBoxHeight = 449;

// A register value as the panel shows it: the exact value in signed decimal (a register of width w
// holds 0 ... 2^w - 1, so a full 32-bit register reads 4294967295, as the runner reports it).
QString RegisterValueText(int64_t value);
// Registers in the left column of the panel: half of them, rounded up.
int RegisterPanelLeftRows(int registerCount);

class TScreenBox : public QWidget {
  Q_OBJECT
public:
  explicit TScreenBox(const TMachine& machine, QWidget* parent = nullptr);

  // Draws frame, monitor and register panel; also used to render the picture off screen.
  void PaintTo(QPainter& p) const;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void PaintMonitor(QPainter& p) const;
  void PaintPanel(QPainter& p) const;

  const TMachine& machine_;
};

} // namespace tarvel
