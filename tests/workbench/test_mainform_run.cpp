// Run control of the workbench window: timed, fast and step runs, stop, speed changes, the
// current-line highlight, the screen timer and the keyboard as INT 22 sees it.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "AppContext.h"
#include "Dialogs.h"
#include "KeyCodes.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "TaskFlow.h"
#include "WorkbenchFixture.h"

using namespace tarvel;

Q_DECLARE_METATYPE(tarvel::TProgramState)

namespace {

// Text that only TCountingTaskFlow::CheckTaskComplete shows, so a run whose last message equals it
// ended with a check.
const QString CheckedText = QStringLiteral("Проверено");

// Counts the judgements and shows a text of its own, to see which message a run ends with.
class TCountingTaskFlow : public ITaskFlow {
public:
  explicit TCountingTaskFlow(TMainForm& form) : form_(form) {}
  void ShowFirstTask() override {}
  // Each call counts one judgement and overwrites the form's message with CheckedText; it always
  // answers false.
  bool CheckTaskComplete() override {
    ++Checks;
    form_.ShowMsg(CheckedText);
    return false;
  }
  void ShowTask() override {}
  void NextTask() override {}
  // Number of CheckTaskComplete calls; tests read it again after Settled to catch a late second
  // check.
  int Checks = 0;

private:
  TMainForm& form_;
};

// Installs the counting flow before Start so the form judges every run through it, and stops
// FirstTaskTimer so no first-task display fires in the event turns the tests spin.
struct TWorkbench : TWorkbenchFolder {
  TWorkbench() : TWorkbenchFolder(QStringLiteral("run")) {
    auto counting = std::make_unique<TCountingTaskFlow>(*form);
    flow = counting.get();
    ctx->SetTaskFlow(std::move(counting));
    Start();
    form->FirstTaskTimer().stop();
  }
  // Stops a timed run a test leaves going, so no line runs while the bench is torn down.
  ~TWorkbench() { form->ProgramTimer().stop(); }

  // Reads a machine register by index, such as RegisterAIndex.
  int64_t Reg(int index) const { return ctx->Machine.Registers[size_t(index)]; }
  // Index of the next line to run, counted from 0; an edit sets it to -1, as
  // stepAfterAnEditRestartsTheProgram shows.
  int32_t LNum() const { return ctx->Interpreter.LNum; }

  // Commands and editor as they are between runs.
  bool Unlocked() const {
    // All conditions must hold at once; the last one catches a run that looks unlocked while its
    // timer still ticks.
    return form->NewProgramAction->isEnabled() && form->LoadProgramAction->isEnabled() &&
           form->SaveProgramAction->isEnabled() && form->ProgramEditor().isEnabled() &&
           !form->ProgramEditor().isReadOnly() &&
           form->StartStopButton().defaultAction() == form->StartAction &&
           !form->ProgramTimer().isActive();
  }

  TCountingTaskFlow* flow = nullptr;
};

// Two counters and a jump: between lines A equals B, except before line 2 (A is one ahead).
// A line executed twice or skipped breaks this.
const QString PairLoop = QStringLiteral("l: add a, 1\nadd b, 1\njp l");

bool PairInvariant(const TWorkbench& bench) {
  int64_t a = bench.Reg(RegisterAIndex), b = bench.Reg(RegisterBIndex);
  return bench.LNum() == 1 ? a == (b + 1) % 256 : a == b;
}

// Does Act once, from the first event turn in which the run is going and Ready holds: no guess
// at how long a run takes to get there.
void WhenRunning(TWorkbench& bench, std::function<void()> act,
                 std::function<bool()> ready = [] { return true; }) {
  // The poll is parented to the form and fires once per event turn. A fast run is only visible
  // from inside StartActionExecute, which returns after the run ends, so callers arm the poll
  // before starting.
  auto* poll = new QTimer(bench.form);
  poll->setInterval(0);
  QObject::connect(poll, &QTimer::timeout, bench.form, [&bench, poll, act, ready] {
    const TProgramState state = bench.form->RunControl().ProgramState();
    if ((state != psRunning && state != psRunningFast) || !ready()) return;
    // Stopped and scheduled for deletion before Act runs, so Act runs once even if it spins the
    // event loop itself.
    poll->stop();
    poll->deleteLater();
    act();
  });
  poll->start();
}

// Nothing is left to run a line later: the program timer is off and the queued events are done.
bool Settled(TWorkbench& bench) {
  // A live program timer means a timed run can still advance.
  if (bench.form->ProgramTimer().isActive()) return false;
  // Drains events already queued so a late line or check gets its chance before the caller looks
  // again.
  QCoreApplication::processEvents();
  return true;
}

} // namespace

class TestMainFormRun : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

  // Each position lowers the interval by 125 from 1001 at position 0 to 1 at position 8; position
  // 4 gives 501, 6 gives 251 and 2 gives 751, the values the run tests expect.
  void timerIntervalFollowsTheSpeedBar() {
    const int expected[] = {1001, 876, 751, 626, 501, 376, 251, 126, 1};
    for (int position = 0; position < SpeedBarMax; ++position)
      QCOMPARE(ProgramTimerInterval(position), expected[position]);
  }

  // Each case is built for speed 8, a timed run at a 1 ms interval, and speed 9, a fast run, and
  // both must end alike.
  void runsEndAsTheStateTableSays_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("speed");
    QTest::addColumn<TProgramState>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("checks");
    QTest::addColumn<int>("registerA"); // -1: not looked at

    const QString error = QStringLiteral("Неизвестная команда foo в строке 2");
    for (int speed : {8, 9}) {
      const QByteArray mode = speed == 9 ? "fast " : "timed ";
      // Comment and blank lines are passed over: A ends at 5 + 2 = 7 and the run finishes with one
      // check.
      QTest::newRow(mode + "to the end") << QStringLiteral("mov a, 5\n; note\n\nadd a, 2") << speed
                                         << psFinished << CheckedText << 1 << 7;
      // HLT finishes the run, with its check, before the last line could set A to 2.
      QTest::newRow(mode + "HLT") << QStringLiteral("mov a, 1\nhlt\nmov a, 2") << speed
                                  << psFinished << CheckedText << 1 << 1;
      QTest::newRow(mode + "error keeps its line")
          << QStringLiteral("mov a, 3\nfoo b\nmov a, 4") << speed << psError << error << 0 << 3;
      // With nothing to run the run finishes with "Ok" and no check.
      QTest::newRow(mode + "empty editor")
          << QString() << speed << psFinished << QStringLiteral("Ok") << 0 << -1;
      // The labels x and X clash, so the run ends in psNone with the error shown and nothing run.
      QTest::newRow(mode + "duplicate label")
          << QStringLiteral("x: nop\nX: nop") << speed << psNone
          << QStringLiteral("Повторное объявление метки X в строке 2") << 0 << -1;
    }
  }

  void runsEndAsTheStateTableSays() {
    QFETCH(QString, program);
    QFETCH(int, speed);
    QFETCH(TProgramState, state);
    QFETCH(QString, message);
    QFETCH(int, checks);
    QFETCH(int, registerA);
    TWorkbench bench;
    bench.SetProgram(program, speed);
    bench.form->StartActionExecute();
    // QTRY_COMPARE waits because a timed run ends only after its timer has ticked through the
    // lines.
    QTRY_COMPARE(bench.form->RunControl().ProgramState(), state);
    QCOMPARE(bench.form->MsgText(), message);
    // ErrorInMsg is set exactly for the psError and psNone rows.
    QCOMPARE(bench.form->ErrorInMsg, state == psError || state == psNone);
    QCOMPARE(bench.flow->Checks, checks);
    if (registerA >= 0) QCOMPARE(bench.Reg(RegisterAIndex), int64_t(registerA));
    QVERIFY(bench.Unlocked());
    QCOMPARE(bench.form->ProgramEditor().HighlightedLine(), -1);
    QVERIFY(Settled(bench)); // nothing more happens afterwards
    QCOMPARE(bench.flow->Checks, checks);
  }

  void timedRunLocksAndStopEndsItWithoutCheck() {
    TWorkbench bench;
    bench.SetProgram(PairLoop, 4);
    bench.form->StartActionExecute();
    QCOMPARE(bench.form->RunControl().ProgramState(), psRunning);
    // Speed 4 maps to 501, as in the table of timerIntervalFollowsTheSpeedBar.
    QCOMPARE(bench.form->ProgramTimer().interval(), 501);
    QVERIFY(bench.form->ProgramTimer().isActive());
    QVERIFY(!bench.form->NewProgramAction->isEnabled());
    QVERIFY(!bench.form->SaveProgramAction->isEnabled());
    // F5 and F7 would start the run again unseen: only Stop is offered.
    QVERIFY(!bench.form->StartAction->isEnabled());
    QVERIFY(!bench.form->StepAction->isEnabled());
    QVERIFY(!bench.form->ProgramEditor().isEnabled());
    QCOMPARE(bench.form->StartStopButton().defaultAction(), bench.form->StopAction);
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Выполнение..."));

    bench.form->SpeedBar().setValue(6); // at once, the run goes on
    QCOMPARE(bench.form->ProgramTimer().interval(), 251);
    QVERIFY(bench.form->ProgramTimer().isActive());

    // Stop ends a timed run as stopped and makes no check, unlike a fast run.
    bench.form->StopActionExecute();
    QCOMPARE(bench.form->RunControl().ProgramState(), psStopped);
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Остановлено"));
    QVERIFY(bench.Unlocked());
    QCOMPARE(bench.flow->Checks, 0);
  }

  // The handler is called directly, so the second start bypasses the disabled StartAction; a
  // single stop afterwards must still leave every command unlocked.
  void restartDuringTimedRunKeepsTheCommandsUsable() {
    TWorkbench bench;
    bench.SetProgram(PairLoop, 4);
    bench.form->StartActionExecute();
    bench.form->StartActionExecute();
    bench.form->StopActionExecute();
    QVERIFY(bench.Unlocked());
  }

  void stopDuringFastRunFinishesWithCheck() {
    TWorkbench bench;
    bench.SetProgram(PairLoop, 9);
    // Armed before the start because the fast run ends inside StartActionExecute.
    WhenRunning(bench, [&] { bench.form->StopActionExecute(); });
    bench.form->StartActionExecute();
    // Stop in a fast run ends it as finished and runs the check once.
    QCOMPARE(bench.form->RunControl().ProgramState(), psFinished);
    QCOMPARE(bench.flow->Checks, 1);
    QCOMPARE(bench.form->MsgText(), CheckedText); // the check's text replaces "Остановлено"
    QVERIFY(bench.Unlocked());
    // The loop was cut between whole lines: none was half done or run twice.
    QVERIFY(PairInvariant(bench));
  }

  void closingDuringFastRunStopsIt() {
    TWorkbench bench;
    bench.SetProgram(PairLoop, 9);
    // The one scripted answer declines saving, so the close goes ahead.
    bench.dialogs->Answers = {mrNo}; // not saved: closing asks first
    WhenRunning(bench, [&] { bench.form->close(); });
    bench.form->StartActionExecute();
    // Closing stops rather than finishes the run, so no check is made.
    QCOMPARE(bench.form->RunControl().ProgramState(), psStopped);
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Остановлено"));
    QCOMPARE(bench.flow->Checks, 0);
    QVERIFY(!bench.form->isVisible());
  }

  // Held F5 during a fast run: every press restarts the run from the top level, so the stack
  // stays flat (a nested run per press would grow it by kilobytes each time).
  void heldStartDuringFastRunKeepsTheStackFlat() {
    TWorkbench bench;
    // Three nested counting loops keep the fast run going while the presses arrive.
    bench.SetProgram(QStringLiteral("mov c, 0\np: mov b, 0\no: mov a, 0\nl: add a, 1\njnz l\n"
                                    "add b, 1\njnz o\nadd c, 1\ncmp c, 8\njnz p"),
                     9);
    int presses = 0;
    uintptr_t lowest = UINTPTR_MAX, highest = 0;
    QTimer repeat;
    repeat.setInterval(0);
    connect(&repeat, &QTimer::timeout, bench.form, [&] {
      // Volatile keeps the marker on the stack, so its address follows how deep this handler runs;
      // the spread of addresses over all presses measures stack growth.
      volatile char marker = 0;
      const auto here = reinterpret_cast<uintptr_t>(&marker);
      lowest = std::min(lowest, here);
      highest = std::max(highest, here);
      // After 3000 presses the repeat stops; each press goes through the F5 shortcut and is
      // counted by the triggered connection below.
      if (++presses >= 3000) repeat.stop();
      QTest::keyClick(bench.form, Qt::Key_F5);
    });
    int starts = 0;
    connect(bench.form->StartAction, &QAction::triggered, bench.form, [&] { ++starts; });
    repeat.start();
    bench.form->StartActionExecute();
    // A long timeout, since each press restarts a fast run.
    QTRY_VERIFY_WITH_TIMEOUT(!repeat.isActive(), 60000);
    QVERIFY2(starts > 1000, qPrintable(QString("F5 started %1 runs").arg(starts)));
    // The last restarted run must still reach its end.
    QTRY_COMPARE_WITH_TIMEOUT(bench.form->RunControl().ProgramState(), psFinished, 10000);
    // 64 KiB leaves room for ordinary variation but not for a nested run per press.
    QVERIFY2(highest - lowest < 64 * 1024,
             qPrintable(QString("stack grew by %1 bytes").arg(highest - lowest)));
    QVERIFY(bench.Unlocked());
  }

  void stopDuringTimedRunLeavesNoHighlight() {
    TWorkbench bench;
    bench.SetProgram(PairLoop, 8);
    bench.form->StartActionExecute();
    // Waits until the timer has run a line and highlighted the next.
    QTRY_VERIFY(bench.form->ProgramEditor().HighlightedLine() >= 0);
    bench.form->StopActionExecute();
    QCOMPARE(bench.form->ProgramEditor().HighlightedLine(), -1);
  }

  void focusReturnsToTheEditorAfterARun() {
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("mov a, 1"), 9);
    // The window must be active for focus to move; the speed bar takes focus first so the check
    // shows the run moved it back.
    bench.form->activateWindow();
    bench.form->SpeedBar().setFocus();
    bench.form->StartActionExecute();
    QCOMPARE(bench.form->RunControl().ProgramState(), psFinished);
    QTRY_VERIFY(bench.form->ProgramEditor().hasFocus());
  }

  void speedToMaximumDuringTimedRunLosesNoLine() {
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("l: add a, 1\nadd b, 1\ncmp a, 100\njnz l"), 4);
    bench.form->StartActionExecute();
    // Waits for at least one timed line so the switch happens mid-run.
    QTRY_VERIFY(bench.LNum() > 0); // the timer has run a line
    // Setting the maximum finishes the rest of the run fast within this call, as the next check
    // shows; A and B both at 100 show no line was lost or doubled at the handover.
    bench.form->SpeedBar().setValue(9);
    QCOMPARE(bench.form->RunControl().ProgramState(), psFinished);
    QCOMPARE(bench.Reg(RegisterAIndex), int64_t(100));
    QCOMPARE(bench.Reg(RegisterBIndex), int64_t(100));
    QCOMPARE(bench.flow->Checks, 1);
  }

  void speedBelowMaximumDuringFastRunHandsOverToTheTimer() {
    TWorkbench bench;
    bench.SetProgram(PairLoop, 9);
    // Speed 2 hands the fast run over to the timer at 751 ms per line.
    WhenRunning(bench, [&] { bench.form->SpeedBar().setValue(2); });
    bench.form->StartActionExecute();
    QCOMPARE(bench.form->RunControl().ProgramState(), psRunning);
    QVERIFY(bench.form->ProgramTimer().isActive());
    QCOMPARE(bench.form->ProgramTimer().interval(), 751);
    QVERIFY(PairInvariant(bench));
    QVERIFY(!bench.form->NewProgramAction->isEnabled());
    // Ticks are driven by hand, so each call runs one line without waiting for the interval; the
    // invariant must hold after each.
    for (int tick = 0; tick < 4; ++tick) {
      bench.form->ProgramTimerTimer();
      QVERIFY(PairInvariant(bench));
    }
    // The loop never ends, so no check is made.
    QCOMPARE(bench.flow->Checks, 0);
  }

  void stopEndsADelay_data() {
    QTest::addColumn<int>("speed");
    QTest::addColumn<TProgramState>("state");
    QTest::newRow("timed") << 8 << psStopped;
    QTest::newRow("fast") << 9 << psFinished; // a stop ends a fast run as finished
  }

  // A 2.55-second wait that Stop cuts short: the line after it never runs.
  void stopEndsADelay() {
    QFETCH(int, speed);
    QFETCH(TProgramState, state);
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("mov a, 86h\nmov c, 0ffh\nint 21\nmov b, 1"), speed);
    // Stopped while waiting: INT 21 has run and the next line is the one after it.
    WhenRunning(bench, [&] { bench.form->StopActionExecute(); }, [&] { return bench.LNum() == 3; });
    bench.form->StartActionExecute();
    QTRY_COMPARE(bench.form->RunControl().ProgramState(), state);
    // B stays 0: the line after INT 21 never ran.
    QCOMPARE(bench.Reg(RegisterBIndex), int64_t(0));
    // Settled confirms no leftover tick or queued event runs it later.
    QVERIFY(Settled(bench));
    QCOMPARE(bench.Reg(RegisterBIndex), int64_t(0));
  }

  void idleSpeedChangeSetsTheInterval() {
    TWorkbench bench;
    // While idle the speed bar only sets the interval; nothing starts.
    bench.form->SpeedBar().setValue(2);
    QCOMPARE(bench.form->ProgramTimer().interval(), 751);
    QVERIFY(!bench.form->ProgramTimer().isActive());
    QCOMPARE(bench.form->RunControl().ProgramState(), psNone);
  }

  void steppingHighlightsTheNextLineAndFinishesWithCheck() {
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("mov a, 1\nmov b, 2\nmov c, 3"), 4);
    TProgramEditor& editor = bench.form->ProgramEditor();
    bench.form->StepActionExecute();
    QCOMPARE(bench.form->RunControl().ProgramState(), psStep);
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Выполняется пошагово..."));
    QCOMPARE(bench.Reg(RegisterAIndex), int64_t(1));
    QCOMPARE(bench.Reg(RegisterBIndex), int64_t(0));
    QCOMPARE(editor.HighlightedLine(), 1); // editor line 2
    QColor background;
    QVERIFY(bench.form->ProgramEditorSpecialLineColors(2, background));
    QCOMPARE(background, QColor(0x50, 0xE0, 0x50));
    QVERIFY(!bench.form->ProgramEditorSpecialLineColors(1, background));
    QVERIFY(editor.isEnabled()); // a step run locks nothing
    QVERIFY(bench.form->NewProgramAction->isEnabled());

    bench.form->StepActionExecute();
    QCOMPARE(editor.HighlightedLine(), 2);
    QCOMPARE(bench.flow->Checks, 0);
    // The third step runs the last line, finishes the program, checks once and clears the
    // highlight.
    bench.form->StepActionExecute();
    QCOMPARE(bench.Reg(RegisterCIndex), int64_t(3));
    QCOMPARE(bench.form->RunControl().ProgramState(), psFinished);
    QCOMPARE(bench.flow->Checks, 1);
    QCOMPARE(editor.HighlightedLine(), -1);

    bench.form->StepActionExecute(); // starts again from line 1
    QCOMPARE(bench.form->RunControl().ProgramState(), psStep);
    QCOMPARE(bench.Reg(RegisterCIndex), int64_t(0));
    QCOMPARE(bench.LNum(), 1);
  }

  void failingStepShowsTheErrorAndTheNextStepRestarts() {
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("add a, 1\nbad\nadd a, 5"), 4);
    bench.form->StepActionExecute();
    // The second step reaches the unknown command.
    bench.form->StepActionExecute();
    QCOMPARE(bench.form->RunControl().ProgramState(), psError);
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Неизвестная команда bad в строке 2"));
    QCOMPARE(bench.form->MsgColor(), NormalTheme().MessageError);
    QCOMPARE(bench.form->ProgramEditor().HighlightedLine(), -1);
    QCOMPARE(bench.flow->Checks, 0);
    // After an error the next step starts the program over.
    bench.form->StepActionExecute();
    QCOMPARE(bench.form->RunControl().ProgramState(), psStep);
    QCOMPARE(bench.Reg(RegisterAIndex), int64_t(1)); // cleared, then line 1 once
    QCOMPARE(bench.LNum(), 1);
  }

  void stepAfterAnEditRestartsTheProgram() {
    TWorkbench bench;
    bench.SetProgram(QStringLiteral("add a, 1\nadd a, 2"), 4);
    bench.form->StepActionExecute();
    QTest::keyClick(&bench.form->ProgramEditor(), Qt::Key_Space); // an edit forgets the line
    QCOMPARE(bench.LNum(), -1);
    // The edit forgets the line but leaves the step mode on.
    QCOMPARE(bench.form->RunControl().ProgramState(), psStep);
    bench.form->StepActionExecute();
    QCOMPARE(bench.LNum(), 1);
    QCOMPARE(bench.Reg(RegisterAIndex), int64_t(1));
  }

  void steppingKeepsTheNextLineInView() {
    TWorkbench bench;
    QStringList lines;
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("nop");
    lines << QStringLiteral("jp 1");
    bench.SetProgram(lines.join('\n'), 4);
    TProgramEditor& editor = bench.form->ProgramEditor();
    const int rows = int(editor.SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    // The bounds make sure the program is taller than the view, so stepping has to scroll.
    QVERIFY(rows > 5 && rows < 50);
    // The first 60 steps run the nops, leaving the jump at index 60 next; step 61 runs the jump,
    // leaving index 0.
    for (int step = 0; step < 61; ++step) {
      bench.form->StepActionExecute();
      const int top = editor.firstVisibleLine();
      QVERIFY2(
          bench.LNum() >= top && bench.LNum() < top + rows,
          qPrintable(QString("step %1: line %2, top %3").arg(step).arg(bench.LNum()).arg(top)));
    }
    QCOMPARE(bench.LNum(), 0); // the jump went back to the first line
    // The view scrolls back to the top with it.
    QCOMPARE(editor.firstVisibleLine(), 0);
  }

  void heldKeyReachesTheProgramThroughInt22() {
    TWorkbench bench;
    // Each INT 22 copies the held key into A, 0 when none; the first step runs before any key is
    // pressed.
    bench.SetProgram(QStringLiteral("int 22\nint 22\nint 22"), 4);
    bench.form->StepActionExecute();
    QCOMPARE(bench.Reg(RegisterAIndex), int64_t(0));
    // A key press on the form records its virtual key in PressedKey.
    QTest::keyPress(bench.form, Qt::Key_Right);
    const uint16_t right = VirtualKeyFromQt(Qt::Key_Right, 0);
    QVERIFY(right != 0);
    QCOMPARE(bench.form->PressedKey, right);
    bench.form->StepActionExecute();
    QCOMPARE(bench.Reg(RegisterAIndex), int64_t(right));
    // Release clears PressedKey, so the third INT 22 reads 0.
    QTest::keyRelease(bench.form, Qt::Key_Right);
    QCOMPARE(bench.form->PressedKey, uint16_t(0));
    bench.form->StepActionExecute();
    QCOMPARE(bench.Reg(RegisterAIndex), int64_t(0));
  }

  void screenTimerSignalsTheFrameAndKeepsItsFloor() {
    TWorkbench bench;
    TMainForm& form = *bench.form;
    // The timer is stopped so only the direct calls below run it.
    form.ScreenTimer().stop();
    form.ScreenTimerTimer();
    // FrameShown reads true once per repaint and false after that.
    QVERIFY(form.Host().FrameShown()); // once per repaint
    QVERIFY(!form.Host().FrameShown());
    form.ScreenTimerTimer(); // right after the last repaint: the interval grows
    QCOMPARE(form.ScreenTimer().interval(), ScreenTimerFloor + 1);
    // With the last repaint a second in the past, the interval returns to ScreenTimerFloor.
    form.ScreenRefreshedTime -= 1000;
    form.ScreenTimerTimer();
    QCOMPARE(form.ScreenTimer().interval(), ScreenTimerFloor);
    // Another call a second later keeps it at the floor rather than going below.
    form.ScreenRefreshedTime -= 1000;
    form.ScreenTimerTimer();
    QCOMPARE(form.ScreenTimer().interval(), ScreenTimerFloor);
  }
};

QTEST_MAIN(TestMainFormRun)
#include "test_mainform_run.moc"
