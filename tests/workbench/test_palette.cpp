// The colours the workbench chooses: every pair in use reaches its contrast ratio in both themes,
// also when fitted to a dark or a high-contrast desktop palette.
#include <QApplication>
#include <QtTest>

#include "Palette.h"

using namespace tarvel;

namespace {

// Ratios measured on the design's colours, to check the formula itself.
struct TKnown {
  QColor A, B;
  double Ratio;
};

QPalette DarkPalette() {
  QPalette p(QColor(0xE0, 0xE0, 0xE0), QColor(0x30, 0x30, 0x30));
  p.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
  p.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
  return p;
}

void CheckPairs(const TThemeColors& t, bool high, const char* theme) {
  for (const TColorPair& pair : ColorPairs()) {
    const double need = high ? HighContrast : pair.Text ? TextContrast : PictureContrast;
    const double ratio = ContrastRatio(t.*pair.Colour, t.*pair.Background);
    qInfo("%s: %s %s on %s %.2f:1", theme, pair.Name, qPrintable((t.*pair.Colour).name()),
          qPrintable((t.*pair.Background).name()), ratio);
    QVERIFY2(ratio >= need, qPrintable(QStringLiteral("%1: %2 %3:1, needs %4:1")
                                           .arg(theme, pair.Name)
                                           .arg(ratio, 0, 'f', 2)
                                           .arg(need)));
  }
}

} // namespace

class TestPalette : public QObject {
  Q_OBJECT
private slots:
  void contrastFormula() {
    const TKnown known[] = {
        {Qt::black, Qt::white, 21.0},
        {QColor(255, 0, 0), Qt::white, 4.0},                    // the old error red
        {QColor(0, 128, 0), QColor(192, 192, 255), 2.99},       // the old lit pixel
        {QColor(128, 128, 128), QColor(0xEF, 0xEF, 0xEF), 3.43}, // the old grid grey
        {QColor(255, 0, 0), QColor(0xEF, 0xEF, 0xEF), 3.48},     // the old task reason
    };
    for (const TKnown& k : known) QVERIFY(qAbs(ContrastRatio(k.A, k.B) - k.Ratio) < 0.01);
  }

  void bothThemesReachTheirRatios() {
    CheckPairs(NormalTheme(), false, "обычная");
    CheckPairs(HighContrastTheme(), true, "высокий контраст");
  }

  // On a dark or a high-contrast desktop the colours move to stay readable on its backgrounds.
  void fittedToDesktopPalettes() {
    const QPalette before = QApplication::palette();
    for (const QPalette& desktop : {DarkPalette(), HighContrastPalette()}) {
      SetHighContrast(false); // the last desktop's palette back, so this one is seen as new
      QApplication::setPalette(desktop);
      for (bool high : {false, true}) {
        SetHighContrast(high);
        const QPalette used = QApplication::palette();
        const TThemeColors& t = ThemeColors();
        QCOMPARE(t.MessageBase, used.color(QPalette::Active, QPalette::Base));
        // A desktop of high contrast keeps its own palette.
        if (IsHighContrastPalette(desktop)) QCOMPARE(used, desktop);
        CheckPairs(t, high, high ? "высокий контраст на палитре" : "обычная на палитре");
      }
    }
    SetHighContrast(false);
    QApplication::setPalette(before);
  }

  void highContrastPalettes() {
    QVERIFY(IsHighContrastPalette(HighContrastPalette()));
    QVERIFY(!IsHighContrastPalette(DarkPalette()));
    QVERIFY(!IsHighContrastPalette(QPalette(QColor(0xEF, 0xEF, 0xEF))));
  }

  void readableMovesOnlyWhatItMust() {
    QCOMPARE(Readable(Qt::black, Qt::white, 7), QColor(Qt::black));
    const QColor red = Readable(QColor(255, 0, 0), Qt::white, 4.5);
    QVERIFY(ContrastRatio(red, Qt::white) >= 4.5);
    QVERIFY(red.red() > 150 && red.green() == 0); // still red, only darker
    QVERIFY(ContrastRatio(Readable(QColor(0, 100, 0), QColor(0x20, 0x20, 0x20), 7),
                          QColor(0x20, 0x20, 0x20)) >= 7);
  }
};

QTEST_MAIN(TestPalette)
#include "test_palette.moc"
