// Where the task is shown on a projector's 1024 x 768 screen: beside a small main window as a
// window of its own, inside a maximized one as a pane that takes the keys only when asked.
#include <QApplication>
#include <QScreen>
#include <QSplitter>
#include <QtTest>

#include "AppContext.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "TaskForm.h"
#include "WorkbenchFixture.h"

using namespace tarvel;

class TestTaskFormHome : public QObject {
  Q_OBJECT
private slots:
  void taskStandsBesideOrInside() {
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
    TWorkbenchFolder bench(QStringLiteral("taskhome"), "[Tasks]\nLetterInAnyCoords=3\n");
    TTaskForm& task = *bench.ctx->TaskForm;
    task.Wait = [](int32_t) {};
    bench.form->FirstTaskTimer().setInterval(60000);
    bench.Start();
    bench.form->activateWindow();
    QTRY_VERIFY(bench.form->isActiveWindow());

    // Maximized: a pane right of the monitor, the editor keeping the keys and its width.
    bench.form->showMaximized();
    QTRY_VERIFY(bench.form->isMaximized());
    TProgramEditor& editor = bench.form->ProgramEditor();
    editor.setFocus();
    const int editorWidth = editor.width();
    bench.ctx->Assignments.NextTask();
    QTRY_VERIFY(task.isVisible());
    QVERIFY(task.Inside());
    QCOMPARE(task.window(), static_cast<QWidget*>(bench.form));
    const QRect pane(task.mapTo(bench.form, QPoint(0, 0)), task.size());
    QVERIFY(QRect(QPoint(0, 0), bench.form->size()).contains(pane));
    QVERIFY(pane.left() > editor.mapTo(bench.form, QPoint(editor.width(), 0)).x());
    QVERIFY(pane.width() >= 250);
    QVERIFY(editor.hasFocus());
    QCOMPARE(editor.width(), editorWidth);
    QVERIFY(task.LetterBox().isVisible());

    // Asked for, it takes the keys; Esc closes the pane and gives them back.
    bench.form->ShowTaskAction->trigger();
    QVERIFY(task.hasFocus());
    QTest::keyClick(&task, Qt::Key_Escape);
    QVERIFY(!task.isVisible());
    QVERIFY(editor.hasFocus());

    // A small window: the task is a window of its own beside it, covering nothing of it.
    bench.form->showNormal();
    bench.form->setGeometry(0, 0, 500, 500);
    QTRY_VERIFY(!bench.form->isMaximized());
    bench.ctx->Assignments.NextTask();
    QTRY_VERIFY(task.isVisible());
    QVERIFY(!task.Inside());
    QVERIFY(task.isWindow());
    QVERIFY(!task.frameGeometry().intersects(bench.form->frameGeometry()));
    QVERIFY(QRect(0, 0, 1024, 768).contains(task.frameGeometry()));

    // Maximized again with the task open: it moves inside.
    bench.form->showMaximized();
    QTRY_VERIFY(task.Inside());
    QTRY_VERIFY(task.isVisible());
  }
};

// The offscreen platform with one screen of a projector's size.
int main(int argc, char** argv) {
  QDir().mkpath(TARVEL_TEST_TMP);
  const QString config = QStringLiteral(TARVEL_TEST_TMP "/screen-1024x768.json");
  QFile file(config);
  file.open(QIODevice::WriteOnly);
  file.write(R"({"screens": [{"name": "projector", "x": 0, "y": 0, "width": 1024,
                 "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  TestTaskFormHome test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_taskform_home.moc"
