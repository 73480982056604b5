// What outlives the window: the program kept in the state folder and offered back after a
// crash, the end of a session without a question, the title's file name and mark, zoom giving
// the room back, "Крупный текст" remembered.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>
#include <random>

#include "AppContext.h"
#include "tasks/TaskKinds.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "TaskForm.h"
#include "WorkbenchFixture.h"
#include "tasks/TaskSpec.h"

using namespace tarvel;

namespace {

// A workbench with a state folder; a second one made on the same folder is the next start.
struct TKeepBench : TWorkbenchFolder {
  TKeepBench()
      : TWorkbenchFolder(QStringLiteral("keep"), {}, true, {"", "127.0.0.1", "Ok"}, true) {}
};

const QString Program = QStringLiteral("MOV A, 1\nINC A\n");

} // namespace

class TestMainFormKeep : public QObject {
  Q_OBJECT
private slots:
  // A change is kept after the timer; a next start offers it back ("Да" restores, still
  // unsaved), "Отмена" leaves it for the start after, "Нет" forgets it; a normal exit leaves
  // nothing; an ended session keeps it and asks nothing.
  void KeptProgramComesBack() {
    TKeepBench bench;
    bench.Start();
    bench.form->FirstTaskTimer().stop();
    bench.form->ProgramEditor().setText(Program);
    QVERIFY(bench.form->KeepTimer().isActive());
    QCOMPARE(bench.form->windowTitle(), QStringLiteral("Тарвел*"));
    const QString kept = bench.form->KeptProgramPath();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(kept), 10000);

    // The process dies here: the kept file stays. The next start on the same folder.
    bench.ctx->MainForm->hide();
    const auto putOff = [&] {
      return QDir(bench.ctx->Paths.StateDir)
          .entryList({QStringLiteral("unsaved-*.ini")}, QDir::Files);
    };
    for (TModalResult answer : {mrCancel, mrYes, mrNo}) {
      if (answer == mrNo) bench.form->KeepProgram();
      QVERIFY(QFile::exists(kept) != (answer == mrYes));
      TAppContext next(bench.ctx->Paths, std::make_unique<TScriptedDialogs>());
      auto& dialogs = static_cast<TScriptedDialogs&>(*next.Dialogs);
      dialogs.Answers.push_back(answer);
      next.LookupClientIP = [] { return TMyIPData{"", "127.0.0.1", "Ok"}; };
      next.CreateWindows();
      next.MainForm->show();
      QTRY_VERIFY(next.MainForm->StartupDone());
      next.MainForm->FirstTaskTimer().stop();
      QCOMPARE(dialogs.Questions.size(), 1);
      QVERIFY(dialogs.Questions.at(0).contains(
          QStringLiteral("Восстановить несохранённую программу?")));
      if (answer == mrCancel) {
        QCOMPARE(next.MainForm->ProgramEditor().text(), QString());
        QVERIFY(!QFile::exists(kept)); // this session's own changes are kept there
        QCOMPARE(putOff().size(), 1);
        next.MainForm->EndSession();
      } else if (answer == mrYes) {
        QCOMPARE(next.MainForm->ProgramEditor().text(), Program);
        QVERIFY(putOff().isEmpty());
        QVERIFY(next.MainForm->ProgramChanged);
        QVERIFY(QFile::exists(kept));
        // An ended session closes without a question and keeps the program.
        next.MainForm->EndSession();
        QVERIFY(!next.MainForm->isVisible());
        QCOMPARE(dialogs.Questions.size(), 1);
        QVERIFY(QFile::exists(kept));
      } else {
        QCOMPARE(next.MainForm->ProgramEditor().text(), QString());
        QVERIFY(!QFile::exists(kept));
      }
    }

    // A normal exit ("Нет" to saving) leaves nothing to restore.
    bench.form->show();
    bench.form->ProgramEditor().setText(Program);
    bench.form->KeepProgram();
    QVERIFY(QFile::exists(kept));
    bench.dialogs->Answers.push_back(mrNo);
    QVERIFY(bench.form->close());
    QVERIFY(!QFile::exists(kept));
  }

  // The task the kept program was written for comes back with it: the same text and the same
  // place in the plan, for a task of every kind drawn at random.
  void KeptTaskComesBack() {
    const QByteArray ini = "[Tasks]\nGame1Program=" TARVEL_SOURCE_DIR "/data/game1.asm\n";
    const auto seed = uint32_t(QDateTime::currentMSecsSinceEpoch());
    qInfo("seed %u", seed); // to draw the same tasks again
    std::mt19937 random(seed);
    for (int32_t kind = 1; kind <= LastTaskID; ++kind) {
      TWorkbenchFolder bench(QStringLiteral("keep"), ini, true, {"", "127.0.0.1", "Ok"}, true);
      bench.ctx->TaskForm->Wait = [](int32_t) {};
      bench.form->FirstTaskTimer().setInterval(60000);
      bench.Start();
      bench.form->FirstTaskTimer().stop();
      bench.ctx->Random.seed(random());
      TTaskCatalogue& plan = bench.ctx->TaskCatalogue;
      plan.CurrentTaskType = kind;
      plan.TaskInBlockNumber = 2;
      plan.TaskNumber = 7;
      QCOMPARE(QString::fromStdString(bench.ctx->Assignments.Generate()), QStringLiteral("Ok"));
      const auto shown = [](TAppContext& ctx) {
        QStringList text{ctx.TaskForm->windowTitle()};
        for (int i = 0; i < 5; ++i) text << ctx.TaskForm->TaskLabel(i).text();
        text << ctx.TaskForm->TaskMemo().toPlainText().left(40);
        return text;
      };
      const QStringList before = shown(*bench.ctx);
      const std::vector<TTaskCharRaster> rasters = bench.ctx->Assignments.TaskCharRasters;
      bench.form->ProgramEditor().setText(Program);
      bench.form->KeepProgram();
      bench.form->hide(); // the process dies here

      TAppContext next(bench.ctx->Paths, std::make_unique<TScriptedDialogs>());
      static_cast<TScriptedDialogs&>(*next.Dialogs).Answers.push_back(mrYes);
      next.LookupClientIP = [] { return TMyIPData{"", "127.0.0.1", "Ok"}; };
      next.CreateWindows();
      next.TaskForm->Wait = [](int32_t) {};
      next.MainForm->FirstTaskTimer().setInterval(0);
      next.MainForm->show();
      QTRY_VERIFY(next.MainForm->StartupDone());
      QTRY_VERIFY(next.TaskForm->isVisible());
      QCOMPARE(shown(next), before);
      if (kind != EffectID) QVERIFY(next.Assignments.TaskCharRasters == rasters);
      QCOMPARE(next.TaskCatalogue.CurrentTaskType, kind);
      QCOMPARE(next.TaskCatalogue.TaskInBlockNumber, 2);
      QCOMPARE(next.TaskCatalogue.TaskNumber, 7);
      QCOMPARE(TaskSpecOf(next.Assignments), TaskSpecOf(bench.ctx->Assignments));
      next.MainForm->EndSession();
    }
  }

  // The title names the file and marks unsaved changes.
  void TitleShowsFileAndMark() {
    TKeepBench bench;
    bench.Start();
    bench.form->FirstTaskTimer().stop();
    bench.form->ProgramEditor().setText(Program);
    const QString file = bench.dir->filePath("игра.asm");
    bench.dialogs->SaveNames.push_back(file);
    QVERIFY(bench.form->SaveProgramActionExecute());
    QCOMPARE(bench.form->windowTitle(), QStringLiteral("игра.asm — Тарвел"));
    bench.form->ProgramEditor().append(QStringLiteral("INC A\n"));
    QCOMPARE(bench.form->windowTitle(), QStringLiteral("игра.asm* — Тарвел"));
  }

  // Zoom 4× then 1× gives the window its size back; "Крупный текст" is remembered.
  void ZoomGivesRoomBackAndLargeTextRemembered() {
    TKeepBench bench;
    bench.Start();
    bench.form->FirstTaskTimer().stop();
    const QSize before = bench.form->size();
    bench.form->ZoomActions[4]->trigger();
    QTRY_VERIFY(bench.form->width() > before.width());
    bench.form->ZoomActions[1]->trigger();
    QTRY_COMPARE(bench.form->size(), before);

    const int editorFont = bench.form->ProgramEditor().FontSize();
    bench.form->LargeTextAction->trigger();
    QVERIFY(bench.form->LargeText());
    QVERIFY(bench.form->ProgramEditor().FontSize() > editorFont);
    bench.form->ShowMsg(QStringLiteral("Ok"));
    QVERIFY(bench.form->MsgMemo().font().pixelSize() > 18);
    // A refusal keeps its colours through a change of size: "Ok" as a run's end, the reason red.
    bench.form->ShowRefusal(QStringLiteral("Ok"), QStringLiteral("Задание не выполнено: нет"));
    const QColor ok = bench.form->MsgColor();
    bench.form->LargeTextAction->trigger();
    QCOMPARE(bench.form->MsgColor(), ok);
    QTextCursor reason(bench.form->MsgMemo().document());
    reason.setPosition(5);
    QCOMPARE(reason.charFormat().foreground().color(), NormalTheme().MessageError);
    bench.form->LargeTextAction->trigger();
    bench.dialogs->Answers.push_back(mrNo);
    bench.form->close();

    TAppContext next(bench.ctx->Paths, std::make_unique<TScriptedDialogs>());
    next.CreateWindows();
    QVERIFY(next.MainForm->LargeText());
    QVERIFY(next.MainForm->LargeTextAction->isChecked());
  }
};

QTEST_MAIN(TestMainFormKeep)
#include "test_mainform_keep.moc"
