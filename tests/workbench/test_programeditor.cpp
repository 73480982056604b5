// The program editor's own behaviour: bookmarks, the gutter, the hint and font size limits.
#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "ProgramEditor.h"

using namespace tarvel;

class ProgramEditorTest : public QObject {
  Q_OBJECT
private slots:
  void bookmarksSetMoveAndClear() {
    TProgramEditor e;
    e.setText(QStringLiteral("NOP\nNOP\nNOP\nNOP\nNOP"));
    e.setCursorPosition(3, 0);
    QTest::keyClick(&e, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e.BookmarkLine(2), 3);
    e.setCursorPosition(1, 0);
    // Shift turns 2 into @ on the usual layout: still bookmark 2, moved to this line.
    QTest::keyClick(&e, Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e.BookmarkLine(2), 1);
    QTest::keyClick(&e, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e.BookmarkLine(5), 1);
    e.setCursorPosition(3, 0);
    QTest::keyClick(&e, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&e, Qt::Key_2, Qt::ControlModifier);
    int line = -1, index = -1;
    e.getCursorPosition(&line, &index);
    QCOMPARE(line, 3);
    // Setting it again on its own line removes it; the text never changes.
    QTest::keyClick(&e, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(e.BookmarkLine(2), -1);
    QCOMPARE(e.text(), QStringLiteral("NOP\nNOP\nNOP\nNOP\nNOP"));
  }

  void gutterColumns() {
    TProgramEditor e;
    QCOMPARE(e.margins(), 4);
    QCOMPARE(e.marginWidth(0), TProgramEditor::BookmarkMarginWidth);
    QCOMPARE(e.marginWidth(2), 2);
    QVERIFY(e.marginWidth(3) > 0); // folding
  }

  void hintOnlyWhileEmpty() {
    TProgramEditor e;
    e.SetHint(QStringLiteral("Здесь должна быть программа"));
    e.show();
    auto* label = e.viewport()->findChild<QLabel*>();
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QVERIFY(label->x() >= TProgramEditor::BookmarkMarginWidth);
    e.setText(QStringLiteral("x"));
    QVERIFY(!label->isVisible());
  }

  // In a narrow editor the hint wraps inside it rather than being cut.
  void hintWrapsWithinANarrowEditor() {
    TProgramEditor e;
    e.resize(170, 300);
    e.SetHint(QStringLiteral("Здесь должна быть программа"));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    auto* label = e.viewport()->findChild<QLabel*>();
    QVERIFY(label && label->isVisible());
    QVERIFY(label->wordWrap());
    QVERIFY2(label->geometry().right() < e.viewport()->width(),
             qPrintable(QString::number(label->geometry().right())));
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    QVERIFY(label->height() > label->fontMetrics().height()); // more than one line
  }

  // The bookmark column shows the bookmark's digit, big enough to read.
  void bookmarkMarkerShowsItsDigit() {
    TProgramEditor e;
    e.resize(300, 200);
    e.setText(QStringLiteral("NOP\nNOP\nNOP"));
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    const QImage before = e.viewport()->grab().toImage();
    e.setCursorPosition(1, 0);
    e.ToggleBookmark(7);
    QApplication::processEvents();
    const QImage after = e.viewport()->grab().toImage();
    QRect changed;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < TProgramEditor::BookmarkMarginWidth; ++x)
        if (after.pixel(x, y) != before.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    QVERIFY2(changed.width() >= 12 && changed.height() >= 12,
             qPrintable(QStringLiteral("%1x%2").arg(changed.width()).arg(changed.height())));
  }

  void fontSizeNeverBelowOne() {
    TProgramEditor e;
    e.SetFontSize(0);
    QCOMPARE(e.FontSize(), 1);
  }
};

QTEST_MAIN(ProgramEditorTest)
#include "test_programeditor.moc"
