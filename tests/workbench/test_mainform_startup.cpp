// Start-up of the workbench window: defaults, the settings that shape the machine and the
// window, every fatal case and the two that are not fatal.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "AppContext.h"
#include "Dialogs.h"
#include "ScriptedDialogs.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "TaskFlow.h"
#include "WorkbenchFixture.h"

using namespace tarvel;

namespace {

// Counts how often the first task is shown; CheckTaskComplete always answers false.
class TCountingTaskFlow : public ITaskFlow {
public:
  void ShowFirstTask() override { ++FirstTask; }
  bool CheckTaskComplete() override { return false; }
  void ShowTask() override {}
  void NextTask() override {}
  int FirstTask = 0;
};

// A workbench in a fresh folder: "tarvel.ini" (when given), the font and the dictionary.
struct TWorkbench : TWorkbenchFolder {
  // The default lookup's second address becomes TaskCatalogue.ClientIP, as the defaults test
  // checks; withFont false leaves the font file out of the folder.
  explicit TWorkbench(const QByteArray& ini = {}, bool withFont = true,
                      TMyIPData lookup = {"10.0.0.1", "10.0.0.7", "Ok"})
      : TWorkbenchFolder(QStringLiteral("startup"), ini, withFont, lookup) {
    auto counting = std::make_unique<TCountingTaskFlow>();
    flow = counting.get();
    ctx->SetTaskFlow(std::move(counting));
  }

  // Reads the last log matching "tarvel *.log" in QDir's default name order; empty text when there
  // is none.
  QString Log() const {
    QStringList logs = QDir(dir->path()).entryList({"tarvel *.log"});
    if (logs.isEmpty()) return {};
    QFile file(dir->filePath(logs.last()));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
  }

  // True when any of the form's actions is enabled; a fatal start-up must leave none.
  bool AnyActionEnabled() const {
    for (QAction* action : form->Actions)
      if (action->isEnabled()) return true;
    return false;
  }

  TCountingTaskFlow* flow = nullptr;
};

} // namespace

class TestMainFormStartup : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

  void withoutSettingsFileTheDefaultsApply() {
    TWorkbench bench;
    // No ini is written, so every value checked below is a default.
    bench.Start();
    TMachine& machine = bench.ctx->Machine;
    QCOMPARE(machine.MemorySize, 1000u);
    QCOMPARE(machine.TheMemory.size(), size_t(1000));
    QCOMPARE(machine.MonitorWidth, 80);
    QCOMPARE(machine.MonitorHeight, 72);
    QCOMPARE(machine.RegisterDescriptions.size(), size_t(5));
    QCOMPARE(bench.form->windowTitle(), QStringLiteral("Тарвел"));
    QVERIFY(!bench.form->NextTaskAction->isVisible());
    QVERIFY(!bench.form->ExportFontAction->isVisible());
    // Hidden actions may stay disabled; every visible one must be ready.
    for (QAction* action : bench.form->Actions)
      QVERIFY2(action->isEnabled() || !action->isVisible(), qPrintable(action->text()));
    QCOMPARE(bench.form->ProgramEditor().Hint(), EditorHintText);
    QCOMPARE(bench.ctx->TaskCatalogue.ClientIP, std::string("10.0.0.7"));
    QVERIFY(bench.dialogs->Messages.isEmpty());
    QVERIFY(bench.Log().contains("Application Started"));

    // The first assignment comes once, about a second later.
    QCOMPARE(bench.flow->FirstTask, 0);
    QTRY_COMPARE_WITH_TIMEOUT(bench.flow->FirstTask, 1, 3000);
    QCoreApplication::processEvents(); // anything the first one queued
    QVERIFY(!bench.form->FirstTaskTimer().isActive()); // so no second one is on its way
    QCOMPARE(bench.flow->FirstTask, 1);

    bench.form->close();
    QVERIFY(!bench.form->isVisible());
    // Closing writes its line to the same log.
    QVERIFY(bench.Log().contains("Application Closed"));
  }

  void settingsShapeMachineAndWindow() {
    // Every section is used: memory and monitor size, network, an extra register with a role, and
    // test mode.
    TWorkbench bench("[VirtualHardware]\nMemorySize=2000\nMonitorWidth=96\nMonitorHeight=64\n"
                     "[Network]\nMentorixServerAddress=10.1.1.1\nMentorixPort=7000\n"
                     "MentorixTCPTimeout=900\n"
                     "[Registers]\nE=16:extra\n[RegistersRoles]\nCounter=E\n"
                     "[Interface]\nTestMode=1\n");
    bench.Start();
    TMachine& machine = bench.ctx->Machine;
    QCOMPARE(machine.TheMemory.size(), size_t(2000));
    // With 2000 bytes the last address 1999 is writable and 2000 is out of range.
    QCOMPARE(machine.WriteToMemoryB(1999, 7, NoWriter), kOk);
    int64_t value = 0;
    QVERIFY(machine.ReadFromMemory(2000, value, 1) != kOk);
    // A width of 96 gives 96 / 8 = 12 bytes per row and 12 * 64 bytes of video memory.
    QCOMPARE(machine.MonitorWidthBytes, 12);
    QCOMPARE(machine.VideoMemorySize, 12 * 64);
    QCOMPARE(bench.ctx->TaskCatalogue.LetterTaskXMax, 11);
    QCOMPARE(bench.ctx->TaskCatalogue.WordTaskXMax, 9);
    // E comes after the five default registers, so the Counter role points at index 5.
    QCOMPARE(machine.RegisterDescriptions.size(), size_t(6));
    QCOMPARE(machine.CounterRegisterIndex, 5);
    QCOMPARE(bench.ctx->Classroom.MentorixServerAddress, std::string("10.1.1.1"));
    QCOMPARE(bench.ctx->Classroom.MentorixPort, std::string("7000"));
    QCOMPARE(bench.ctx->Classroom.MentorixTCPTimeout, 900);

    // TestMode=1 adds the suffix to the title and shows NextTaskAction, enabled and in its menu.
    QCOMPARE(bench.form->windowTitle(), QStringLiteral("Тарвел (Test Mode)"));
    QVERIFY(bench.form->NextTaskAction->isVisible());
    QVERIFY(bench.form->NextTaskAction->isEnabled());
    QVERIFY(bench.form->Menu("Задание")->actions().contains(bench.form->NextTaskAction));
  }

  void fatalSettingsCloseTheWindow_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("message"); // empty: any text
    // Register messages come from a fresh TMachine's AddRegisterFromString, so these rows match
    // its exact text.
    TMachine machine;
    QTest::newRow("40-bit register")
        << QByteArray("[Registers]\nE=40\n")
        << QString::fromStdString(machine.AddRegisterFromString("E", "40"));
    QTest::newRow("register width not a number")
        << QByteArray("[Registers]\nE=x8\n")
        << QString::fromStdString(machine.AddRegisterFromString("E", "x8"));
    QTest::newRow("stack pointer missing") << QByteArray("[RegistersRoles]\nStackPointer=X\n")
                                           << QStringLiteral("StackPointer X не найден");
    QTest::newRow("counter missing")
        << QByteArray("[RegistersRoles]\nCounter=Q\n") << QStringLiteral("Counter Q не найден");
    QTest::newRow("bad task count") << QByteArray("[Tasks]\nAdd=abc\n")
                                    << QStringLiteral("Ошибка в ini-файле - неверное число abc");
    QTest::newRow("task bound to other computers")
        << QByteArray("[Tasks]\nLetterInAnyCoords=10.0.0.5:А\n")
        << QStringLiteral("Не найдена привязка задания 1 - LetterInAnyCoords");
    // This row and the log-folder row accept any non-empty text.
    QTest::newRow("missing dictionary")
        << QByteArray("[Tasks]\nWordInAnyCoordsFile=nowhere.dat\n") << QString();
    QTest::newRow("negative memory size")
        << QByteArray("[VirtualHardware]\nMemorySize=-5\n")
        << QStringLiteral("Неверный размер памяти в ini-файле: -5");
    QTest::newRow("zero monitor width")
        << QByteArray("[VirtualHardware]\nMonitorWidth=0\n")
        << QStringLiteral("Неверная ширина монитора в ini-файле: 0");
    QTest::newRow("log folder missing")
        << QByteArray("[System]\nLogFilePath=nowhere/run.log\n") << QString();
  }

  // Every fatal case shows exactly one box, hides the window, leaves all commands disabled, never
  // arms the first-task timer and leaves no ini loaded.
  void fatalSettingsCloseTheWindow() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, message);
    TWorkbench bench(ini);
    bench.Start();
    QCOMPARE(bench.dialogs->Messages.size(), 1);
    if (!message.isEmpty()) QCOMPARE(bench.dialogs->Messages.first(), message);
    QVERIFY(!bench.dialogs->Messages.first().isEmpty());
    QVERIFY(!bench.form->isVisible());
    QVERIFY(!bench.AnyActionEnabled());
    QVERIFY(!bench.form->FirstTaskTimer().isActive());
    QVERIFY(bench.ctx->IniFiles.IniFile() == nullptr);
  }

  void missingFontLeavesTheWindowWithoutCommands() {
    // Only the font file is left out.
    TWorkbench bench({}, false);
    bench.Start();
    // A missing font is not fatal: the window stays and shows the error in its message line with
    // no box, but no command is enabled.
    QVERIFY(bench.form->isVisible());
    QCOMPARE(bench.form->MsgText(), QStringLiteral("Файл шрифта не найден"));
    QCOMPARE(bench.form->MsgColor(), NormalTheme().MessageError);
    QVERIFY(bench.form->ErrorInMsg);
    QVERIFY(!bench.AnyActionEnabled());
    QVERIFY(!bench.form->FirstTaskTimer().isActive());
    QVERIFY(bench.dialogs->Messages.isEmpty());
    bench.form->close(); // the window frame still closes it
    QVERIFY(!bench.form->isVisible());
  }

  // The failed lookup is always logged (by the lookup); the box appears only when a task value
  // or a dictionary line is bound to an address, since only then does the address matter.
  void failedAddressLookupIsShownOnlyWhenSomethingIsBound_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<bool>("shown");
    // A dictionary line is bound when written as address, colon, word; "КОТ" alone is unbound.
    QTest::newRow("nothing bound") << QByteArray() << QByteArray("КОТ\n") << false;
    QTest::newRow("task value") << QByteArray("[Tasks]\nAdd=127.0.0.1:2;10.0.0.5:1\n")
                                << QByteArray("КОТ\n") << true;
    QTest::newRow("dictionary line")
        << QByteArray("[Tasks]\nWordInAnyCoords=1\n") << QByteArray("10.0.0.5:КИТ\nКОТ\n") << true;
  }

  void failedAddressLookupIsShownOnlyWhenSomethingIsBound() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, words);
    QFETCH(bool, shown);
    const std::string failure =
        "Не удается получить содержимое страницы http://x/ - ошибка подключения";
    // The lookup gives no first address, a second address, and the failure text in place of "Ok".
    TWorkbench bench(ini, true, {"", "127.0.0.1", failure});
    // The folder's dictionary is replaced by this row's lines.
    QFile::remove(bench.dir->filePath("words.dat"));
    QFile dictionary(bench.dir->filePath("words.dat"));
    QVERIFY(dictionary.open(QIODevice::WriteOnly));
    dictionary.write(words);
    dictionary.close();
    bench.Start();
    // When shown, the box carries the lookup's text unchanged.
    QCOMPARE(bench.dialogs->Messages,
             shown ? QStringList{QString::fromStdString(failure)} : QStringList{});
    QVERIFY(bench.form->isVisible());
    // Either way start-up goes on: commands are enabled and the first task still comes.
    QVERIFY(bench.form->StartAction->isEnabled());
    QCOMPARE(bench.ctx->TaskCatalogue.ClientIP, std::string("127.0.0.1"));
    QTRY_COMPARE_WITH_TIMEOUT(bench.flow->FirstTask, 1, 3000);
  }

  // Started by a launcher or a file manager in another folder, the window finds the font, the
  // dictionary and the help beside the executable and starts ready.
  void fromAnotherWorkingFolderEveryCommandIsEnabled() {
    QTemporaryDir root(QStringLiteral(TARVEL_TEST_TMP "/elsewhere-XXXXXX"));
    const QDir app(root.filePath("app"));
    QVERIFY(QDir().mkpath(app.path()) && QDir().mkpath(root.filePath("home")));
    for (const char* name : {"8X8WIN1251.FNT", "words.dat", "help.htm"})
      QVERIFY(QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/data/") + name, app.filePath(name)));
    auto dialogs = std::make_unique<TScriptedDialogs>();
    TScriptedDialogs* answers = dialogs.get();
    // The first path names the executable inside app and the second a separate home folder; the
    // data files exist only beside the executable.
    TAppContext ctx(TAppPaths{app.filePath("tarvel"), root.filePath("home")}, std::move(dialogs));
    // The lookup is replaced before the windows are created, so no network is used.
    ctx.LookupClientIP = [] { return TMyIPData{"", "127.0.0.1", "Ok"}; };
    ctx.CreateWindows();
    ctx.MainForm->show();
    // Polls until start-up reports done; an empty message line means no error was shown.
    QTRY_VERIFY(ctx.MainForm->StartupDone());
    QCOMPARE(ctx.MainForm->MsgText(), QString());
    QVERIFY(answers->Messages.isEmpty());
    for (QAction* action : ctx.MainForm->Actions)
      QVERIFY2(action->isEnabled() || !action->isVisible(), qPrintable(action->text()));
    // WorkingFile resolves help.htm to the copy beside the executable.
    QCOMPARE(ctx.WorkingFile(QStringLiteral("help.htm")), app.filePath("help.htm"));
    ctx.MainForm->close();
  }

  void networkKeysReachTheLookup() {
    TWorkbench bench("[Network]\nInternetPageAddress=http://school.example/\n"
                     "InternetPageProxy=proxy.school\nInternetPageProxyPort=8080\n");
    std::string seen;
    // The replacement reads ClientAddress when called, so the text shows the [Network] keys were
    // loaded before the lookup ran.
    bench.ctx->LookupClientIP = [&] {
      const TClientAddress& a = bench.ctx->ClientAddress;
      seen = a.InternetPageAddress + " " + a.InternetPageProxy + ":" + a.InternetPageProxyPort;
      return TMyIPData{"1.2.3.4", "10.0.0.9", "Ok"};
    };
    bench.Start();
    QCOMPARE(seen, std::string("http://school.example/ proxy.school:8080"));
    QCOMPARE(bench.ctx->TaskCatalogue.ClientIP, std::string("10.0.0.9"));
  }

  void unknownDefaultButtonIsRefused() {
    TWorkbench bench;
    // 7 is passed cast to TDefaultButton; the form answers mrNone, reports an error and asks no
    // question.
    TModalResult result =
        bench.form->AskYesNoCancel("c", "m", mtWarning, static_cast<TDefaultButton>(7));
    QCOMPARE(result, mrNone);
    QCOMPARE(bench.dialogs->Errors, QStringList{QStringLiteral("Неизвестная кнопка")});
    QVERIFY(bench.dialogs->Questions.isEmpty());
  }

  void exportFontWritesEveryCapital() {
    TWorkbench bench;
    bench.Start();
    bench.form->ExportFontActionExecute();
    QCOMPARE(bench.dialogs->Messages, QStringList{QStringLiteral("Экспорт завершен")});
    // One text file per exported character, 32 in all.
    QCOMPARE(QDir(bench.dir->path()).entryList({"*.txt"}).size(), 32);

    // With the folder gone the export fails and shows some other message.
    QVERIFY(QDir(bench.dir->path()).removeRecursively()); // nowhere to write now
    bench.form->ExportFontActionExecute();
    QCOMPARE(bench.dialogs->Messages.size(), 2);
    QVERIFY(bench.dialogs->Messages.last() != QStringLiteral("Экспорт завершен"));
  }

  void commandListOrderAndMenus() {
    TWorkbench bench;
    TMainForm& f = *bench.form;
    // These 19 commands must head Actions in this order; ActionsState keeps one entry per action.
    const std::vector<QAction*> order = {
        f.NewProgramAction, f.LoadProgramAction, f.SaveProgramAction, f.StartAction,
        f.StopAction,       f.StepAction,        f.ShowTaskAction,    f.AboutAction,
        f.ExitAction,       f.ShowProgramAction, f.UndoAction,        f.StatisticsAction,
        f.CopyAction,       f.PasteAction,       f.NextTaskAction,    f.PrintScreenAction,
        f.ExportFontAction, f.VewMemoryAction,   f.HelpAction};
    // The design's commands first, in its order; the commands added to it follow.
    QVERIFY(f.Actions.size() >= order.size());
    QVERIFY(std::equal(order.begin(), order.end(), f.Actions.begin()));
    QCOMPARE(f.ActionsState.size(), f.Actions.size());
    // Each added command must come after those 19.
    for (QAction* added : {f.ToggleBreakpointAction, f.ClearBreakpointsAction, f.RunToCursorAction,
                           f.StepBackAction})
      QVERIFY(std::find(f.Actions.begin() + qsizetype(order.size()), f.Actions.end(), added) !=
              f.Actions.end());
    QCOMPARE(f.StartAction->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(f.StepAction->shortcut(), QKeySequence(Qt::Key_F7));
    QCOMPARE(f.StepBackAction->shortcut(), QKeySequence("Shift+F7"));
    QCOMPARE(f.StatisticsAction->shortcut(), QKeySequence("Ctrl+Alt+S"));
    // Seven entries in the File menu, the separator at index 5.
    QCOMPARE(f.Menu("Файл")->actions().size(), 7); // five commands, a separator, exit
    QVERIFY(f.Menu("Файл")->actions()[5]->isSeparator());
    QCOMPARE(f.Menu("Запуск")->actions().mid(0, 4),
             (QList<QAction*>{f.StartAction, f.StepAction, f.StepBackAction, f.RunToCursorAction}));
    QCOMPARE(f.Menu("Справка")->actions(), (QList<QAction*>{f.HelpAction, f.AboutAction}));
    // The editor's context menu holds Paste, then Copy, and nothing else.
    QCOMPARE(f.EditorPopupMenu()->actions(), (QList<QAction*>{f.PasteAction, f.CopyAction}));
    QCOMPARE(f.StartStopButton().defaultAction(), f.StartAction);
  }
};

QTEST_MAIN(TestMainFormStartup)
#include "test_mainform_startup.moc"
