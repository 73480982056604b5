// Start-up and shutdown of the workbench window.
#include <QCloseEvent>
#include <QTimer>

#include "AppContext.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "TaskFlow.h"
#include "machine/MachineSettings.h"

namespace tarvel {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!formShown_) {
    formShown_ = true;
    FormShow();
  }
  if (FirstFormActivation) {
    FirstFormActivation = false;
    // After the window is on screen, as the first activation would run it.
    QTimer::singleShot(0, this, [this] { WMStartProgram(); });
  }
}

void TMainForm::FormShow() {
  TInterpreter& interp = ctx_.Interpreter;
  interp.LNum = -1;
  interp.NextLNum = -1;
  TMachine& machine = ctx_.Machine;
  machine.SetMemorySize(machine.MemorySize);
  machine.ClearMemory();
  machine.ClearRegisters();
  machine.ClearPorts();
  ctx_.Statistics.ClearSubroutines();
  interp.ClearProgram();
  ctx_.Statistics.Clear();
  ActionsState.assign(Actions.size(), true);
  ErrorInMsg = false;
}

Status TMainForm::WMStartProgram() {
  auto finish = [this](const Status& status) {
    startupDone_ = true;
    emit StartupFinished(Q(status));
    return status;
  };
  auto fatal = [this, &finish](const Status& status) {
    dialogs_.ShowMessage(Q(status));
    close();
    return finish(status);
  };

  DisableActions();
  Status status = ctx_.IniFiles.OpenIniFile();
  if (!IsOk(status))
    return fatal(status);
  status = ctx_.Logger.InitLogFile(ctx_.IniFiles);
  if (!IsOk(status))
    return fatal(status);
  ctx_.Logger.WriteToLog(1, "Application Started");

  Status result = kOk;
  status = ReadSettings();
  if (!IsOk(status)) {
    ctx_.IniFiles.CloseIniFile();
    return fatal(status);
  }
  status = ReadTaskSettings();
  ctx_.IniFiles.CloseIniFile(); // nothing reads the settings after this point
  if (!IsOk(status))
    return fatal(status);

  status = ctx_.Machine.LoadFont(ctx_.WorkingFilePath(FontFileName));
  if (!IsOk(status)) {
    // The window stays, but without a font nothing may be used.
    ShowError(Q(status));
    return finish(status);
  }

  ctx_.TaskCatalogue.TaskNumber = 0;
  ctx_.TaskCatalogue.TaskInBlockNumber = 0;
  ProgramState = psNone;
  StopPressed = false;
  RestoreActions();
  UpdateCaption();
  programEditor_->SetHint(EditorHintText);
  firstTaskTimer_.start();
  return finish(result);
}

// The machine, network, register and interface sections, in reading order. The address
// lookup's failure is shown here and does not end the start-up.
Status TMainForm::ReadSettings() {
  TMemIni& ini = *ctx_.IniFiles.IniFile();
  TMachine& machine = ctx_.Machine;

  Status hardware = ReadVirtualHardware(ini, machine, &ctx_.TaskCatalogue);
  if (!IsOk(hardware))
    return hardware;

  TClientAddress& address = ctx_.ClientAddress;
  address.InternetPageAddress =
      ini.ReadString("Network", "InternetPageAddress", address.InternetPageAddress);
  address.InternetPageProxy =
      ini.ReadString("Network", "InternetPageProxy", address.InternetPageProxy);
  address.InternetPageProxyPort =
      ini.ReadString("Network", "InternetPageProxyPort", address.InternetPageProxyPort);
  TMyIPData ip = ctx_.LookupClientIP();
  if (!IsOk(ip.Status))
    dialogs_.ShowMessage(Q(ip.Status));
  ctx_.TaskCatalogue.ClientIP = ip.ClientIP;

  TMentorixSettings& server = ctx_.Mentorix;
  server.MentorixServerAddress =
      ini.ReadString("Network", "MentorixServerAddress", server.MentorixServerAddress);
  server.MentorixPort = ini.ReadString("Network", "MentorixPort", server.MentorixPort);
  server.MentorixTCPTimeout =
      ini.ReadInteger("Network", "MentorixTCPTimeout", server.MentorixTCPTimeout);

  Status registers = ReadRegisters(ini, machine);
  if (!IsOk(registers))
    return registers;

  ctx_.TaskCatalogue.TestMode = ini.ReadBool("Interface", "TestMode", ctx_.TaskCatalogue.TestMode);
  NextTaskAction->setVisible(ctx_.TaskCatalogue.TestMode);
  return kOk;
}

// The "Tasks" section, in its fixed order.
Status TMainForm::ReadTaskSettings() {
  TMemIni& ini = *ctx_.IniFiles.IniFile();
  TTaskCatalogue& tasks = ctx_.TaskCatalogue;
  const std::string section = "Tasks";

  auto task = [&](int32_t id) {
    std::string value =
        ini.ReadString(section, TaskSettingsKey(id), std::to_string(tasks.Tasks[id].Num));
    return tasks.ParseTaskData(id, value);
  };
  auto tasksFromTo = [&](int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; ++id) {
      Status status = task(id);
      if (!IsOk(status))
        return status;
    }
    return Status(kOk);
  };
  auto words = [&](const char* key, int32_t id) {
    tasks.WordsFileName = ini.ReadString(section, key, tasks.WordsFileName);
    if (tasks.WordsFileName.empty())
      return Status(kOk);
    return tasks.ReadWordsFile(id, ctx_.WorkingFilePath(tasks.WordsFileName));
  };
  auto integer = [&](const char* key, int32_t& value) {
    value = ini.ReadInteger(section, key, value);
  };

  Status status = tasksFromTo(LetterInAnyCoordsID, LetterAtSpecifiedCoordsID);
  if (!IsOk(status))
    return status;
  integer("LetterTaskXMin", tasks.LetterTaskXMin);
  integer("LetterTaskXMax", tasks.LetterTaskXMax);
  integer("LetterTaskYMin", tasks.LetterTaskYMin);
  integer("LetterTaskYMax", tasks.LetterTaskYMax);
  if (!IsOk(status = task(WordInAnyCoordsID)))
    return status;
  if (!IsOk(status = words("WordInAnyCoordsFile", WordInAnyCoordsID)))
    return status;
  if (!IsOk(status = task(WordAtSpecifiedCoordsID)))
    return status;
  integer("WordTaskXMin", tasks.WordTaskXMin);
  integer("WordTaskXMax", tasks.WordTaskXMax);
  integer("WordTaskYMin", tasks.WordTaskYMin);
  integer("WordTaskYMax", tasks.WordTaskYMax);
  if (!IsOk(status = words("WordAtSpecifiedCoordsFile", WordAtSpecifiedCoordsID)))
    return status;
  if (!IsOk(status = tasksFromTo(AddID, Game1ID)))
    return status;
  tasks.Game1ProgramFileName = ini.ReadString(section, "Game1Program", tasks.Game1ProgramFileName);
  return tasksFromTo(Game2ID, EffectID);
}

void TMainForm::UpdateCaption() {
  QString caption = QStringLiteral("Тарвел");
  if (ctx_.TaskCatalogue.TestMode)
    caption += QStringLiteral(" (Test Mode)");
  setWindowTitle(caption);
}

TModalResult TMainForm::AskYesNoCancel(const QString& caption, const QString& message,
                                       TMsgDlgType msgType, TDefaultButton defaultButton) {
  switch (defaultButton) {
  case btnYes:
  case btnNo:
  case btnCancel:
    return dialogs_.AskYesNoCancel(caption, message, msgType, defaultButton);
  }
  // The enumeration may arrive converted from an integer.
  dialogs_.ShowErrorDialog(QStringLiteral("Неизвестная кнопка"));
  return mrNone;
}

void TMainForm::FirstTaskTimerTimer() {
  firstTaskTimer_.stop();
  if (ITaskFlow* flow = ctx_.TaskFlow())
    flow->ShowFirstTask();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

bool TMainForm::FormCloseQuery() {
  // The window closes after Yes whether or not the file was saved.
  return AskToSaveProgram();
}

void TMainForm::FormClose() {
  StopPressed = true; // a fast run stops after its current line
  ctx_.IniFiles.CloseIniFile();
  ctx_.Logger.WriteToLog(1, "Application Closed");
}

} // namespace tarvel
