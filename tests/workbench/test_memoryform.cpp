// The memory viewer: row labels, hexadecimal cells, the address limit and the refresh timer.
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "MemoryForm.h"
#include "machine/Machine.h"

using namespace tarvel;

class TestMemoryForm : public QObject {
  Q_OBJECT

  std::unique_ptr<TMachine> machine_;

  // Resizes memory and gives byte i the value i modulo 256, so byte 50 holds 0x32 and byte 991
  // holds 0xDF. Each row can then be checked against its address.
  void FillMemory(uint32_t size) {
    machine_->SetMemorySize(size);
    for (size_t i = 0; i < machine_->TheMemory.size(); ++i)
      machine_->TheMemory[i] = static_cast<uint8_t>(i);
  }

private slots:
  // QtTest calls this before every test, so each test starts with a fresh machine of 1000 filled
  // bytes.
  void init() {
    machine_ = std::make_unique<TMachine>();
    FillMemory(1000);
  }

  void firstRowHoldsTheChosenAddress() {
    TMemoryForm form(*machine_);
    // Rows hold ten bytes, so address 57 puts the row of bytes 50 to 59, labelled 005, first.
    form.AddressEdit().setValue(57);
    const QStringList rows = form.RowTexts();
    QVERIFY(rows.size() > 5);
    QCOMPARE(rows[0], "005: 32 33 34 35 36 37 38 39 3A 3B"); // bytes 50 ... 59
    QCOMPARE(rows[1].left(4), "006:");
  }

  void rowsPastTheMemoryEndHaveLabelsOnly() {
    machine_->TheMemory[990] = 10;
    machine_->TheMemory[999] = 255;
    TMemoryForm form(*machine_);
    // Address 999 falls in row 099, bytes 990 to 999, and the two bytes set above mark its ends.
    // Rows 100 and 101 have no bytes behind them, so they show labels only.
    form.AddressEdit().setValue(999);
    const QStringList rows = form.RowTexts();
    QVERIFY(rows.size() >= 3);
    QCOMPARE(rows[0], "099: 0A DF E0 E1 E2 E3 E4 E5 E6 FF");
    QCOMPARE(rows[1], "100:");
    QCOMPARE(rows[2], "101:");
  }

  void labelWidthFollowsMemorySize_data() {
    QTest::addColumn<uint>("size");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("label");
    // The expected labels have as many digits as size / 10. For 1000 bytes that is 100, three
    // digits, so "000". For 100000 it is 10000, five digits, so address 57 reads "00005". For 9 it
    // is 0, one digit.
    QTest::newRow("1000 bytes") << 1000u << 0 << "000";
    QTest::newRow("2000 bytes") << 2000u << 1999 << "199";
    QTest::newRow("100000 bytes") << 100000u << 57 << "00005";
    QTest::newRow("9 bytes") << 9u << 0 << "0";
  }

  void labelWidthFollowsMemorySize() {
    QFETCH(uint, size);
    QFETCH(int, address);
    QFETCH(QString, label);
    FillMemory(size);
    TMemoryForm form(*machine_);
    form.AddressEdit().setValue(address);
    QCOMPARE(form.RowTexts().value(0).section(QLatin1Char(':'), 0, 0), label);
  }

  void rowsFillTheResizedArea() {
    TMemoryForm form(*machine_);
    form.show();
    const int before = form.RowTexts().size();
    form.resize(form.width(), form.height() + 200);
    QVERIFY(form.RowTexts().size() > before);
  }

  void addressLimitIsSetWhenShown() {
    TMemoryForm form(*machine_);
    // Memory grows only after the form is built, so the limit of 1999 can come only from reading
    // the size again on show. The spin box then clamps 5000 to that limit.
    FillMemory(2000); // start-up sets the size after the window exists
    form.show();
    QCOMPARE(form.AddressEdit().minimum(), 0);
    QCOMPARE(form.AddressEdit().maximum(), 1999);
    form.AddressEdit().setValue(5000);
    QCOMPARE(form.AddressEdit().value(), 1999);
  }

  void timerRunsWhileShown() {
    TMemoryForm form(*machine_);
    auto* timer = form.findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 300);
    QVERIFY(timer->isActive()); // from creation on
    form.show();
    // Closing stops the timer and showing again restarts it.
    form.close();
    QVERIFY(!timer->isActive());
    form.show();
    QVERIFY(timer->isActive());
  }

  void windowLayout() {
    TMemoryForm form(*machine_);
    QCOMPARE(form.windowTitle(), "Оперативная память");
    QCOMPARE(form.size(), QSize(369, 370));
    QVERIFY(form.isWindow());
    auto* box = form.findChild<QWidget*>(QStringLiteral("MemoryBox"));
    QVERIFY(box);
    QCOMPARE(box->geometry(), QRect(13, 38, 345, 323));
    form.show();
    // The box keeps its 13-pixel left and 38-pixel top offsets and grows by the same 100 pixels as
    // the window in both directions.
    form.resize(469, 470); // anchored to all four edges
    QCOMPARE(box->geometry(), QRect(13, 38, 445, 423));
  }
};

QTEST_MAIN(TestMemoryForm)
#include "test_memoryform.moc"
