// The workbench without a mouse: Stop, the speed, the menus' letters and F10, Redo and undo in
// small steps, Esc in the side windows; the run keys do nothing while a program runs.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QtTest>

#include "AppContext.h"
#include "HelpForm.h"
#include "MainForm.h"
#include "MemoryForm.h"
#include "ProgramEditor.h"
#include "StatisticsForm.h"
#include "EditorWorkbench.h"

using namespace tarvel;

namespace {

struct TWorkbench : TEditorWorkbench {
  TWorkbench() : TEditorWorkbench(QStringLiteral("keys")) {}
};

const QString EndlessLoop = QStringLiteral("L:\nINC A\nJMP L\n");

} // namespace

class TestMainFormKeyboard : public QObject {
  Q_OBJECT
private slots:
  // Shift+F5 stops a timed run; F5 and F7 while it runs neither restart it nor step it.
  void StopKeyAndRunKeysDuringRun() {
    TWorkbench bench;
    bench.SetProgram(EndlessLoop, 8);
    QTest::keyClick(&bench.form->ProgramEditor(), Qt::Key_F5);
    QCOMPARE(bench.form->RunControl().ProgramState(), psRunning);
    QVERIFY(bench.form->Menu("Запуск")->actions().contains(bench.form->StopAction));
    for (Qt::Key key : {Qt::Key_F5, Qt::Key_F7}) {
      QVERIFY(!bench.form->StartAction->isEnabled() && !bench.form->StepAction->isEnabled());
      QTest::keyClick(bench.form, key);
      QCOMPARE(bench.form->RunControl().ProgramState(), psRunning);
    }
    QTest::keyClick(bench.form, Qt::Key_F5, Qt::ShiftModifier);
    QCOMPARE(bench.form->RunControl().ProgramState(), psStopped);
    QVERIFY(bench.form->StartAction->isEnabled());
    QVERIFY(bench.form->StepAction->isEnabled());
  }

  // F6 and Shift+F6 move the speed bar a notch, within its ends; the bar takes the focus by
  // Tab and moves with the arrows.
  void SpeedFromKeys() {
    TWorkbench bench;
    QSlider& bar = bench.form->SpeedBar();
    bar.setValue(4);
    QTest::keyClick(&bench.form->ProgramEditor(), Qt::Key_F6);
    QCOMPARE(bar.value(), 5);
    QTest::keyClick(&bench.form->ProgramEditor(), Qt::Key_F6, Qt::ShiftModifier);
    QTest::keyClick(&bench.form->ProgramEditor(), Qt::Key_F6, Qt::ShiftModifier);
    QCOMPARE(bar.value(), 3);
    bar.setValue(bar.maximum());
    QTest::keyClick(&bench.form->ProgramEditor(), Qt::Key_F6);
    QCOMPARE(bar.value(), bar.maximum());
    const QList<QAction*> run = bench.form->Menu("Запуск")->actions();
    QVERIFY(run.contains(bench.form->FasterAction) && run.contains(bench.form->SlowerAction));

    QVERIFY(bar.focusPolicy() & Qt::TabFocus);
    bar.setFocus();
    bar.setValue(4);
    QTest::keyClick(&bar, Qt::Key_Left);
    QCOMPARE(bar.value(), 3);
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_Right);
    QCOMPARE(bar.value(), 5);
  }

  // Every menu and every visible command in a menu has its own letter within its menu.
  void MenusHaveLetters() {
    TWorkbench bench;
    QSet<QChar> barLetters;
    for (QAction* top : bench.form->menuBar()->actions()) {
      const QString title = top->text();
      QVERIFY2(title.contains('&'), qPrintable(title));
      const QChar letter = title.at(title.indexOf('&') + 1).toLower();
      QVERIFY2(!barLetters.contains(letter), qPrintable(title));
      barLetters.insert(letter);
      QSet<QChar> letters;
      for (QAction* item : top->menu()->actions()) {
        if (item->isSeparator() || !item->isVisible()) continue;
        const QString text = item->text();
        QVERIFY2(text.contains('&'), qPrintable(text));
        const QChar l = text.at(text.indexOf('&') + 1).toLower();
        QVERIFY2(!letters.contains(l), qPrintable(title + " / " + text));
        letters.insert(l);
      }
    }
  }

  // F10 and a bare Alt make "Файл" the menu bar's current menu (the offscreen platform shows
  // no drop-down; the real-window test sees it).
  void MenuBarFromKeys() {
    TWorkbench bench;
    QMenuBar* bar = bench.form->menuBar();
    QAction* file = bench.form->Menu("Файл")->menuAction();
    QTest::keyClick(&bench.form->ProgramEditor(), Qt::Key_F10);
    QTRY_COMPARE(bar->activeAction(), file);
    bar->setActiveAction(nullptr);

    QWidget* editor = &bench.form->ProgramEditor();
    editor->setFocus();
    QTest::keyPress(editor, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(editor, Qt::Key_Alt, Qt::AltModifier);
    QTRY_COMPARE(bar->activeAction(), file);
  }

  // Undo takes back a word at a time, Redo (Ctrl+Y, in "Правка") brings it back.
  void UndoInWordsAndRedo() {
    TWorkbench bench;
    TProgramEditor& editor = bench.form->ProgramEditor();
    editor.setFocus();
    QTest::keyClicks(&editor, "mov a, 1");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "inc a");
    const QString typed = editor.text();
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("mov a, 1\ninc"));
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("mov a, 1"));
    QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editor.text(), typed);
    QVERIFY(bench.form->Menu("Правка")->actions().contains(bench.form->RedoAction));
  }

  // Esc closes the help, the memory and the statistics windows; the memory table takes the
  // focus and moves a row with the arrows.
  void EscAndMemoryTable() {
    TWorkbench bench;
    for (QWidget* window : {static_cast<QWidget*>(bench.ctx->HelpForm.get()),
                            static_cast<QWidget*>(bench.ctx->MemoryForm.get()),
                            static_cast<QWidget*>(bench.ctx->StatisticsForm.get())}) {
      window->show();
      window->activateWindow();
      QVERIFY(QTest::qWaitForWindowExposed(window));
      QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
      QTRY_VERIFY2(!window->isVisible(), qPrintable(window->windowTitle()));
    }
    TMemoryForm& memory = *bench.ctx->MemoryForm;
    memory.show();
    auto* box = memory.findChild<QWidget*>(QStringLiteral("MemoryBox"));
    QVERIFY(box && (box->focusPolicy() & Qt::TabFocus));
    box->setFocus();
    const QString top = memory.RowTexts().at(0);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(memory.AddressEdit().value(), MemBlockSize);
    QVERIFY(memory.RowTexts().at(0) != top);
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(memory.AddressEdit().value(), 0);
  }
};

QTEST_MAIN(TestMainFormKeyboard)
#include "test_mainform_keyboard.moc"
