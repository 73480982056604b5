// Files in the pupil's words and the kept copy of the program: saving into a folder without
// rights says so in Russian; a kept copy that cannot be written is said once; two workbenches of
// one user keep their programs apart; the caret goes to the line a run failed on; Ctrl+P in the
// pause after a solved task is served after it; with no printer and no server Ctrl+P says so in
// one line.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

#include "AppContext.h"
#include "EditorWorkbench.h"
#include "MainForm.h"
#include "PrintSettingsForm.h"
#include "ProgramEditor.h"

using namespace tarvel;

class TestMainFormBackup : public QObject {
  Q_OBJECT
private slots:
  // A folder the pupil may not write in: the reason names the folder, no error code.
  void saveIntoAFolderWithoutRights() {
    QString folder;
    QTemporaryDir dir;
    if (::geteuid() != 0) {
      folder = dir.filePath(QStringLiteral("closed"));
      QDir().mkpath(folder);
      QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    } else {
      folder = QStringLiteral("/sys"); // rights do not stop root; a read-only or kernel folder does
    }
    TEditorWorkbench bench(QStringLiteral("backup-save"));
    bench.editor().setText(QStringLiteral("HLT"));
    bench.dialogs->SaveNames.push_back(folder + QStringLiteral("/программа.asm"));
    QVERIFY(!bench.form->SaveProgramActionExecute());
    QCOMPARE(bench.dialogs->Errors.size(), 1);
    const QString error = bench.dialogs->Errors.at(0);
    QVERIFY2(error.contains(QStringLiteral("нет прав на запись в папку ") +
                            QDir::toNativeSeparators(folder)),
             qPrintable(error));
    QVERIFY(!error.contains(QStringLiteral("код")));
    if (::geteuid() != 0) QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // A state folder that cannot be made: the first failure is said, the next ones are not.
  void keptCopyFailureIsSaidOnce() {
    TEditorWorkbench bench(QStringLiteral("backup-fail"));
    QFile blocker(bench.dir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TAppPaths paths = bench.ctx->Paths;
    paths.StateDir = blocker.fileName() + QStringLiteral("/state");
    TAppContext ctx(paths, std::make_unique<TScriptedDialogs>());
    ctx.LookupClientIP = [] { return TMyIPData{"", "127.0.0.1", "Ok"}; };
    ctx.CreateWindows();
    TMainForm& form = *ctx.MainForm;
    form.ProgramEditor().setText(QStringLiteral("MOV A, 1"));
    form.KeepProgram();
    QVERIFY2(form.MsgText().startsWith(QStringLiteral("Запасная копия программы не записывается")),
             qPrintable(form.MsgText()));
    form.ClearMsg();
    form.ProgramEditor().setText(QStringLiteral("MOV A, 2"));
    form.KeepProgram();
    QCOMPARE(form.MsgText(), QString());
  }

  // Another workbench of the same user holds the first kept file: this one keeps its own.
  void twoWorkbenchesKeepApart() {
    TWorkbenchFolder bench(QStringLiteral("backup-two"), {}, true, {"", "127.0.0.1", "Ok"}, true);
    const QString state = bench.ctx->Paths.StateDir;
    QDir().mkpath(state);
    QLockFile other(state + QStringLiteral("/unsaved.lock")); // the other workbench's
    QVERIFY(other.tryLock(0));
    QFile otherProgram(state + QStringLiteral("/unsaved.ini"));
    QVERIFY(otherProgram.open(QIODevice::WriteOnly));
    otherProgram.write("[General]\nprogram=OTHER\n");
    otherProgram.close();
    bench.Start();
    QVERIFY(bench.dialogs->Questions.isEmpty()); // the living workbench's program is not offered
    bench.form->FirstTaskTimer().stop();
    bench.form->ProgramEditor().setText(QStringLiteral("MINE"));
    bench.form->KeepProgram();
    QVERIFY(bench.form->KeptProgramPath() != otherProgram.fileName());
    QVERIFY(QFile::exists(bench.form->KeptProgramPath()));
    QVERIFY(otherProgram.open(QIODevice::ReadOnly));
    QVERIFY(otherProgram.readAll().contains("OTHER"));
  }

  // The caret waits on the line the run failed on.
  void caretGoesToTheErrorLine() {
    TEditorWorkbench bench(QStringLiteral("backup-caret"));
    bench.SetProgram(QStringLiteral("MOV A, 1\nADD A, 2\nFOO B\nHLT\n"), 9);
    bench.editor().setCursorPosition(0, 0);
    bench.Key(Qt::Key_F5);
    QTRY_COMPARE(bench.form->RunControl().ProgramState(), psError);
    int line = -1, index = -1;
    bench.editor().getCursorPosition(&line, &index);
    QVERIFY2(line == 2 && bench.editor().ErrorLine() == 2,
             qPrintable(QStringLiteral("caret %1, error mark %2: ").arg(line).arg(bench.editor().ErrorLine()) +
                        bench.form->MsgText()));
  }

  // Ctrl+P in the pause after a solved task opens the print window once the next task is shown.
  void printAskedInThePauseIsServed() {
    TEditorWorkbench bench(QStringLiteral("backup-print"));
    TPrintSettingsForm& print = *bench.ctx->PrintSettingsForm;
    print.InstalledPrinters = [] { return TInstalledPrinters{{QStringLiteral("Лазерный")}, {}}; };
    print.ShowError = [](const QString&) {};
    bool opened = false;
    bench.form->BeginTaskPause();
    QVERIFY(bench.form->PrintScreenAction->isEnabled());
    QTest::keyClick(&bench.editor(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!print.isVisible());
    QTimer closer;
    // The print window, and the note that printing was cancelled after it, are closed.
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        opened = opened || modal == &print;
        modal->reject();
      }
    });
    closer.start(20);
    bench.form->EndTaskPause();
    QTRY_VERIFY(opened);
  }

  // No printer and no classroom server: one short line in the message area, no window.
  void noPrinterNoServerIsOneLine() {
    TEditorWorkbench bench(QStringLiteral("backup-noprint"));
    bench.ctx->PrintSettingsForm->InstalledPrinters = [] { return TInstalledPrinters{}; };
    bench.Key(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(bench.form->MsgText(), QString::fromUtf8(NoPrintersMessage));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

QTEST_MAIN(TestMainFormBackup)
#include "test_mainform_backup.moc"
