// Stepping back with Shift+F7, and the monitor's pixels telling which line wrote them.
#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QSlider>
#include <QToolTip>
#include <QtTest>

#include "MainForm.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "WorkbenchFixture.h"

using namespace tarvel;

namespace {

// The workbench is started, and its first-task timer is stopped so it does not fire during the
// tests.
struct TWorkbench : TWorkbenchFolder {
  TWorkbench() : TWorkbenchFolder(QStringLiteral("debug")) {
    Start();
    form->FirstTaskTimer().stop();
  }
  // The program timer is stopped on destruction because the pixel test ends during a timed run
  // that would otherwise keep ticking.
  ~TWorkbench() { form->ProgramTimer().stop(); }
  TMachine& Machine() { return ctx->Machine; }
};

// The centre of machine pixel (X, Y) on the screen box.
QPoint PixelPoint(int x, int y) {
  // The x value is the middle of the pixel's column, but y is only one point below the pixel's top
  // edge.
  return {MonitorX + x * MonitorScale + MonitorScale / 2, MonitorY + y * MonitorScale + 1};
}

} // namespace

class TestMainFormDebug : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

  void shiftF7UndoesTheLastStep() {
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("mov a, 5\nmov [0], a\nmov a, 10\nint 16\nnop"), 4);
    TMainForm& form = *bench.form;
    QVERIFY(form.Menu(QStringLiteral("Запуск"))->actions().contains(form.StepBackAction));
    for (int i = 0; i < 4; ++i) form.StepActionExecute();
    QCOMPARE(form.RunControl().ProgramState(),
             psStep); // the glyph is written, the run not yet over
    QCOMPARE(bench.Machine().TheMemory[0], uint8_t(0)); // the glyph of code 0 is blank

    QTest::keyClick(&form, Qt::Key_F7, Qt::ShiftModifier); // before the glyph
    QCOMPARE(bench.Machine().TheMemory[0], uint8_t(5));
    QCOMPARE(form.ProgramEditor().HighlightedLine(), 3);
    // This undoes "mov a, 10" (highlight 2). The next key undoes "mov [0], a" (highlight 1), and
    // the message names it by its one-based number 2.
    QTest::keyClick(&form, Qt::Key_F7, Qt::ShiftModifier);
    QTest::keyClick(&form, Qt::Key_F7, Qt::ShiftModifier); // before the write
    QCOMPARE(form.MsgText(), QStringLiteral("Шаг назад: отменена строка 2"));
    QCOMPARE(bench.Machine().TheMemory[0], uint8_t(0));
    QCOMPARE(bench.Machine().Registers[RegisterAIndex], int64_t(5));
    QCOMPARE(form.ProgramEditor().HighlightedLine(), 1);
    QTest::keyClick(&form, Qt::Key_F7, Qt::ShiftModifier);
    QTest::keyClick(&form, Qt::Key_F7, Qt::ShiftModifier); // past the first
    QCOMPARE(form.MsgText(), QString::fromUtf8(StepBackNothingText));
    QCOMPARE(form.RunControl().ProgramState(), psStep);
    QCOMPARE(form.ProgramEditor().HighlightedLine(), 0);
  }

  void pixelTipNamesTheWriterAndAClickGoesToIt() {
    TWorkbench bench;
    const QString longLine =
        QStringLiteral("mov [12], ") + QString(150, QLatin1Char('0')) + QStringLiteral("65");
    bench.SetProgram(QStringLiteral("mov a, 0FFH\nmov [11], a\nmov b, 65\nmov a, 10\n"
                                    "; the letter\n  int 16\n") +
                         longLine,
                     9);
    TMainForm& form = *bench.form;
    TScreenBox& screen = form.ScreenBox();
    form.StartActionExecute();
    QCOMPARE(form.RunControl().ProgramState(), psFinished);
    QCOMPARE(screen.TipAt(PixelPoint(8, 1)),
             QStringLiteral("Адрес 11, бит 7: строка 2: mov [11], a"));
    QCOMPARE(screen.TipAt(PixelPoint(3, 2)), QStringLiteral("Адрес 20, бит 4: строка 6: int 16"));
    QCOMPARE(screen.TipAt(PixelPoint(7, 20)), QStringLiteral("Адрес 200, бит 0: не изменялся"));
    QCOMPARE(screen.TipAt(QPoint(2, 2)), QString()); // the frame, not the monitor
    // The long line's text is cut to its first 100 characters followed by an ellipsis.
    QCOMPARE(screen.TipAt(PixelPoint(16, 1)), QStringLiteral("Адрес 12, бит 7: строка 7: ") +
                                                  longLine.left(100) + QStringLiteral("…"));

    // Hovering shows the tip.
    const QPoint at = PixelPoint(8, 1);
    // A tooltip event is sent straight to the screen box. QTRY_COMPARE waits until the tooltip
    // shows that pixel's text.
    QHelpEvent hover(QEvent::ToolTip, at, screen.mapToGlobal(at));
    QCoreApplication::sendEvent(&screen, &hover);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Адрес 11, бит 7: строка 2: mov [11], a"));

    QTest::mouseClick(&screen, Qt::LeftButton, {}, PixelPoint(3, 2));
    int line = -1, index = -1;
    form.ProgramEditor().getCursorPosition(&line, &index);
    QCOMPARE(line, 5);
    QTest::mouseClick(&screen, Qt::LeftButton, {}, PixelPoint(9, 1));
    form.ProgramEditor().getCursorPosition(&line, &index);
    QCOMPARE(line, 1);

    // During a timed run the picture changes under the pointer: no tip.
    form.SpeedBar().setValue(0);
    // At speed 0 the run stays in psRunning, so the picture can change and no tip is given.
    form.StartActionExecute();
    QCOMPARE(form.RunControl().ProgramState(), psRunning);
    QCOMPARE(screen.TipAt(PixelPoint(8, 1)), QString());
  }
};

QTEST_MAIN(TestMainFormDebug)
#include "test_mainform_debug.moc"
