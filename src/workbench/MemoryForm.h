#pragma once
// The memory viewer: a tool window listing the machine memory as hexadecimal bytes, ten per
// row from a chosen address, refreshed by its own timer while it is shown.
#include <QLabel>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace tarvel {

class TMachine;
class TMemoryForm;

constexpr int MemBlockSize = 10;    // bytes per row
constexpr int MemFormFontSize = 12; // point size of the table

// The paint area; it only forwards its paint event to the form.
class TMemoryBox : public QWidget {
  Q_OBJECT
public:
  explicit TMemoryBox(TMemoryForm& form);

protected:
  void paintEvent(QPaintEvent* event) override;
  // The arrows move the table a row, Page Up and Page Down a screenful.
  void keyPressEvent(QKeyEvent* event) override;

private:
  TMemoryForm& form_;
};

class TMemoryForm : public QWidget {
  Q_OBJECT
public:
  explicit TMemoryForm(const TMachine& machine, QWidget* parent = nullptr);

  // The rows the table shows now, as "label: b0 b1 ..." ("label:" alone past the memory end).
  QStringList RowTexts() const;
  QSpinBox& AddressEdit() { return addressEdit_; }

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  friend class TMemoryBox;

  struct TCell {
    QString Text;
    int X = 0;
  };
  struct TRow {
    int Y = 0;
    QString Label;
    std::vector<TCell> Bytes; // cells past the memory end are left out
  };
  // Everything a repaint draws, laid out for the paint area's current size and font.
  struct TTable {
    QFont Font;
    QFont BoldFont;
    int AddressWidth = 0;
    int ByteWidth = 0;
    int AddressDistance = 0;
    int BytesDistance = 0;
    int AddressDigits = 0; // the row label format: zero-padded to this many digits
    std::vector<TCell> Title;
    std::vector<TRow> Rows;
  };

  TTable LayoutTable() const;
  void MemoryBoxPaint(QPainter& p) const;
  void Timer1Timer();
  void AddressEditChange();

  const TMachine& machine_;
  QLabel addressLabel_;
  QSpinBox addressEdit_;
  TMemoryBox memoryBox_;
  QTimer timer1_;
};

} // namespace tarvel
