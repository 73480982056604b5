/*
 * A tool window that shows machine memory as a table of hexadecimal bytes, ten to a row, starting
 * at the row that holds the address in the spin box. LayoutTable rebuilds the whole table (fonts,
 * positions, row labels and byte texts) from the spin box value and the paint area's size on every
 * call. The paint area's paint event draws that table through MemoryBoxPaint, and RowTexts turns
 * the same rows into plain text. Keys in the paint area only change the spin box value. Its
 * valueChanged signal and a 300 ms timer both trigger a repaint, so memory written by a run shows
 * up while the window is open.
 */
#include "MemoryForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QFontMetrics>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <climits>

#include "lib/Strings.h"
#include "machine/Machine.h"

namespace tarvel {

namespace {

// Starting size of the form; the paint area gets 369 - 13 - 11 = 345 by 370 - 38 - 9 = 323 pixels
// from it.
constexpr int FormWidth = 369;
constexpr int FormHeight = 370;
// The paint area keeps these distances to the form's edges when the form is resized.
constexpr int BoxLeft = 13;
constexpr int BoxTop = 38;
constexpr int BoxRightGap = 11;
constexpr int BoxBottomGap = 9;

// Counts decimal digits by dividing by ten; 0 gives 1 and 409 gives 3.
int DecimalDigits(uint32_t n) {
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// The largest valid address, capped at INT_MAX because the spin box holds an int; a size of 0
// returns 0 instead of wrapping 0 - 1 to the top of uint32_t.
int MaxAddress(const TMachine& machine) {
  if (machine.MemorySize == 0) return 0;
  return static_cast<int>(std::min<uint32_t>(machine.MemorySize - 1, INT_MAX));
}

} // namespace

TMemoryBox::TMemoryBox(TMemoryForm& form) : QWidget(&form), form_(form) {
  setObjectName(QStringLiteral("MemoryBox"));
}

// The form draws the table first, so the focus frame is painted over it.
void TMemoryBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  form_.MemoryBoxPaint(p);
  if (hasFocus()) { // the keyboard is here: a frame says so
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

// A page is one row fewer than the visible rows, so the last row stays in view; with 20 rows a
// page is 190 bytes, and with one row or none it is still one row.
void TMemoryBox::keyPressEvent(QKeyEvent* event) {
  QSpinBox& address = form_.addressEdit_;
  const int page = MemBlockSize * std::max(1, int(form_.LayoutTable().Rows.size()) - 1);
  int step = 0;
  switch (event->key()) {
  case Qt::Key_Up: step = -MemBlockSize; break;
  case Qt::Key_Down: step = MemBlockSize; break;
  case Qt::Key_PageUp: step = -page; break;
  case Qt::Key_PageDown: step = page; break;
  case Qt::Key_Home: address.setValue(0); return;
  case Qt::Key_End: address.setValue(address.maximum()); return;
  default: QWidget::keyPressEvent(event); return;
  }
  // The table starts at the block of the address: move by whole rows.
  const int64_t next = int64_t(address.value()) / MemBlockSize * MemBlockSize + step;
  // The address snaps to its row's start before the step: from 57, Down gives 50 + 10 = 60 and Up
  // gives 40; the result is clamped to the spin box range, and int64_t keeps the sum from
  // overflowing near INT_MAX.
  address.setValue(int(std::clamp<int64_t>(next, 0, address.maximum())));
}

// The label, spin box, paint area and timer are members whose parent is this form; Qt::Tool makes
// it a tool window.
TMemoryForm::TMemoryForm(const TMachine& machine, QWidget* parent)
    : QWidget(parent, Qt::Tool), machine_(machine), addressLabel_(this), addressEdit_(this),
      memoryBox_(*this), timer1_(this) {
  setObjectName(QStringLiteral("MemoryForm"));
  setWindowTitle(QStringLiteral("Оперативная память"));
  resize(FormWidth, FormHeight);

  addressLabel_.setText(QStringLiteral("Адрес"));
  addressLabel_.move(13, 14);
  addressLabel_.adjustSize();
  addressEdit_.setObjectName(QStringLiteral("AddressEdit"));
  // The label may be wider than its place in a large system font; the box then moves right.
  addressEdit_.setGeometry(std::max(51, addressLabel_.geometry().right() + 6), 8, 128, 23);
  // The range comes from the memory size known now; showEvent sets it again once start-up has set
  // the size.
  addressEdit_.setRange(0, MaxAddress(machine_));
  addressEdit_.setValue(0);
  memoryBox_.setGeometry(BoxLeft, BoxTop, FormWidth - BoxLeft - BoxRightGap,
                         FormHeight - BoxTop - BoxBottomGap);
  memoryBox_.setObjectName(QStringLiteral("MemoryBox"));
  // StrongFocus lets the paint area take the keyboard by click or Tab, so its arrow and page keys
  // work.
  memoryBox_.setFocusPolicy(Qt::StrongFocus);
  setTabOrder(&addressEdit_, &memoryBox_);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);

  connect(&addressEdit_, &QSpinBox::valueChanged, this, &TMemoryForm::AddressEditChange);
  timer1_.setObjectName(QStringLiteral("Timer1"));
  // The timer repaints every 300 ms even when the address is unchanged, so bytes changed by the
  // machine appear.
  timer1_.setInterval(300);
  connect(&timer1_, &QTimer::timeout, this, &TMemoryForm::Timer1Timer);
  timer1_.start();
}

void TMemoryForm::showEvent(QShowEvent* event) {
  // The memory size is known only after start-up has read the settings.
  addressEdit_.setMaximum(MaxAddress(machine_));
  // Restarts the timer that closeEvent stops, so a window shown again refreshes once more.
  timer1_.start();
  QWidget::showEvent(event);
}

void TMemoryForm::closeEvent(QCloseEvent* event) {
  timer1_.stop();
  QWidget::closeEvent(event);
}

void TMemoryForm::resizeEvent(QResizeEvent* event) {
  // Sizes are clamped at 0 when the form is smaller than the fixed gaps.
  memoryBox_.setGeometry(BoxLeft, BoxTop, std::max(0, width() - BoxLeft - BoxRightGap),
                         std::max(0, height() - BoxTop - BoxBottomGap));
  QWidget::resizeEvent(event);
}

void TMemoryForm::Timer1Timer() { memoryBox_.update(); }

void TMemoryForm::AddressEditChange() { memoryBox_.update(); }

TMemoryForm::TTable TMemoryForm::LayoutTable() const {
  TTable t;
  t.Font = memoryBox_.font();
  t.Font.setPointSize(MemFormFontSize);
  t.Font.setBold(false);
  t.BoldFont = t.Font;
  t.BoldFont.setBold(true);
  const QFontMetrics fm(t.Font, &memoryBox_);

  // The first row is the address's block: address 57 gives block 5, covering bytes 50 to 59.
  int64_t block = addressEdit_.value() / MemBlockSize;
  // Labels are zero-padded to the digit count of the last block number; 4096 bytes give 409
  // blocks, so 3 digits and the label "005".
  t.AddressDigits = DecimalDigits(machine_.MemorySize / MemBlockSize);
  t.BytesDistance = MemFormFontSize / 3;
  t.AddressDistance = MemFormFontSize;
  t.AddressWidth =
      fm.horizontalAdvance(QString::fromStdString(HexWord(static_cast<uint16_t>(block))));
  // At least 1, so the row loop below always moves forward.
  const int rowHeight = std::max(1, fm.height());
  t.ByteWidth = fm.horizontalAdvance(QStringLiteral("00"));
  const int firstX = t.AddressWidth + t.AddressDistance;
  const int step = t.ByteWidth + t.BytesDistance;

  for (int i = 0; i < MemBlockSize; ++i)
    t.Title.push_back({QString::number(i), firstX + t.ByteWidth / 3 + i * step});

  // Bytes are read only below both the set size and the vector's length; rows past that get a
  // label and no cells.
  const size_t size = std::min<size_t>(machine_.MemorySize, machine_.TheMemory.size());
  // Row 0 at y = 0 holds the column numbers; data rows follow one row height apart until the paint
  // area's bottom.
  for (int y = rowHeight; y < memoryBox_.height(); y += rowHeight, ++block) {
    TRow row;
    row.Y = y;
    row.Label = QStringLiteral("%1").arg(block, t.AddressDigits, 10, QLatin1Char('0'));
    int64_t addr = block * MemBlockSize;
    for (int i = 0; i < MemBlockSize && static_cast<uint64_t>(addr) < size; ++i, ++addr)
      row.Bytes.push_back(
          {QString::fromStdString(HexByte(machine_.TheMemory[static_cast<size_t>(addr)])),
           firstX + i * step});
    t.Rows.push_back(std::move(row));
  }
  return t;
}

// Each text is drawn at its cell's y plus the font's ascent, because drawText places text by its
// baseline.
void TMemoryForm::MemoryBoxPaint(QPainter& p) const {
  const TTable t = LayoutTable();
  p.fillRect(memoryBox_.rect(), memoryBox_.palette().color(QPalette::Base));
  p.setPen(memoryBox_.palette().color(QPalette::Text));

  // Texts are placed by their top-left corner.
  const int ascent = QFontMetrics(t.Font, &memoryBox_).ascent();
  const int boldAscent = QFontMetrics(t.BoldFont, &memoryBox_).ascent();
  p.setFont(t.BoldFont);
  for (const TCell& c : t.Title) p.drawText(c.X, boldAscent, c.Text);
  for (const TRow& row : t.Rows) {
    p.setFont(t.BoldFont);
    p.drawText(0, row.Y + boldAscent, row.Label);
    p.setFont(t.Font);
    for (const TCell& c : row.Bytes) p.drawText(c.X, row.Y + ascent, c.Text);
  }
}

// For example "005: 1A 00 FF ...", using the same layout and rows the paint area shows now.
QStringList TMemoryForm::RowTexts() const {
  QStringList rows;
  for (const TRow& row : LayoutTable().Rows) {
    QString text = row.Label + QLatin1Char(':');
    for (const TCell& c : row.Bytes) text += QLatin1Char(' ') + c.Text;
    rows.append(text);
  }
  return rows;
}

} // namespace tarvel
