// Keys that never go astray: during a run they are the program's (the speed slider never takes
// them), Ctrl+Tab leads out of the editor through every pane and back, Alt+letter opens the
// menu marked with it in either layout (by the physical key), a combination never types into
// the program, Ctrl+= and Ctrl++ enlarge the editor's font, and Ctrl+C copies from the widget
// with the keys. Messages keep the colour of their kind.
#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextBlock>
#include <QtTest>

#include "AppContext.h"
#include "EditorWorkbench.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "TaskForm.h"

using namespace tarvel;

namespace {

struct TWorkbench : TEditorWorkbench {
  TWorkbench() : TEditorWorkbench(QStringLiteral("keys")) {}
};

// A started workbench whose first task is shown (without its animation).
struct TTaskWorkbench : TWorkbenchFolder {
  TTaskWorkbench() : TWorkbenchFolder(QStringLiteral("keys-task")) {
    ctx->TaskForm->Wait = [](int32_t) {};
    Start();
    QTRY_VERIFY(ctx->TaskForm->isVisible());
    form->activateWindow();
    form->ProgramEditor().setFocus();
  }
};

const QString EndlessLoop = QStringLiteral("L:\nINC A\nJMP L\n");

// Every colour the message box's text is drawn in: a fragment's own, else the box's.
QSet<QRgb> TextColours(const QPlainTextEdit& memo) {
  QSet<QRgb> colours;
  const QColor base = memo.palette().color(QPalette::Active, QPalette::Text);
  for (QTextBlock b = memo.document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      colours.insert((f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : base)
                         .rgb());
    }
  return colours;
}

// A key as X delivers it: the override first (where shortcuts are decided), then the press.
void SendKey(QWidget* to, int key, Qt::KeyboardModifiers mods, const QString& text,
             quint32 scanCode = 0) {
  QKeyEvent override(QEvent::ShortcutOverride, key, mods, scanCode, 0, 0, text);
  QApplication::sendEvent(to, &override);
  QKeyEvent press(QEvent::KeyPress, key, mods, scanCode, 0, 0, text);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, scanCode, 0, 0, text);
  QApplication::sendEvent(to, &release);
}

void CloseMenus(TMainForm& form) {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  form.menuBar()->setActiveAction(nullptr);
}

} // namespace

class TestMainFormKeys : public QObject {
  Q_OBJECT
private slots:
  // A game's keys during a run: the focus leaves the editor for the monitor, not for the slider,
  // whether the editor or the slider had it; Down and Left held reach the program and leave
  // the speed as it was. F6 still changes it.
  void runKeysAreTheProgramsNotTheSliders() {
    TWorkbench bench;
    QSlider& bar = bench.form->SpeedBar();
    for (QWidget* before : {static_cast<QWidget*>(&bench.editor()), static_cast<QWidget*>(&bar)}) {
      bench.SetProgram(EndlessLoop, 8);
      before->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), before);
      QTest::keyClick(before, Qt::Key_F5);
      QCOMPARE(bench.form->RunControl().ProgramState(), psRunning);
      QWidget* focus = QApplication::focusWidget();
      QVERIFY(focus != &bar);
      QCOMPARE(focus, static_cast<QWidget*>(&bench.form->ScreenBox()));
      for (Qt::Key key : {Qt::Key_Down, Qt::Key_Left}) {
        QTest::keyPress(focus, key);
        QCOMPARE(bench.form->PressedKey, uint16_t(key == Qt::Key_Down ? 40 : 37));
        QTest::keyRelease(focus, key);
      }
      QCOMPARE(bar.value(), 8);
      QTest::keyClick(focus, Qt::Key_F6, Qt::ShiftModifier);
      QCOMPARE(bar.value(), 7);
      QTest::keyClick(focus, Qt::Key_F5, Qt::ShiftModifier);
      QCOMPARE(bench.form->RunControl().ProgramState(), psStopped);
    }
  }

  // Ctrl+Tab: editor, slider, messages, task (once shown), editor; Ctrl+Shift+Tab the other way.
  // Tab from the slider goes on to the messages.
  void ctrlTabThroughEveryPane() {
    TWorkbench bench;
    TMainForm& form = *bench.form;
    QWidget* editor = &bench.editor();
    const QList<QWidget*> panes = {&form.SpeedBar(), &form.MsgMemo(), editor};
    for (QWidget* pane : panes) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
      QTRY_COMPARE(QApplication::focusWidget(), pane);
    }
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&form.MsgMemo()));
    QTest::keyClick(&form.MsgMemo(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&form.SpeedBar()));
    QTest::keyClick(&form.SpeedBar(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&form.MsgMemo()));

  }

  // With the task shown it is a pane too, and the way leads back from it to the editor.
  void ctrlTabReachesTheTask() {
    TTaskWorkbench bench;
    TTaskForm& task = *bench.ctx->TaskForm;
    QWidget* editor = &bench.form->ProgramEditor();
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    for (int i = 0; i < 3; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTRY_VERIFY(QApplication::focusWidget() &&
                (QApplication::focusWidget() == &task ||
                 task.isAncestorOf(QApplication::focusWidget())));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(bench.form->ProgramEditor().text(), QString());
  }

  // Alt+letter by the physical key: Alt+В (Russian layout) and Alt+D (Latin) are one key and
  // open "Вид"; Alt+A is "Файл"'s key; the X key code decides over the typed letter. Alt with a
  // key no menu is marked with, and Ctrl with a character, type nothing.
  void altLetterOpensItsMenuInEitherLayout() {
    TWorkbench bench;
    TMainForm& form = *bench.form;
    QWidget* editor = &bench.editor();
    struct TCase {
      int Key;
      QString Text;
      quint32 ScanCode;
      const char* Menu;
    };
    const TCase cases[] = {
        {0x0412, QStringLiteral("в"), 0, "Вид"},       {Qt::Key_D, QStringLiteral("d"), 0, "Вид"},
        {Qt::Key_A, QStringLiteral("a"), 0, "Файл"},    {0x0424, QStringLiteral("ф"), 0, "Файл"},
        {0x0417, QStringLiteral("з"), 0, "Запуск"},     {Qt::Key_P, QStringLiteral("p"), 0, "Запуск"},
        {0x041F, QStringLiteral("п"), 0, "Правка"},     {0x0421, QStringLiteral("с"), 0, "Справка"},
        {0x0416, QStringLiteral("ж"), 40, "Вид"}, // the key of D, whatever it typed
    };
    for (const TCase& c : cases) {
      editor->setFocus();
      SendKey(editor, c.Key, Qt::AltModifier, c.Text, c.ScanCode);
      QAction* open = form.menuBar()->activeAction();
      QVERIFY2(open && open == form.Menu(QString::fromUtf8(c.Menu))->menuAction(),
               qPrintable(c.Text + QStringLiteral(" opened ") + (open ? open->text() : "nothing")));
      CloseMenus(form);
    }
    for (const auto& [key, text] : {std::pair{0x0414, QStringLiteral("д")},
                                    std::pair{int(Qt::Key_Q), QStringLiteral("q")}}) {
      editor->setFocus();
      SendKey(editor, key, Qt::AltModifier, text);
      QVERIFY(!form.menuBar()->activeAction());
    }
    for (const auto& [key, text] : {std::pair{int(Qt::Key_Equal), QStringLiteral("=")},
                                    std::pair{int(Qt::Key_Semicolon), QStringLiteral(";")}})
      SendKey(editor, key, Qt::ControlModifier, text);
    QCOMPARE(bench.editor().text(), QString());
    QTest::keyClicks(editor, "mov");
    QCOMPARE(bench.editor().text(), QStringLiteral("mov"));
  }

  // Ctrl+= and Ctrl++ on the main keyboard and on the keypad enlarge the editor's font, Ctrl+-
  // makes it smaller; nothing is typed.
  void ctrlPlusEnlargesTheEditorFont() {
    TWorkbench bench;
    TProgramEditor& editor = bench.editor();
    const int size = editor.FontSize();
    SendKey(&editor, Qt::Key_Equal, Qt::ControlModifier, QStringLiteral("="));
    QCOMPARE(editor.FontSize(), size + 1);
    SendKey(&editor, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("+"));
    QCOMPARE(editor.FontSize(), size + 2);
    SendKey(&editor, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("+"));
    QCOMPARE(editor.FontSize(), size + 3);
    SendKey(&editor, Qt::Key_Minus, Qt::ControlModifier, QStringLiteral("-"));
    QCOMPARE(editor.FontSize(), size + 2);
    QCOMPARE(editor.text(), QString());
  }

  // A refusal's red reason, then ordinary messages: each in the colour of its kind alone.
  void messageColourFollowsItsKind() {
    TWorkbench bench;
    TMainForm& form = *bench.form;
    form.ShowError(QStringLiteral("Неизвестная команда в строке 1"));
    const QRgb red = form.MsgColor().rgb();
    form.ShowRefusal(QStringLiteral("Ok"), QStringLiteral("Задание не выполнено: нет буквы"));
    QCOMPARE(TextColours(form.MsgMemo()).size(), 2);
    form.ShowMsg(QStringLiteral("Выполнение..."));
    const QRgb green = form.MsgColor().rgb();
    QVERIFY(green != red);
    QCOMPARE(TextColours(form.MsgMemo()), QSet<QRgb>{green});
    form.ShowError(QStringLiteral("Ошибка"));
    QCOMPARE(TextColours(form.MsgMemo()), QSet<QRgb>{red});
    form.ShowMsg(QStringLiteral("Задание №5 выполнено!"));
    QCOMPARE(TextColours(form.MsgMemo()), QSet<QRgb>{green});
  }

  // Ctrl+C copies from the widget with the keys: the messages, the game's listing in the task
  // pane; only the editor copying nothing empties the clipboard.
  void copyActsOnTheFocusedWidget() {
    TWorkbench bench;
    TMainForm& form = *bench.form;
    QClipboard* clipboard = QGuiApplication::clipboard();
    form.ShowMsg(QStringLiteral("Ok"));
    form.MsgMemo().setFocus();
    form.MsgMemo().selectAll();
    clipboard->setText(QStringLiteral("before"));
    form.CopyAction->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("Ok"));

    bench.editor().activateWindow();
    bench.editor().setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&bench.editor()));
    form.CopyAction->trigger();
    QCOMPARE(clipboard->text(), QString());
  }

  void copyTakesTheGameListing() {
    TTaskWorkbench bench;
    QClipboard* clipboard = QGuiApplication::clipboard();
    TTaskForm& task = *bench.ctx->TaskForm;
    task.ShowGameProgram({"MOV A, 1", "HLT"});
    task.ShowWithKeys();
    task.TaskMemo().setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&task.TaskMemo()));
    clipboard->setText(QStringLiteral("before"));
    QTest::keyClick(&task.TaskMemo(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&task.TaskMemo(), Qt::Key_C, Qt::ControlModifier);
    if (task.Inside()) QVERIFY(!task.CopyAction->isEnabled()); // one Ctrl+C in a window
    QCOMPARE(clipboard->text(), QStringLiteral("MOV A, 1\nHLT"));
  }
};

QTEST_MAIN(TestMainFormKeys)
#include "test_mainform_keys.moc"
