// The program editor of the workbench window: its effect on the highlight and the message box,
// the edit commands, new/load/save with the unsaved-program question, and closing.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTextCursor>
#include <algorithm>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "AppContext.h"
#include "Dialogs.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "TaskFlow.h"
#include "WorkbenchFixture.h"

using namespace tarvel;

namespace {

// This is the exact text the scripted dialogs record when the unsaved-program question is asked.
const QString UnsavedQuestion =
    QStringLiteral("Предупреждение: Программа не сохранена! Сохранить ее?");

// The workbench is started in the "editor" folder, with the first-task timer stopped so it stays
// idle while each test drives it.
struct TWorkbench : TWorkbenchFolder {
  TWorkbench() : TWorkbenchFolder(QStringLiteral("editor")) {
    Start();
    form->FirstTaskTimer().stop();
  }

  TProgramEditor& Editor() { return form->ProgramEditor(); }
  // Each test gets its own folder, so these paths never clash between tests.
  QString File(const QString& name) const { return dir->filePath(name); }
  // The file is read as raw bytes, so line endings and the byte-order mark can be compared
  // exactly.
  static QByteArray Read(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }
  // QFile closes the file when it goes out of scope, so the bytes are on disk before the workbench
  // reads them.
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
  }
};

// Counts the paint events a widget receives.
struct TPaintCounter : QObject {
  int Paints = 0;
  // Returning false lets every event, paint included, still reach the widget.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

} // namespace

class TestMainFormEditor : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

  // An empty program shows the hint both in the editor and as its tooltip, and counts 0 lines. The
  // first typed key marks the program as changed and removes the hint.
  void startsAsAnUntouchedNewProgram() {
    TWorkbench bench;
    TProgramEditor& editor = bench.Editor();
    QCOMPARE(editor.Hint(), EditorHintText);
    QCOMPARE(editor.toolTip(), EditorHintText);
    QCOMPARE(editor.LineCount(), 0);
    QVERIFY(!bench.form->ProgramChanged);
    QTest::keyClick(&editor, Qt::Key_M);
    QCOMPARE(editor.text(), QStringLiteral("m"));
    QVERIFY(bench.form->ProgramChanged);
    QCOMPARE(editor.Hint(), QString());
  }

  void typingDuringStepRunKeepsAnErrorButClearsOtherMessages() {
    TWorkbench bench;
    TProgramEditor& editor = bench.Editor();
    editor.setText(QStringLiteral("mov a, 1\nbad\nmov b, 2"));
    bench.form->StepActionExecute();
    QCOMPARE(editor.HighlightedLine(), 1);
    QTest::keyClick(&editor, Qt::Key_Space); // a change of the text
    QCOMPARE(editor.HighlightedLine(), -1);
    QCOMPARE(bench.ctx->Interpreter.LNum, -1);
    QCOMPARE(bench.ctx->Interpreter.NextLNum, -1);
    QCOMPARE(bench.form->MsgText(), QString()); // a green message goes

    bench.form->StepActionExecute(); // restarts: line 1 again
    bench.form->StepActionExecute(); // fails on line 2
    QCOMPARE(bench.form->RunControl().ProgramState(), psError);
    QTest::keyClick(&editor, Qt::Key_Space);
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Неизвестная команда bad в строке 2"));
    QCOMPARE(bench.form->MsgColor(), NormalTheme().MessageError);
  }

  void stepKeyKeepsTheHighlight() {
    TWorkbench bench;
    TProgramEditor& editor = bench.Editor();
    editor.setText(QStringLiteral("nop\nnop\nnop\nnop"));
    bench.form->activateWindow();
    editor.setFocus();
    bench.form->StepActionExecute();
    QTest::keyClick(&editor, Qt::Key_F7); // the next step, not an edit
    QCOMPARE(editor.HighlightedLine(), 2);
    QCOMPARE(bench.ctx->Interpreter.LNum, 2);
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Выполняется пошагово..."));
  }

  void copyWithoutSelectionEmptiesTheClipboard() {
    TWorkbench bench;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("old"));
    bench.Editor().setText(QStringLiteral("mov a, 1"));
    bench.form->CopyActionExecute();
    QCOMPARE(clipboard->text(), QString());

    bench.Editor().setSelection(0, 0, 0, 3);
    bench.form->CopyActionExecute();
    QCOMPARE(clipboard->text(), QStringLiteral("mov"));
    // Column 8 is the end of "mov a, 1", so the paste appends "mov". A single undo removes the
    // whole paste.
    bench.Editor().setCursorPosition(0, 8);
    bench.form->PasteActionExecute();
    QCOMPARE(bench.Editor().text(), QStringLiteral("mov a, 1mov"));
    bench.form->UndoActionExecute();
    QCOMPARE(bench.Editor().text(), QStringLiteral("mov a, 1"));
  }

  // Each row gives the answer to the unsaved-program question and whether the window should then
  // be closed. mrNone stands for a dismissed question box.
  void closingAsksAboutAnUnsavedProgram_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("saveDialogs");
    QTest::newRow("cancel keeps the window") << int(mrCancel) << false << 0;
    QTest::newRow("no closes") << int(mrNo) << true << 0;
    QTest::newRow("yes with the save dialog cancelled keeps the window")
        << int(mrYes) << false << 1;
    QTest::newRow("dismissed closes") << int(mrNone) << true << 0;
  }

  // The typed key marks the program as changed, so closing asks the question. The single empty
  // save name is taken only when the answer is Yes, which is why SaveNames is empty just in that
  // row. The run control's stop is pressed exactly when the window closes.
  void closingAsksAboutAnUnsavedProgram() {
    QFETCH(int, answer);
    QFETCH(bool, closed);
    TWorkbench bench;
    QTest::keyClick(&bench.Editor(), Qt::Key_A);
    bench.dialogs->Answers = {TModalResult(answer)};
    bench.dialogs->SaveNames = {QString()}; // the save dialog is cancelled
    bench.form->close();
    QCOMPARE(bench.dialogs->Questions, QStringList{UnsavedQuestion});
    QCOMPARE(!bench.form->isVisible(), closed);
    QCOMPARE(bench.dialogs->SaveNames.empty(), answer == mrYes);
    QCOMPARE(bench.form->RunControl().StopPressed(), closed);
  }

  // An unchanged program closes without any question.
  void closingASavedProgramAsksNothing() {
    TWorkbench bench;
    bench.form->close();
    QVERIFY(bench.dialogs->Questions.isEmpty());
    QVERIFY(!bench.form->isVisible());
  }

  // The earlier step leaves a highlight, a message and a run state. Answering No discards the
  // program, and New then clears all of these.
  void newProgramResetsEditorStateAndMessage() {
    TWorkbench bench;
    bench.Editor().setText(QStringLiteral("mov a, 1\nmov b, 2"));
    bench.form->StepActionExecute();
    bench.dialogs->Answers = {mrNo};
    bench.form->NewProgramActionExecute();
    QCOMPARE(bench.dialogs->Questions.size(), 1);
    QCOMPARE(bench.Editor().LineCount(), 0);
    QCOMPARE(bench.Editor().Hint(), EditorHintText);
    QCOMPARE(bench.form->RunControl().ProgramState(), psNone);
    QCOMPARE(bench.form->MsgText(), QString());
    QCOMPARE(bench.ctx->Interpreter.LNum, -1);
    QCOMPARE(bench.Editor().HighlightedLine(), -1);
    QVERIFY(!bench.form->ProgramChanged);
    // The flag is now clear, so New goes ahead without asking; the question count stays at 1.
    bench.form->NewProgramActionExecute(); // nothing to save now: no question
    QCOMPARE(bench.dialogs->Questions.size(), 1);

    // setText marks the program as changed again. A Cancel answer leaves both the text and the
    // flag untouched.
    bench.Editor().setText(QStringLiteral("nop"));
    bench.dialogs->Answers = {mrCancel};
    bench.form->NewProgramActionExecute();
    QCOMPARE(bench.Editor().text(), QStringLiteral("nop"));
    QVERIFY(bench.form->ProgramChanged);
  }

  // Every line is saved with CRLF, the last one included: 4 lines give 4 "\r\n" pairs. Saving
  // clears the changed flag.
  void saveWritesCrLfAndLoadReadsItBack() {
    TWorkbench bench;
    const QString path = bench.File("prog.asm");
    bench.Editor().setText(QStringLiteral("mov a, 1\n; Привет\n\nhlt"));
    bench.dialogs->SaveNames = {path};
    bench.form->SaveProgramActionExecute();
    QCOMPARE(TWorkbench::Read(path), QByteArray("mov a, 1\r\n; Привет\r\n\r\nhlt\r\n"));
    QVERIFY(!bench.form->ProgramChanged);

    // Typing "other" marks a change, and No discards it. The file loads back with LF endings and
    // no final newline, still 4 lines, with no run state.
    bench.Editor().setText(QStringLiteral("other"));
    bench.dialogs->Answers = {mrNo};
    bench.dialogs->OpenNames = {path};
    bench.form->LoadProgramActionExecute();
    QCOMPARE(bench.Editor().text(), QStringLiteral("mov a, 1\n; Привет\n\nhlt"));
    QCOMPARE(bench.Editor().LineCount(), 4);
    QVERIFY(!bench.form->ProgramChanged);
    QCOMPARE(bench.form->RunControl().ProgramState(), psNone);
  }

  void cancelledSaveDialogChangesNothing() {
    TWorkbench bench;
    bench.Editor().setText(QStringLiteral("nop"));
    // With no scripted name the save dialog returns nothing. The flag stays set and no error is
    // shown.
    bench.form->SaveProgramActionExecute(); // no name scripted: cancelled
    QVERIFY(bench.form->ProgramChanged);
    QVERIFY(bench.dialogs->Errors.isEmpty());
  }

  // The chosen name is an existing folder with a file inside. The save reports "это папка" and
  // leaves the folder and its file as they were.
  void failedSaveKeepsTheOldFileAndTheChangedFlag() {
    TWorkbench bench;
    const QString folder = bench.File("folder.asm");
    QDir().mkpath(folder);
    TWorkbench::Write(folder + "/inside.txt", "keep");
    bench.Editor().setText(QStringLiteral("nop"));
    bench.dialogs->SaveNames = {folder};
    bench.form->SaveProgramActionExecute();
    QCOMPARE(bench.dialogs->Errors,
             QStringList{QStringLiteral("Не удается сохранить файл ") + folder + ": это папка"});
    QVERIFY(bench.form->ProgramChanged);
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(TWorkbench::Read(folder + "/inside.txt"), QByteArray("keep"));
    // Exactly one entry matches "folder.asm*", so the failed save leaves nothing else beside the
    // folder.
    QCOMPARE(QDir(bench.dir->path()).entryList({"folder.asm*"}, QDir::AllEntries).size(), 1);

    // A path whose parent folder does not exist fails with "папка не найдена", and the flag stays
    // set.
    bench.dialogs->SaveNames = {bench.File("nowhere/prog.asm")};
    bench.form->SaveProgramActionExecute();
    QCOMPARE(bench.dialogs->Errors.last(), QStringLiteral("Не удается сохранить файл ") +
                                               bench.File("nowhere/prog.asm") +
                                               ": папка не найдена");
    QVERIFY(bench.form->ProgramChanged);
  }

  // The old file is longer than the new text, so the result being exactly "nop\r\n" shows the file
  // is replaced in full, not overwritten in part.
  void saveReplacesAnExistingFile() {
    TWorkbench bench;
    const QString path = bench.File("old.asm");
    TWorkbench::Write(path, "old text that is longer than the new one\r\n");
    bench.Editor().setText(QStringLiteral("nop"));
    bench.dialogs->SaveNames = {path};
    bench.form->SaveProgramActionExecute();
    QCOMPARE(TWorkbench::Read(path), QByteArray("nop\r\n"));
  }

  void unreadableFileKeepsTheEditorText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << QStringLiteral("missing.asm")
                                  << QStringLiteral("файл не найден");
    QTest::newRow("a folder") << QStringLiteral("sub") << QStringLiteral("это папка");
  }

  // The "sub" folder is created in both rows, so the "a folder" row finds a directory. Either
  // failure gives exactly one error, and the editor's text and changed flag stay as they were.
  void unreadableFileKeepsTheEditorText() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    TWorkbench bench;
    QDir().mkpath(bench.File("sub"));
    bench.Editor().setText(QStringLiteral("mov a, 1"));
    bench.dialogs->Answers = {mrNo};
    bench.dialogs->OpenNames = {bench.File(name)};
    bench.form->LoadProgramActionExecute();
    QCOMPARE(bench.Editor().text(), QStringLiteral("mov a, 1"));
    QVERIFY(bench.form->ProgramChanged);
    QCOMPARE(bench.dialogs->Errors.size(), 1);
    QCOMPARE(bench.dialogs->Errors.first(),
             QStringLiteral("Не удается прочитать файл ") + bench.File(name) + ": " + reason);
  }

  void fileWithNulBytesIsRefusedAndTheEditorKeepsItsText() {
    TWorkbench bench;
    const QString path = bench.File("binary.asm");
    // The length 12 is passed so the QByteArray keeps the NUL and the "HLT" after it.
    TWorkbench::Write(path, QByteArray("MOV A, 1\0HLT", 12));
    bench.Editor().setText(QStringLiteral("mov a, 1"));
    bench.dialogs->Answers = {mrNo};
    bench.dialogs->OpenNames = {path};
    bench.form->LoadProgramActionExecute();
    QCOMPARE(bench.Editor().text(), QStringLiteral("mov a, 1"));
    QCOMPARE(bench.dialogs->Errors,
             QStringList{QStringLiteral("Файл ") + path +
                         QStringLiteral(" не похож на текст программы: в нем есть нулевые байты")});
  }

  void crLfFileLoadsWithoutCarriageReturns() {
    TWorkbench bench;
    const QString path = bench.File("dos.asm");
    // The file starts with a UTF-8 byte-order mark and uses CRLF. The loaded text keeps neither
    // the mark, the carriage returns nor the final newline, and at speed 9 the program runs to the
    // end with A = 2.
    TWorkbench::Write(path, "\xEF\xBB\xBFmov a, 2\r\nhlt\r\n");
    bench.dialogs->OpenNames = {path};
    bench.form->LoadProgramActionExecute();
    QCOMPARE(bench.Editor().text(), QStringLiteral("mov a, 2\nhlt"));
    bench.form->SpeedBar().setValue(9);
    bench.form->StartActionExecute();
    QCOMPARE(bench.form->RunControl().ProgramState(), psFinished);
    QCOMPARE(bench.ctx->Machine.Registers[RegisterAIndex], int64_t(2));
  }

  // The key does what the menu command does, also when the editor has the focus.
  void ctrlCWithoutSelectionEmptiesTheClipboard() {
    TWorkbench bench;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("old"));
    bench.Editor().setText(QStringLiteral("mov a, 1"));
    bench.Editor().setFocus();
    // With the editor focused, Ctrl+C must still empty the clipboard when nothing is selected, as
    // the menu command does.
    QTest::keyClick(&bench.Editor(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QString());
    bench.Editor().setSelection(0, 0, 0, 3);
    QTest::keyClick(&bench.Editor(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("mov"));
  }

  // A long error keeps "… в строке N" in sight without scrolling; the next short message gets
  // the box of the design back, with no scroll bar.
  void longErrorKeepsTheLineNumberInSight() {
    TWorkbench bench;
    QPlainTextEdit& memo = bench.form->MsgMemo();
    const int height = memo.height();
    // Twelve repeats of the 15-character operand give 180 characters, long enough to need more
    // than one line in the box.
    const QString operand = QStringLiteral("[[[[A+B+C+D]]]]").repeated(12);
    bench.form->ShowError(QStringLiteral("Неверный операнд ") + operand +
                          QStringLiteral(" в строке 1"));
    // The pending events are processed so the message box finishes its layout before it is
    // measured.
    QApplication::processEvents();
    QCOMPARE(memo.verticalScrollBar()->maximum(), 0);
    QTextCursor end(memo.document());
    end.movePosition(QTextCursor::End);
    // The end of the text lies inside the viewport, so the closing "в строке 1" is visible with no
    // scroll range.
    QVERIFY(memo.cursorRect(end).bottom() <= memo.viewport()->height());

    bench.form->ShowError(QStringLiteral("Ошибка в строке 2"));
    QApplication::processEvents();
    // After the short message the box has its first height again, with 18-pixel text.
    QCOMPARE(memo.height(), height);
    QCOMPARE(memo.font().pixelSize(), 18);
    QCOMPARE(memo.verticalScrollBar()->maximum(), 0);
  }

  // However small the window is made, the editor stays usable and the message box stays below
  // the register panel.
  void smallWindowKeepsTheLayoutWhole() {
    TWorkbench bench;
    // 100 by 100 is far below the layout's needs. The editor must stay at least 150 wide, the
    // screen box and the message box must not overlap, and the screen box must keep its minimum
    // height.
    bench.form->resize(100, 100);
    QApplication::processEvents();
    QVERIFY(bench.Editor().width() >= 150);
    const QRect screen(bench.form->ScreenBox().mapTo(bench.form, QPoint()),
                       bench.form->ScreenBox().size());
    const QRect memo(bench.form->MsgMemo().mapTo(bench.form, QPoint()),
                     bench.form->MsgMemo().size());
    QVERIFY(!screen.intersects(memo));
    QVERIFY(bench.form->ScreenBox().height() >= bench.form->ScreenBox().minimumHeight());
  }

  // A fully lit 1024 x 1024 monitor takes long to draw: an idle window repaints it only when
  // video memory or registers change, while the port still sees every tick.
  void idleWindowRepaintsOnlyOnChange() {
    TWorkbenchFolder bench(QStringLiteral("idle"),
                           "[VirtualHardware]\nMemorySize=140000\nMonitorWidth=1024\n"
                           "MonitorHeight=1024\n[Registers]\nSP=18\n");
    bench.Start();
    // The screen timer is stopped, so only the test's own ScreenTimerTimer calls make ticks.
    bench.form->ScreenTimer().stop();
    TMachine& machine = bench.ctx->Machine;
    // Every visible video byte is set to 0xFF so the whole monitor is lit, the costly case to
    // draw.
    std::fill_n(machine.TheMemory.begin(), machine.VisibleVideoBytes(), 0xFF);
    TPaintCounter counter;
    bench.form->ScreenBox().installEventFilter(&counter);
    // The first tick paints once. Five more ticks with nothing changed add no paint, yet the host
    // still reports each frame as shown.
    bench.form->ScreenTimerTimer();
    QCOMPARE(counter.Paints, 1);
    for (int i = 0; i < 5; ++i) {
      bench.form->ScreenTimerTimer();
      QVERIFY(bench.form->Host().FrameShown()); // the program still sees every frame
    }
    QCOMPARE(counter.Paints, 1);
    // A register change and then a video byte change each cause exactly one more paint.
    machine.Registers[RegisterAIndex] = 7;
    bench.form->ScreenTimerTimer();
    QCOMPARE(counter.Paints, 2);
    machine.TheMemory[100] = 0;
    bench.form->ScreenTimerTimer();
    QCOMPARE(counter.Paints, 3);
  }

  void hideShowAndZoom() {
    TWorkbench bench;
    TProgramEditor& editor = bench.Editor();
    bench.form->ShowProgramActionExecute();
    QVERIFY(editor.isHidden());
    // The '&' mnemonic marks are removed before comparing. The action's text switches between
    // "Показать" and "Спрятать" as the editor is hidden and shown.
    QCOMPARE(bench.form->ShowProgramAction->text().remove(QLatin1Char('&')), QStringLiteral("Показать программу"));
    bench.form->ShowProgramActionExecute();
    QVERIFY(!editor.isHidden());
    QCOMPARE(bench.form->ShowProgramAction->text().remove(QLatin1Char('&')), QStringLiteral("Спрятать программу"));

    const int size = editor.FontSize();
    // One wheel notch of 120 raises the font size by 1. At size 1 a notch down leaves it at 1, so
    // 1 is the lower limit.
    bench.form->ProgramEditorMouseWheel(120);
    QCOMPARE(editor.FontSize(), size + 1);
    editor.SetFontSize(1);
    bench.form->ProgramEditorMouseWheel(-120);
    QCOMPARE(editor.FontSize(), 1);
  }
};

QTEST_MAIN(TestMainFormEditor)
#include "test_mainform_editor.moc"
