// The window within its screen: a zoom while maximized keeps it maximized with the registers,
// flags and messages in sight (the monitor takes what room is left); a free window grows for a
// zoom only within the screen; a size remembered on a larger screen is fitted at start; the
// memory and statistics windows open within the screen with the keys; "Крупный текст" leaves
// the editor a usable line and the task's lines their size; the help fits its window.
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include "AppContext.h"
#include "EditorWorkbench.h"
#include "HelpForm.h"
#include "MainForm.h"
#include "MemoryForm.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "StatisticsForm.h"
#include "TaskForm.h"

using namespace tarvel;

namespace {

QRect Area(const QWidget& w) {
  return (w.screen() ? w.screen() : QGuiApplication::primaryScreen())->availableGeometry();
}

// The monitor's register panel and flags line lie within the box, and the messages within the
// window.
void VerifyAllInSight(TMainForm& form) {
  const TScreenBox& box = form.ScreenBox();
  const int panelBottom =
      box.PixelSide() * 72 + RegisterPanelFlagsOffset(5) + 18; // 5 registers, one row of flags
  QVERIFY2(panelBottom <= box.height(),
           qPrintable(QStringLiteral("side %1, box %2").arg(box.PixelSide()).arg(box.height())));
  const QRect memo(form.MsgMemo().mapTo(&form, QPoint(0, 0)), form.MsgMemo().size());
  QVERIFY(form.rect().contains(memo));
  QVERIFY(form.frameGeometry().height() <= Area(form).height());
}

} // namespace

class TestMainFormFit : public QObject {
  Q_OBJECT
private slots:
  // Maximized: every zoom keeps the window maximized and within the screen; the monitor steps
  // down to what fits, the panel and the messages stay in sight.
  void zoomWhileMaximized() {
    TEditorWorkbench bench(QStringLiteral("fit-max"));
    TMainForm& form = *bench.form;
    form.showMaximized();
    QTRY_VERIFY(form.isMaximized());
    for (int zoom : {2, 3, 4, FitZoom, 1}) {
      form.ZoomActions[size_t(zoom)]->trigger();
      QCoreApplication::processEvents();
      QVERIFY(form.isMaximized());
      VerifyAllInSight(form);
    }
  }

  // A free window grows for a zoom, never past its screen, and shrinks back at 1x.
  void zoomOfAFreeWindowStaysOnScreen() {
    TEditorWorkbench bench(QStringLiteral("fit-free"));
    TMainForm& form = *bench.form;
    const QSize before = form.size();
    for (int zoom : {2, 4}) {
      form.ZoomActions[size_t(zoom)]->trigger();
      QTRY_VERIFY(form.size() != before);
      QVERIFY(Area(form).contains(form.frameGeometry()));
      VerifyAllInSight(form);
    }
    form.ZoomActions[1]->trigger();
    QTRY_COMPARE(form.size(), before);
  }

  // A remembered size taller and wider than the screen is fitted to it at start.
  void rememberedSizeIsFittedAtStart() {
    TWorkbenchFolder first(QStringLiteral("fit-remember"), {}, true, {"", "127.0.0.1", "Ok"}, true);
    QWidget huge;
    huge.setGeometry(-300, -200, 3000, 2500);
    QDir().mkpath(first.ctx->Paths.StateDir);
    {
      QSettings settings(first.ctx->Paths.StateDir + QStringLiteral("/window.ini"),
                         QSettings::IniFormat);
      settings.setValue(QStringLiteral("geometry"), huge.saveGeometry());
    }
    auto ctx = std::make_unique<TAppContext>(first.ctx->Paths, std::make_unique<TScriptedDialogs>());
    ctx->LookupClientIP = [] { return TMyIPData{"", "127.0.0.1", "Ok"}; };
    ctx->CreateWindows();
    TMainForm& form = *ctx->MainForm;
    QVERIFY(Area(form).contains(form.frameGeometry()));
    QVERIFY(form.height() < Area(form).height());
  }

  // The memory and the statistics windows (the latter in "Вид", titled in Russian) open within
  // the screen, active, with the keys in their tables.
  void sideWindowsOpenWithTheKeys() {
    TEditorWorkbench bench(QStringLiteral("fit-side"));
    TMainForm& form = *bench.form;
    QVERIFY(form.Menu(QStringLiteral("Вид"))->actions().contains(form.StatisticsAction));
    QCOMPARE(bench.ctx->StatisticsForm->windowTitle(), QStringLiteral("Статистика"));
    bench.ctx->MemoryForm->resize(400, 2000);
    const std::pair<QAction*, QWidget*> windows[] = {
        {form.VewMemoryAction, bench.ctx->MemoryForm.get()},
        {form.StatisticsAction, bench.ctx->StatisticsForm.get()}};
    for (const auto& [action, window] : windows) {
      action->trigger();
      QTRY_VERIFY(window->isActiveWindow());
      QVERIFY(QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget()));
      QVERIFY2(Area(*window).contains(window->frameGeometry()), qPrintable(window->windowTitle()));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QTRY_VERIFY(!window->isVisible());
    }
  }

  // "Крупный текст": the editor still shows a usable line (about 12 characters was too few).
  void largeTextLeavesTheEditorALine() {
    TEditorWorkbench bench(QStringLiteral("fit-large"));
    TMainForm& form = *bench.form;
    form.LargeTextAction->trigger();
    QCoreApplication::processEvents();
    TProgramEditor& editor = form.ProgramEditor();
    const int columns = (editor.width() - editor.WidthForColumns(0)) /
                        QFontMetrics(editor.font()).horizontalAdvance(QLatin1Char('0'));
    QVERIFY2(columns >= 22, qPrintable(QString::number(columns)));
    VerifyAllInSight(form);
  }

  // With "Крупный текст" the task's lines keep their size after Esc and "Показать задание".
  void taskTextKeepsItsSizeWhenShownAgain() {
    TWorkbenchFolder bench(QStringLiteral("fit-task"), "[Tasks]\nLetterInAnyCoords=2\n");
    TTaskForm& task = *bench.ctx->TaskForm;
    task.Wait = [](int32_t) {};
    bench.Start();
    QTRY_VERIFY(task.isVisible());
    bench.form->LargeTextAction->trigger();
    const int size = task.TaskLabel(0).font().pointSize();
    QVERIFY(size > MinTaskLabelFontSize);
    QTest::keyClick(&task, Qt::Key_Escape);
    QTRY_VERIFY(!task.isVisible());
    bench.form->ShowTaskAction->trigger();
    QTRY_VERIFY(task.isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(task.TaskLabel(0).font().pointSize(), size);
  }

  // The help: its contents heading a line of its own; made narrower, it does not scroll
  // sideways, and its widest table still fits.
  void helpFitsItsWindow() {
    THelpForm help;
    help.ShowDocument(QStringLiteral(TARVEL_SOURCE_DIR "/data/help.htm"));
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QTextBrowser& browser = help.Browser();
    bool heading = false;
    for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next())
      heading = heading || b.text().trimmed() == QStringLiteral("Содержание");
    QVERIFY(heading);
    help.resize(400, 600);
    QTest::qWait(300); // the layout follows in steps
    QVERIFY(!browser.horizontalScrollBar()->isVisible());
    QTextDocument copy;
    copy.setHtml(browser.document()->toHtml());
    copy.setTextWidth(browser.viewport()->width());
    QVERIFY2(copy.idealWidth() <= browser.viewport()->width() + 1,
             qPrintable(QStringLiteral("%1 > %2").arg(copy.idealWidth()).arg(browser.viewport()->width())));
  }
};

// The offscreen platform with one screen of the size TARVEL_TEST_SCREEN names (WIDTHxHEIGHT, by
// default a projector's 1024x768).
int main(int argc, char** argv) {
  const QByteArray size = qEnvironmentVariableIsSet("TARVEL_TEST_SCREEN")
                              ? qgetenv("TARVEL_TEST_SCREEN")
                              : QByteArray("1024x768");
  QDir().mkpath(TARVEL_TEST_TMP);
  const QString config = QStringLiteral(TARVEL_TEST_TMP "/screen-%1.json").arg(QString::fromLatin1(size));
  QFile file(config);
  file.open(QIODevice::WriteOnly);
  file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1,
                 "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                 .arg(QString::fromLatin1(size.split('x').value(0)),
                      QString::fromLatin1(size.split('x').value(1)))
                 .toUtf8());
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  TestMainFormFit test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_mainform_fit.moc"
