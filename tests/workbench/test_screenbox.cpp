// The virtual monitor and register panel, rendered off screen and checked pixel by pixel.
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <utility>
#include <vector>

#include "ScreenBox.h"
#include "machine/Machine.h"

using namespace tarvel;

namespace {

const QRgb Paper = qRgb(255, 255, 255);
const QRgb Background = qRgb(192, 192, 255);
const QRgb Lit = qRgb(0, 100, 0); // PixelColor
const QRgb Frame = qRgb(192, 192, 192);

using TPixels = std::vector<std::pair<int, int>>; // machine pixels (x, y)

// Each call builds a new box and paints it onto white paper, so any pixel still Paper was left
// untouched by PaintTo.
QImage Render(const TMachine& machine, int height = ScreenBoxHeight) {
  TScreenBox box(machine);
  QImage image(ScreenBoxWidth, height, QImage::Format_RGB32);
  image.fill(Paper);
  QPainter p(&image);
  box.PaintTo(p);
  return image;
}

// Maps a machine pixel to its screen square. The blank-monitor test pins the origin at (20, 20)
// and the scale at 4, so square (79, 71) covers x 336..339 and y 304..307.
QRect Square(int x, int y) {
  return QRect(MonitorX + x * MonitorScale, MonitorY + y * MonitorScale, MonitorScale,
               MonitorScale);
}

// Every pixel of Image that differs from Reference, as a bounding box.
QRect ChangedArea(const QImage& image, const QImage& reference) {
  // Grows from an empty rect, so two identical images give an empty area.
  QRect area;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != reference.pixel(x, y)) area |= QRect(x, y, 1, 1);
  return area;
}

// The area's right and bottom are inclusive, as QRect reports them.
bool HasInk(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) != Paper) return true;
  return false;
}

} // namespace

// Lets QFETCH read the column of pixel lists.
Q_DECLARE_METATYPE(TPixels)

class TestScreenBox : public QObject {
  Q_OBJECT

  std::unique_ptr<TMachine> machine_;

private slots:
  void init() {
    machine_ = std::make_unique<TMachine>();
    machine_->SetMemorySize(1000);
    machine_->ClearRegisters();
  }

  void blankMonitorShowsFrameAndBackgroundOnly() {
    const QImage image = Render(*machine_);
    // The monitor is 80 by 72 machine pixels: ten bytes per row and 720 bytes in all, so address
    // 720 already lies outside it.
    const QRect monitor = Square(0, 0).united(Square(79, 71));
    QCOMPARE(monitor, QRect(QPoint(20, 20), QPoint(339, 307)));
    for (int y = monitor.top(); y <= monitor.bottom(); ++y)
      for (int x = monitor.left(); x <= monitor.right(); ++x)
        QCOMPARE(image.pixel(x, y), Background);
    QCOMPARE(image.pixel(10, 10), Frame); // between the outer outline and the monitor
    QCOMPARE(image.pixel(350, 320), Frame);
    QCOMPARE(image.pixel(2, 2), Paper);     // the corner is rounded off
    QCOMPARE(image.pixel(365, 200), Paper); // right of the frame
  }

  void litPixels_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("value");
    QTest::addColumn<TPixels>("pixels");
    QTest::newRow("bit 7 is leftmost") << 0 << 0x80 << TPixels{{0, 0}};
    QTest::newRow("bit 0 is x = 7") << 0 << 0x01 << TPixels{{7, 0}};
    QTest::newRow("second pixel row") << 10 << 0x80 << TPixels{{0, 1}};
    QTest::newRow("last byte") << 719 << 0x01 << TPixels{{79, 71}};
    // Address 5 is the sixth byte of row 0, covering x 40 to 47. 0xA5 sets bits 7, 5, 2 and 0,
    // which land at x 40, 42, 45 and 47.
    QTest::newRow("mixed bits") << 5 << 0xA5 << TPixels{{40, 0}, {42, 0}, {45, 0}, {47, 0}};
    QTest::newRow("beyond video memory") << 720 << 0xFF << TPixels{};
  }

  void litPixels() {
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(TPixels, pixels);
    // Rendered before the write, as the reference that every pixel outside the lit squares must
    // still match.
    const QImage blank = Render(*machine_);
    machine_->TheMemory[address] = static_cast<uint8_t>(value);
    const QImage image = Render(*machine_);

    QRegion lit;
    for (auto [x, y] : pixels) lit += Square(x, y);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        if (lit.contains(QPoint(x, y)))
          QCOMPARE(image.pixel(x, y), Lit);
        else if (image.pixel(x, y) != blank.pixel(x, y))
          QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) changed").arg(x).arg(y)));
      }
  }

  void geometryLargerThanMemoryShowsOnlyExistingBytes() {
    // At 200 rows the 80-pixel-wide screen needs 2000 bytes. With only 1000, byte 999 ends row 99
    // at x 79, and every later row stays background. The 900-pixel image is tall enough for 20 +
    // 200 × 4 = 820.
    machine_->SetMonitorHeight(200); // 2000 video bytes in a 1000-byte memory
    std::fill(machine_->TheMemory.begin(), machine_->TheMemory.end(), 0xFF);
    const QImage image = Render(*machine_, 900);
    QCOMPARE(image.pixel(Square(79, 99).center()), Lit); // byte 999
    QCOMPARE(image.pixel(Square(0, 100).center()), Background);
    QCOMPARE(image.pixel(Square(79, 199).center()), Background);
  }

  void registerColumns_data() {
    QTest::addColumn<int>("registers");
    QTest::addColumn<int>("leftRows");
    QTest::addColumn<int>("rightRows");
    // In every row the left column takes the larger half, (n + 1) / 2 rows, and the right column
    // takes the rest: nine registers give five and four.
    QTest::newRow("five built-in") << 5 << 3 << 2;
    QTest::newRow("six") << 6 << 3 << 3;
    QTest::newRow("seven") << 7 << 4 << 3;
    QTest::newRow("nine") << 9 << 5 << 4;
  }

  void registerColumns() {
    QFETCH(int, registers);
    QFETCH(int, leftRows);
    QFETCH(int, rightRows);
    // Five registers exist from the start, so only the extra ones are added.
    for (int i = 5; i < registers; ++i)
      QVERIFY(IsOk(machine_->AddRegister("R" + std::to_string(i), 8, "")));
    QCOMPARE(RegisterPanelLeftRows(registers), leftRows);

    const QImage image = Render(*machine_, 520);
    // The top of each row slot; below three left rows the flags line starts at 420, otherwise
    // 10 pixels below the last row, never overlapping it.
    auto slot = [](int x, int row) { return QRect(x, 356 + row * 18 + 2, 40, 8); };
    // The loop runs one row past the left column, so it also checks that the slot below the last
    // row is empty in both columns.
    for (int row = 0; row <= leftRows; ++row) {
      QCOMPARE(HasInk(image, slot(10, row)), row < leftRows);
      QCOMPARE(HasInk(image, slot(200, row)), row < rightRows);
    }
    // For five registers 356 + 3 × 18 + 10 = 420, which equals the floor of 420. For nine
    // registers 356 + 5 × 18 + 10 = 456, which is below the floor.
    const int flagsY = 288 + RegisterPanelFlagsOffset(registers);
    QCOMPARE(flagsY, std::max(420, 356 + leftRows * 18 + 10));
    QVERIFY(HasInk(image, QRect(10, flagsY, 40, 12)));
    // The eight pixels above the flags line must be blank across the panel, so the flags never
    // touch the last register row.
    QVERIFY(!HasInk(image, QRect(10, flagsY - 8, ScreenBoxWidth - 10, 8)));
  }

  void panelFollowsRegistersAndFlags() {
    const QImage blank = Render(*machine_);
    // Register D is the first row of the right column, so only the 18-pixel band at y 356 from x
    // 200 may change.
    machine_->Registers[RegisterDIndex] = 1234; // first row of the right column
    const QRect registerArea = ChangedArea(Render(*machine_), blank);
    QVERIFY(!registerArea.isEmpty());
    QVERIFY(QRect(200, 356, ScreenBoxWidth - 200, 18).contains(registerArea));

    // D goes back to 0 so that the second difference from the blank image comes from the flag
    // alone.
    machine_->Registers[RegisterDIndex] = 0;
    machine_->Flags[FlagCIndex] = true;
    const QRect flagArea = ChangedArea(Render(*machine_), blank);
    QVERIFY(!flagArea.isEmpty());
    QVERIFY(QRect(10, 420, ScreenBoxWidth - 10, 18).contains(flagArea));
  }

  void registerValueText_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("16-bit max") << qint64(65535) << "65535";
    // Values with bit 31 set are expected as signed 32-bit numbers: 0xFFFFFFFF reads -1 and
    // 0x80000000 reads -2147483648, while 65535 stays positive.
    QTest::newRow("32-bit register holding -1") << qint64(0xFFFFFFFF) << "-1";
    QTest::newRow("32-bit register, lowest") << qint64(0x80000000) << "-2147483648";
    QTest::newRow("negative") << qint64(-1) << "-1";
    QTest::newRow("positive 32-bit") << qint64(0x7FFFFFFF) << "2147483647";
  }

  void registerValueText() {
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(RegisterValueText(value), text);
  }

  void widgetSizeWithoutTimer() {
    TScreenBox box(*machine_);
    // The size is fixed: the minimum equals the initial size.
    QCOMPARE(box.size(), QSize(368, 449));
    QCOMPARE(box.minimumSize(), QSize(368, 449));
    QVERIFY(box.findChildren<QTimer*>().isEmpty()); // the main window owns the screen timer
  }
};

QTEST_MAIN(TestScreenBox)
#include "test_screenbox.moc"
