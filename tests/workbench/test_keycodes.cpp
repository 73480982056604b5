// Toolkit keys to the classic virtual-key codes read by INT 22.
#include <QtTest>

#include "KeyCodes.h"

using namespace tarvel;

class TestKeyCodes : public QObject {
  Q_OBJECT

private slots:
  // Each row holds a toolkit key, a native keysym (0 for none) and the code expected.
  void keyCodes_data() {
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<uint>("native");
    QTest::addColumn<int>("code");
    struct TCase {
      const char* name;
      int key;
      int code;
    };
    // Letters and digits give their ASCII capital or digit code; punctuation keys give the codes
    // 186 to 222.
    const TCase cases[] = {
        {"A", Qt::Key_A, 65},
        {"Z", Qt::Key_Z, 90},
        {"0", Qt::Key_0, 48},
        {"9", Qt::Key_9, 57},
        {"Left", Qt::Key_Left, 37},
        {"Up", Qt::Key_Up, 38},
        {"Right", Qt::Key_Right, 39},
        {"Down", Qt::Key_Down, 40},
        {"Return", Qt::Key_Return, 13},
        {"Enter", Qt::Key_Enter, 13},
        {"Space", Qt::Key_Space, 32},
        {"Escape", Qt::Key_Escape, 27},
        {"Tab", Qt::Key_Tab, 9},
        {"Shift+Tab", Qt::Key_Backtab, 9},
        {"Backspace", Qt::Key_Backspace, 8},
        {"Shift", Qt::Key_Shift, 16},
        {"Control", Qt::Key_Control, 17},
        {"Alt", Qt::Key_Alt, 18},
        {"Pause", Qt::Key_Pause, 19},
        {"CapsLock", Qt::Key_CapsLock, 20},
        {"PageUp", Qt::Key_PageUp, 33},
        {"PageDown", Qt::Key_PageDown, 34},
        {"End", Qt::Key_End, 35},
        {"Home", Qt::Key_Home, 36},
        {"Insert", Qt::Key_Insert, 45},
        {"Delete", Qt::Key_Delete, 46},
        {"F1", Qt::Key_F1, 112},
        {"F7", Qt::Key_F7, 118},
        {"F12", Qt::Key_F12, 123},
        {";", Qt::Key_Semicolon, 186},
        {"=", Qt::Key_Equal, 187},
        {",", Qt::Key_Comma, 188},
        {"-", Qt::Key_Minus, 189},
        {".", Qt::Key_Period, 190},
        {"/", Qt::Key_Slash, 191},
        {"`", Qt::Key_QuoteLeft, 192},
        {"[", Qt::Key_BracketLeft, 219},
        {"\\", Qt::Key_Backslash, 220},
        {"]", Qt::Key_BracketRight, 221},
        {"'", Qt::Key_Apostrophe, 222},
        // Shift held: the symbol changes, the key's code does not.
        {"Shift+1", Qt::Key_Exclam, 49},
        {"Shift+0", Qt::Key_ParenRight, 48},
        {"Shift+=", Qt::Key_Plus, 187},
        {"Shift+/", Qt::Key_Question, 191},
        // Cyrillic layout: the Latin key at the same place.
        {"Й", 0x0419, 'Q'},
        {"й", 0x0439, 'Q'},
        {"Ф", 0x0424, 'A'},
        {"Я", 0x042F, 'Z'},
        {"Х", 0x0425, 219},
        {"Ж", 0x0416, 186},
        {"Б", 0x0411, 188},
        {"Ю", 0x042E, 190},
        {"Ё", 0x0401, 192},
        {"unknown", Qt::Key_VolumeUp, 0},
        {"no key", 0, 0},
    };
    // Table rows pass 0 as the native code, so only the toolkit key decides.
    for (const TCase& c : cases) QTest::newRow(c.name) << c.key << 0u << c.code;
#ifndef Q_OS_WIN
    // With NumLock on, a keypad digit arrives as the plain digit; its keysym tells it apart.
    QTest::newRow("keypad 0") << int(Qt::Key_0) << 0xFFB0u << 96;
    // Keypad keysyms run from 0xFFB0 upward; keypad 9 gives 105, that is 96 plus the digit, though
    // the toolkit key is the plain 9.
    QTest::newRow("keypad 9") << int(Qt::Key_9) << 0xFFB9u << 105;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << 0xFFABu << 107;
    // A plain keysym 0x35 leaves the main-row result, 53, unchanged, so only keypad keysyms move a
    // digit to 96 and up.
    QTest::newRow("main-row 5 with keysym") << int(Qt::Key_5) << 0x35u << 53;
#endif
  }

  void keyCodes() {
    QFETCH(int, qtKey);
    QFETCH(uint, native);
    QFETCH(int, code);
    // The result goes through int so the table's int column compares whatever type the function
    // returns.
    QCOMPARE(int(VirtualKeyFromQt(qtKey, native)), code);
  }

  // All 32 capitals from 0x0410 to 0x042F must map somewhere; Ё, at 0x0401, lies outside this
  // range and has its own row in the table.
  void everyCyrillicCapitalHasAKey() {
    for (int letter = 0x0410; letter <= 0x042F; ++letter)
      QVERIFY2(VirtualKeyFromQt(letter) != 0, qPrintable(QChar(letter)));
  }
};

QTEST_MAIN(TestKeyCodes)
#include "test_keycodes.moc"
