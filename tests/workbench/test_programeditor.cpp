// The program editor's own behaviour: bookmarks, the gutter, the hint and font size limits.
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

  void fontSizeNeverBelowOne() {
    TProgramEditor e;
    e.SetFontSize(0);
    QCOMPARE(e.FontSize(), 1);
  }
};

QTEST_MAIN(ProgramEditorTest)
#include "test_programeditor.moc"
