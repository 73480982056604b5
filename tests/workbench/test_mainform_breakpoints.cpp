// Breakpoints and run to the cursor in the window: F9 and the gutter set them, they follow the
// lines, a run stops before them in the step state, F5 goes on, New and Load clear them.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSlider>
#include <QtTest>

#include "AppContext.h"
#include "Dialogs.h"
#include "EditorWorkbench.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "WorkbenchFixture.h"

using namespace tarvel;

namespace {

// Three rounds; line 2 adds to B each round.
const QString Loop = QStringLiteral("mov c, 3\nl: add b, 1\nsub c, 1\njnz l\nmov a, 9");

// Adds program loading, register reads and cursor placement to the editor workbench, which is
// opened with the folder name "break".
struct TWorkbench : TEditorWorkbench {
  TWorkbench() : TEditorWorkbench(QStringLiteral("break")) {}
  // The flag is cleared after setText, which marks the program as changed, so a later New or Load
  // asks no unsaved-program question.
  void SetProgram(const QString& text, int speed) {
    editor().setText(text);
    form->SpeedBar().setValue(speed);
    form->ProgramChanged = false;
  }
  // The register index is cast to size_t for the container lookup. The value comes straight from
  // the machine, with no run needed.
  int64_t Reg(int index) const { return ctx->Machine.Registers[size_t(index)]; }
  // Lines are zero-based and the column is 0. F9 and F4 act on the line the cursor is on.
  void CursorTo(int line) { editor().setCursorPosition(line, 0); }
};

using TLines = std::vector<int32_t>;

} // namespace

class TestMainFormBreakpoints : public QObject {
  Q_OBJECT
private slots:
  // The application stays alive when a test's window closes, so later tests can still create
  // windows.
  void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

  void f9AndTheGutterToggleAndBreakpointsFollowTheirLines() {
    TWorkbench bench;
    bench.SetProgram(Loop, 9);
    TProgramEditor& e = bench.editor();
    bench.CursorTo(1);
    bench.Key(Qt::Key_F9);
    QCOMPARE(e.BreakpointLines(), TLines{1});
    // A click in the bookmark column on line 4.
    const int y = int(e.SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0,
                                      e.positionFromLineIndex(3, 0))) +
                  2;
    QTest::mouseClick(e.viewport(), Qt::LeftButton, {}, QPoint(4, y));
    QCOMPARE(e.BreakpointLines(), (TLines{1, 3}));
    // Two lines inserted above shift each breakpoint down by two: {1, 3} becomes {3, 5}.
    e.insertAt(QStringLiteral("nop\nnop\n"), 0, 0);
    QCOMPARE(e.BreakpointLines(), (TLines{3, 5}));
    // Selecting from (0,0) to (1,0) and removing it deletes one whole line, so both breakpoints
    // move up by one: {3, 5} becomes {2, 4}.
    e.setSelection(0, 0, 1, 0);
    e.removeSelectedText();
    QCOMPARE(e.BreakpointLines(), (TLines{2, 4}));
    QVERIFY(!e.text().contains(QLatin1Char('*'))); // nothing of them in the text
    bench.CursorTo(2);
    bench.Key(Qt::Key_F9);
    QCOMPARE(e.BreakpointLines(), TLines{4});
    QVERIFY(bench.form->Menu("Запуск")->actions().contains(bench.form->ClearBreakpointsAction));
    bench.form->ClearBreakpointsAction->trigger();
    QCOMPARE(e.BreakpointLines(), TLines{});
  }

  // The rows named fast (speed 9) and timed (speed 8) run the same checks, so both run paths must
  // stop at the breakpoint.
  void runsStopAtABreakpointEveryRoundAndF5GoesOn_data() {
    QTest::addColumn<int>("speed");
    QTest::newRow("fast") << 9;
    QTest::newRow("timed") << 8;
  }
  void runsStopAtABreakpointEveryRoundAndF5GoesOn() {
    QFETCH(int, speed);
    TWorkbench bench;
    bench.SetProgram(Loop, speed);
    bench.editor().ToggleBreakpoint(1);
    for (int round = 0; round < 3; ++round) {
      bench.Key(Qt::Key_F5);
      QTRY_COMPARE(bench.form->RunControl().ProgramState(), psStep);
      QCOMPARE(bench.form->MsgText(), QStringLiteral("Точка останова в строке 2"));
      QCOMPARE(bench.editor().HighlightedLine(), 1);
      QCOMPARE(bench.Reg(RegisterBIndex), int64_t(round));
      QVERIFY(bench.editor().isEnabled());
      QVERIFY(bench.form->NewProgramAction->isEnabled());
    }
    // At the third stop B is 2 and C is 1. F7 runs the add (B becomes 3) and highlights "sub". F5
    // then brings C to 0, jnz falls through, "mov a, 9" runs, and the breakpoint is not met again.
    bench.Key(Qt::Key_F7); // steps over the breakpoint's line
    QCOMPARE(bench.Reg(RegisterBIndex), int64_t(3));
    QCOMPARE(bench.editor().HighlightedLine(), 2);
    bench.Key(Qt::Key_F5);
    QTRY_COMPARE(bench.form->RunControl().ProgramState(), psFinished);
    QCOMPARE(bench.Reg(RegisterAIndex), int64_t(9));
  }

  void f4RunsToTheCursorsLine() {
    TWorkbench bench;
    bench.SetProgram(Loop, 9);
    bench.CursorTo(3);
    bench.Key(Qt::Key_F4);
    QCOMPARE(bench.form->RunControl().ProgramState(), psStep);
    QCOMPARE(bench.editor().HighlightedLine(), 3);
    QCOMPARE(bench.Reg(RegisterBIndex), int64_t(1));
    // From the step state, jnz jumps back, the add makes B 2, and the run stops before jnz again.
    bench.Key(Qt::Key_F4); // from the step state: the next round
    QCOMPARE(bench.Reg(RegisterBIndex), int64_t(2));
    QCOMPARE(bench.editor().HighlightedLine(), 3);
  }

  void newAndLoadClearThem() {
    TWorkbench bench;
    bench.SetProgram(Loop, 9);
    // New runs without a scripted answer; this works because SetProgram cleared the changed flag.
    bench.editor().ToggleBreakpoint(2);
    bench.form->NewProgramActionExecute();
    QCOMPARE(bench.editor().BreakpointLines(), TLines{});

    // The loop is written to a file in the workbench folder, so Load has something real to read.
    const QString file = bench.dir->filePath("loop.asm");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(Loop.toUtf8());
    out.close();
    // New emptied the editor, so the program is set again, with a fresh breakpoint, before
    // loading.
    bench.SetProgram(Loop, 9);
    bench.editor().ToggleBreakpoint(1);
    // The scripted open dialog returns this path when Load asks for a file name.
    bench.dialogs->OpenNames.push_back(file);
    bench.form->LoadProgramActionExecute();
    // The loaded text matches the file and the breakpoint set before loading is gone.
    QCOMPARE(bench.editor().text(), Loop);
    QCOMPARE(bench.editor().BreakpointLines(), TLines{});
  }
};

QTEST_MAIN(TestMainFormBreakpoints)
#include "test_mainform_breakpoints.moc"
