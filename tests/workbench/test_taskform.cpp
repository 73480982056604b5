// The task window and the assignment flow on the workbench: the first task after start-up, a
// solved task announced and followed by the next, the end of the plan, refusals, and the
// window's layout, grid, animations and effect playback.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QTextCursor>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "AppContext.h"
#include "tasks/TaskKinds.h"
#include "Dialogs.h"
#include "ErrorMessage.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "TaskFlow.h"
#include "TaskForm.h"
#include "WorkbenchFixture.h"

using namespace tarvel;

namespace {

// Letter tasks only, so that every task of the plan can be solved by drawing bytes.
const QByteArray TwoLetters = "[Tasks]\nLetterInAnyCoords=2\n";

// Gives each test its own workbench folder with the given task plan. It replaces the task window's
// Wait with a recorder, so animations and pauses return at once and their durations can be counted
// afterwards.
struct TTaskBench : TWorkbenchFolder {
  explicit TTaskBench(const QByteArray& ini = TwoLetters)
      : TWorkbenchFolder(QStringLiteral("taskform"), ini) {
    task = ctx->TaskForm.get();
    // Every pause the task window asks for is appended here instead of being slept.
    task->Wait = [this](int32_t ms) { Waits.push_back(ms); };
  }
  // Stops the program timer so no tick reaches the form while the fixture is torn down.
  ~TTaskBench() { form->ProgramTimer().stop(); }

  // Started, with the first task on screen.
  void StartWithFirstTask() {
    Start();
    // The first task arrives asynchronously after start-up, so both checks poll, the first for up
    // to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ctx->TaskCatalogue.TaskNumber, 1, 5000);
    QTRY_VERIFY(task->isVisible());
  }

  // Runs a program at full speed to its end (the fast run returns when it is over).
  void Run(const QStringList& lines) {
    // At the slider's maximum the run is the fast one, which returns only when the program has
    // ended, so results can be checked straight after.
    form->SpeedBar().setValue(form->SpeedBar().maximum());
    form->ProgramEditor().setText(lines.join(QLatin1Char('\n')));
    form->StartActionExecute();
  }

  // Closes the modal error window as soon as it opens.
  void AnswerErrorWindow() {
    TErrorMessage* errors = ctx->ErrorMessage.get();
    // A zero-delay single shot runs only once an event loop spins, which is inside the modal
    // window's own loop. done(0) then closes that window.
    QTimer::singleShot(0, errors, [errors] { errors->done(0); });
  }

  // Puts a task of the kind in place as its generator would, and presents it.
  void Present(int32_t kind, const std::string& chars, int32_t number = 1) {
    ctx->TaskCatalogue.CurrentTaskType = kind;
    ctx->TaskCatalogue.TaskNumber = number;
    // An empty string leaves the assignment state as it is, which lets a test set an effect state
    // first and keep it.
    if (!chars.empty()) ctx->Assignments.SetState(TDrawnTask{chars});
    // The raster count follows the QString length, one per letter. "ЖЖ" is four UTF-8 bytes but
    // two letters.
    ctx->Assignments.TaskCharRasters.assign(size_t(QString::fromStdString(chars).size()),
                                            TTaskCharRaster{});
    // Cleared here so that Count sees only the waits of this presentation.
    Waits.clear();
    task->Execute();
  }

  int Count(int32_t ms) const { return int(std::count(Waits.begin(), Waits.end(), ms)); }

  TTaskForm* task = nullptr;
  std::vector<int32_t> Waits;
};

} // namespace

class TestTaskForm : public QObject {
  Q_OBJECT
private slots:
  // Tests close and hide windows, and without this the application could quit when the last one
  // goes.
  void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

  void firstTaskComesAfterStartUpAndASolvedOneIsFollowedByTheNext() {
    TTaskBench bench;
    bench.Start();
    // Start returns before the first task is shown, so the window is still hidden here.
    QVERIFY(!bench.task->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(bench.task->isVisible(), 5000);
    QCOMPARE(bench.task->windowTitle(), QStringLiteral("Задание 1"));
    const QString letter = QString::fromStdString(bench.ctx->Assignments.Drawn().Letters);
    QCOMPARE(bench.task->TaskLabel(0).text(),
             QStringLiteral("Напишите программу, изображающую букву ") + letter);
    QVERIFY(bench.task->LetterBox().isVisible());
    // Twenty waits of 50 ms make up the grid's growth, after which the scale is back at 1.
    QCOMPARE(bench.Count(50), 20); // the grid grew in twenty steps
    QVERIFY(qFuzzyCompare(bench.task->Scale, 1.0));

    // A run that does not draw the letter ends "Ok" with the reason in red, which the task
    // window keeps under the task.
    bench.Waits.clear();
    // A program that draws nothing is not an error: the run ends Ok and the reason is appended
    // below it.
    bench.Run({QStringLiteral("MOV A, 1")});
    const QString reason = QStringLiteral("Задание не выполнено: буква ") + letter +
                           QStringLiteral(" на экране не найдена");
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Ok\n") + reason);
    QCOMPARE(bench.form->MsgColor(), QColor(0, 128, 0)); // "Ok" keeps its colour
    QTextCursor last(bench.form->MsgMemo().document());
    last.movePosition(QTextCursor::End);
    // Only the appended reason is in the error colour; the first line keeps the Ok green checked
    // above.
    QCOMPARE(last.charFormat().foreground().color(), NormalTheme().MessageError);
    QCOMPARE(bench.task->ReasonLabel().text(), reason);
    QVERIFY(bench.task->ReasonLabel().isVisible());
    const QLabel& reasonLine = bench.task->ReasonLabel();
    // The labels panel grows to hold the reason line, and the letter grid starts below it.
    QVERIFY(bench.task->LabelsPanel().height() >= reasonLine.y() + reasonLine.height());
    QVERIFY(bench.task->LetterBox().y() >= reasonLine.y() + reasonLine.height());
    QCOMPARE(bench.ctx->TaskCatalogue.TaskNumber, 1);
    // A failed run makes no pause and keeps task 1.
    QVERIFY(bench.Waits.empty());

    bench.Run(bench.LetterProgram());
    QVERIFY(bench.task->ReasonLabel().text().isEmpty());
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Задание №1 выполнено!"));
    QCOMPARE(bench.form->MsgColor(), QColor(0, 128, 0));
    // A solved task first waits SolvedTaskPauseMs, then the next task is shown in the same window.
    QCOMPARE(bench.Waits.front(), TTaskFlow::SolvedTaskPauseMs);
    QCOMPARE(bench.ctx->TaskCatalogue.TaskNumber, 2);
    QCOMPARE(bench.task->windowTitle(), QStringLiteral("Задание 2"));
    QVERIFY(bench.task->isVisible());
    // After the pause, every visible action is usable again.
    for (QAction* action : bench.form->Actions)
      QVERIFY2(action->isEnabled() || !action->isVisible(), qPrintable(action->text()));
    QVERIFY(bench.dialogs->Messages.isEmpty());
  }

  void endOfThePlanAndEveryLaterRun() {
    TTaskBench bench("[Tasks]\nLetterInAnyCoords=1\n");
    bench.StartWithFirstTask();
    bench.Run(bench.LetterProgram());
    // With a single task in the plan, solving it ends the plan: one completion message appears,
    // and the task type moves one past LastTaskID.
    QCOMPARE(bench.dialogs->Messages, QStringList{QString::fromStdString(AllTasksCompleteMessage)});
    QCOMPARE(bench.ctx->TaskCatalogue.CurrentTaskType, LastTaskID + 1);
    QVERIFY(bench.form->ShowTaskAction->isEnabled());

    // The open window says that all are done; later runs are not judged.
    const QString allDone = QString::fromStdString(AllTasksCompleteMessage);
    QCOMPARE(bench.task->TaskLabel(0).text(), allDone);
    QVERIFY(!bench.task->LetterBox().isVisible());
    // Once the plan is over a run is not judged, so it ends in a bare Ok with no error text.
    bench.Run({QStringLiteral("MOV A, 1")});
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Ok"));
    QVERIFY(bench.ctx->ErrorMessage->Text().isEmpty());

    bench.task->hide();
    // Show task still works after the end and repeats the completion text.
    bench.form->ShowTaskAction->trigger();
    QVERIFY(bench.task->isVisible());
    QCOMPARE(bench.task->TaskLabel(0).text(), allDone);
    QVERIFY(bench.ctx->ErrorMessage->Text().isEmpty());
  }

  void refusedTaskDisablesShowTask() {
    // Per-computer data for this computer: the generator refuses it.
    TTaskBench bench("[Tasks]\nLetterInAnyCoords=0\nLetterAtSpecifiedCoords=127.0.0.1:А\n");
    bench.Start();
    // The refusal is reported in the error colour, and it leaves the task window hidden with Show
    // task disabled.
    QTRY_COMPARE_WITH_TIMEOUT(bench.form->MsgText(), QStringLiteral("Не реализовано"), 5000);
    QCOMPARE(bench.form->MsgColor(), NormalTheme().MessageError);
    QVERIFY(!bench.form->ShowTaskAction->isEnabled());
    QVERIFY(!bench.task->isVisible());
  }

  void nextTaskOnlyInTestMode() {
    TTaskBench bench;
    bench.StartWithFirstTask();
    // Outside test mode the request is ignored and task 1 stays.
    bench.form->NextTaskActionExecute();
    QCOMPARE(bench.ctx->TaskCatalogue.TaskNumber, 1);
    bench.ctx->TaskCatalogue.TestMode = true;
    bench.form->NextTaskActionExecute();
    QCOMPARE(bench.ctx->TaskCatalogue.TaskNumber, 2);
    QCOMPARE(bench.task->windowTitle(), QStringLiteral("Задание 2"));
    // A plan of two letters is used up by then, so a third request ends it with the completion
    // message.
    bench.form->NextTaskActionExecute();
    QCOMPARE(bench.dialogs->Messages, QStringList{QString::fromStdString(AllTasksCompleteMessage)});
  }

  void escapeHidesAndShowTaskReopensWithoutAnimation() {
    TTaskBench bench;
    bench.StartWithFirstTask();
    QTest::keyClick(&bench.task->LetterBox(), Qt::Key_Escape);
    QVERIFY(!bench.task->isVisible());

    // Text set while the window is hidden must be replaced on reopening, and the empty Waits show
    // that no animation ran.
    bench.task->TaskLabel(0).setText(QStringLiteral("устарело"));
    bench.Waits.clear();
    bench.form->ShowTaskAction->trigger();
    QVERIFY(bench.task->isVisible());
    QVERIFY(bench.Waits.empty());
    QVERIFY(bench.task->TaskLabel(0).text().startsWith(QStringLiteral("Напишите программу")));
  }

  void fiveLetterWordIsFittedToTheScreen() {
    TTaskBench bench;
    bench.Present(WordInAnyCoordsID, "СЛОВО");
    const QRect screen = bench.task->screen()->geometry();
    // One letter takes 400 pixels and each further letter 361, so five letters ask for 1844. That
    // width is capped 10 pixels short of the screen width, and the window is centred.
    const int expected = std::min(400 + 4 * 361, screen.width() - 10);
    QCOMPARE(bench.task->width(), expected);
    QCOMPARE(bench.task->x(), screen.x() + (screen.width() - expected) / 2);
    // The grid spans the widened window.
    QCOMPARE(bench.task->LetterBox().width(), expected - 31);
  }

  // Screen 1920 x 1040 from (0, 0), no decorations.
  void taskWindowStandsBesideTheMainWindow_data() {
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("expected");
    // The task window goes 8 pixels right of the main window when it fits: 650 + 8 = 658.
    QTest::newRow("room on the right")
        << QRect(0, 0, 650, 560) << QSize(400, 300) << QRect(658, 0, 400, 300);
    // Right of 1850 only 70 pixels remain, so the window goes left: 1200 − 8 − 400 = 792.
    QTest::newRow("room on the left only")
        << QRect(1200, 100, 650, 560) << QSize(400, 300) << QRect(792, 100, 400, 300);
    // A width of 1844 is cut to the room on the right: 1920 − 658 = 1262.
    QTest::newRow("a wide word: cut to the room, over no tool bar")
        << QRect(0, 0, 650, 560) << QSize(1844, 300) << QRect(658, 0, 1262, 300);
    // Placed at y 900 the frame would end at 1200, so it is lifted to end at the screen's bottom:
    // 1040 − 300 = 740.
    QTest::newRow("kept on the screen's height")
        << QRect(0, 900, 650, 140) << QSize(400, 300) << QRect(658, 740, 400, 300);
    // Neither side has 400 pixels free (220 on the right, 292 on the left), so the window is
    // centred: (1920 − 400) / 2 = 760.
    QTest::newRow("no room beside: centred")
        << QRect(300, 0, 1400, 560) << QSize(400, 300) << QRect(760, 50, 400, 300);
    // With no main window the 2400 width is cut to 1910, five pixels from each screen edge.
    QTest::newRow("no main window: centred, within the screen")
        << QRect() << QSize(2400, 300) << QRect(5, 50, 1910, 300);
  }

  void taskWindowStandsBesideTheMainWindow() {
    QFETCH(QRect, main);
    QFETCH(QSize, frame);
    QFETCH(QRect, expected);
    QCOMPARE(TaskFormPlace(QRect(0, 0, 1920, 1040), main, frame, QSize(0, 0), 50), expected);
  }

  void longLinesShrinkDownToTheSmallestSize_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // the point size; 0: between the two bounds
    QTest::newRow("short") << QStringLiteral("Вычислите значение выражения:")
                           << DefaultTaskLabelFontSize;
    QTest::newRow("long") << QStringLiteral("Результат поместите в регистр A, затем в регистр B.")
                          << 0;
    QTest::newRow("never fits") << QString(400, QLatin1Char('W')) << MinTaskLabelFontSize;
  }

  void longLinesShrinkDownToTheSmallestSize() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    TTaskBench bench;
    QLabel& label = bench.task->TaskLabel(1);
    label.setText(text);
    // The label is expected to shrink point by point until its text fits the panel width, never
    // below MinTaskLabelFontSize.
    bench.task->SetLabelsPanelHeight();
    const int size = label.font().pointSize();
    const int room = bench.task->LabelsPanel().width() - label.x();
    // An expected size of 0 is checked by fit rather than by an exact value.
    if (expected != 0) {
      QCOMPARE(size, expected);
    } else {
      // Shrunk point by point: it fits, and one point more would not.
      QVERIFY(size > MinTaskLabelFontSize && size < DefaultTaskLabelFontSize);
      QVERIFY(QFontMetrics(label.font()).horizontalAdvance(text) <= room);
      QFont larger = label.font();
      larger.setPointSize(size + 1);
      QVERIFY(QFontMetrics(larger).horizontalAdvance(text) > room);
    }
    // The panel ends just below the lowest line with a text.
    QCOMPARE(bench.task->LabelsPanel().height(), label.y() + label.height() + 2);
  }

  void arithmeticTaskSlidesItsTextIn() {
    TTaskBench bench;
    bench.Present(AddID, "");
    // The arithmetic text slides in over ten steps of 50 ms and ends at the top left.
    QCOMPARE(bench.Count(50), 10);
    QCOMPARE(bench.task->LabelsPanel().pos(), QPoint(0, 0));
    QVERIFY(!bench.task->LetterBox().isVisible());
    QVERIFY(bench.task->TaskLabel(4).text().isEmpty()); // no subroutines asked
    const QLabel& line4 = bench.task->TaskLabel(3);
    // The fourth line is the last one with text here, so the panel ends two pixels below it.
    QCOMPARE(bench.task->LabelsPanel().height(), line4.y() + line4.height() + 2);
  }

  void gridIsPaintedCellByCell() {
    TTaskBench bench;
    bench.Present(LetterInAnyCoordsID, "ЖЖ");
    TTaskCharRasters& rasters = bench.ctx->Assignments.TaskCharRasters;
    rasters[0] = {0x80, 0x01, 0, 0, 0, 0, 0, 0xFF};
    rasters[1] = {0, 0, 0, 0, 0, 0, 0, 0x81};
    TLetterBox& box = bench.task->LetterBox();
    // Two letters of eight cells plus a half-cell gap make 16.5 cells across 165 pixels, so cells
    // are 10 wide. 80 pixels over eight rows make them 10 high.
    box.resize(165, 80); // two letters of 8 cells and a gap of half a cell: cells 10 wide
    const QImage image = box.grab().toImage();
    const double dx = 10, dy = 80.0 / 8;
    const QColor background = bench.task->palette().color(QPalette::Window);
    // The gap spans x 80 to 84, between the first letter's last cell and the second letter's first
    // cell at 85.
    for (int x = 80; x < 85; ++x) // the gap between the letters is left blank
      QCOMPARE(image.pixelColor(x, 40), background);
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 8; ++r)
        for (int bit = 0; bit < 8; ++bit) {
          // Letter c starts 8.5 × c cells in, and bit 7 is the leftmost cell. For letter 1, row 7,
          // bit 0 this gives x = 10 × (8.5 + 7) + 5 = 160 and y = 75.
          const int x = int(dx * (8.5 * c + 7 - bit) + dx / 2);
          const int y = int(dy * r + dy / 2);
          const bool set = (rasters[size_t(c)][size_t(r)] >> bit) & 1;
          QCOMPARE(image.pixelColor(x, y), set ? ThemeColors().GridSet : background);
        }
    // Grid lines lie on the box's left and top edges.
    QCOMPARE(image.pixelColor(0, 5), QColor(Qt::black)); // the grid lines
    QCOMPARE(image.pixelColor(5, 0), QColor(Qt::black));
  }

  void effectIsPlayedPhaseByPhase() {
    TTaskBench bench;
    bench.Present(LetterInAnyCoordsID, "Ж"); // one line: the grid reaches up high
    // Set after the letter was presented. The effect presentation below passes no characters, so
    // this state is kept.
    bench.ctx->Assignments.SetState(TEffectTask{EffectZero12344321});
    std::vector<bool> enabledWhileWaiting;
    // Also records whether the start action was enabled during each pause.
    bench.task->Wait = [&](int32_t ms) {
      bench.Waits.push_back(ms);
      enabledWhileWaiting.push_back(bench.task->StartEffectAction->isEnabled());
    };
    bench.Present(EffectID, "");
    // There is one 500 ms wait for the smiley and one for each of the four phases, all with the
    // start action disabled. The action is enabled again afterwards.
    QCOMPARE(bench.Waits, std::vector<int32_t>(1 + 4, 500)); // the smiley, then four phases
    QCOMPARE(enabledWhileWaiting, std::vector<bool>(5, false));
    QVERIFY(bench.task->StartEffectAction->isEnabled());
    QVERIFY(bench.task->StartEffectButton().isVisible());
    QCOMPARE(bench.task->StartEffectButton().text(), QStringLiteral("Запустить эффект"));
    QCOMPARE(bench.task->StartEffectAction->text(), QStringLiteral("Запустить эффект"));
    // The button lies under the panel, which reaches below it.
    const QRect button = bench.task->StartEffectButton().geometry();
    QVERIFY(bench.task->LabelsPanel().height() >= button.bottom());
    QVERIFY(bench.task->LetterBox().y() >= bench.task->LabelsPanel().height());

    bench.Waits.clear();
    QTest::mouseClick(&bench.task->StartEffectButton(), Qt::LeftButton);
    // Clicking the button plays the same five pauses again.
    QCOMPARE(bench.Waits.size(), size_t(5));
  }

  // A letter's cells are square whatever the window's shape; the effect button shows its
  // whole text at both text sizes.
  void gridCellsAreSquareAndTheEffectButtonFits() {
    TTaskBench bench;
    const std::pair<int32_t, const char*> tasks[] = {
        {LetterInAnyCoordsID, "Ж"}, {WordInAnyCoordsID, "СЛОВО"}, {WordInAnyCoordsID, "КОТ"}};
    for (const auto& [kind, chars] : tasks) {
      bench.Present(kind, chars);
      // Three boxes, one near-square, one wide and one tall: cells must stay square within a pixel
      // and inside the box for each shape.
      for (const QSize size : {QSize(289, 206), QSize(900, 120), QSize(120, 400)}) {
        bench.task->LetterBox().resize(size);
        const QRect box(QPoint(0, 0), size);
        const size_t letters = bench.ctx->Assignments.TaskCharRasters.size();
        for (size_t c = 0; c < letters; ++c)
          for (int r = 0; r < 8; ++r)
            for (int b = 0; b < 8; ++b) {
              const QRect cell = bench.task->GridCell(c, r, b);
              QVERIFY2(std::abs(cell.width() - cell.height()) <= 1,
                       qPrintable(QStringLiteral("%1 in %2x%3: %4x%5")
                                      .arg(chars)
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(cell.width())
                                      .arg(cell.height())));
              QVERIFY(box.contains(cell));
            }
        // As large as the box allows: the grid touches two opposite sides.
        const QRect first = bench.task->GridCell(0, 0, 7);
        const QRect last = bench.task->GridCell(letters - 1, 7, 0);
        QVERIFY(first.left() <= 1 || first.top() <= 1);
        QVERIFY(last.right() >= size.width() - 2 || last.bottom() >= size.height() - 2);
      }
    }

    bench.ctx->Assignments.SetState(TEffectTask{EffectZero12344321});
    for (bool large : {false, true}) {
      // At both text sizes the button must have room for its text and icon. It must also lie
      // within the window and above the letter grid.
      bench.task->SetLargeText(large);
      bench.Present(EffectID, "");
      const QPushButton& button = bench.task->StartEffectButton();
      QVERIFY(button.isVisible());
      const QFontMetrics metrics(button.font());
      QVERIFY(button.width() >= button.sizeHint().width());
      QVERIFY(button.height() >= button.sizeHint().height());
      QVERIFY(button.width() >=
              metrics.horizontalAdvance(button.text()) + button.iconSize().width());
      QVERIFY(button.height() >= metrics.height());
      QVERIFY(QRect(QPoint(0, 0), bench.task->size()).contains(button.geometry()));
      QVERIFY(bench.task->LabelsPanel().height() > button.geometry().bottom());
      QVERIFY(bench.task->LetterBox().y() >= bench.task->LabelsPanel().height());
    }
  }

  void gameProgramIsShownAndCopied() {
    TTaskBench bench;
    // The listing is set before the task is presented. The game task then shows it in a read-only
    // memo instead of the grid.
    bench.task->ShowGameProgram({"; поймай бабочку", "MOV A, 1"});
    bench.Present(Game1ID, "");
    QPlainTextEdit& memo = bench.task->TaskMemo();
    QVERIFY(memo.isVisible());
    QVERIFY(memo.isReadOnly());
    QVERIFY(!bench.task->LetterBox().isVisible());
    memo.selectAll();
    bench.task->CopyAction->trigger();
    // Copied lines are joined with newlines.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("; поймай бабочку\nMOV A, 1"));
    QCOMPARE(bench.task->CopyAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));

    // A listing of the real game's length: below the text, the window grown to show it.
    std::vector<std::string> listing(82, std::string(120, 'X'));
    // Eighty-two lines of 120 characters make the window grow past 313 pixels in height while
    // staying within the available screen, with the memo below the last label.
    bench.task->ShowGameProgram(listing);
    bench.Present(Game1ID, "");
    const QRect screen = bench.task->screen()->availableGeometry();
    const QLabel& last = bench.task->TaskLabel(4);
    QVERIFY(memo.y() >= last.y() + last.height());
    QVERIFY(memo.geometry().bottom() < bench.task->height());
    QVERIFY(bench.task->height() > 313 && bench.task->height() <= screen.height());
    QVERIFY(memo.width() > 289 && bench.task->width() <= screen.width());

    // The second game shows a letter, so the memo is hidden and the grid is shown.
    bench.Present(Game2ID, "Ж"); // the changed game is drawn, not copied
    QVERIFY(!memo.isVisible());
    QVERIFY(bench.task->LetterBox().isVisible());
  }
};

QTEST_MAIN(TestTaskForm)
#include "test_taskform.moc"
