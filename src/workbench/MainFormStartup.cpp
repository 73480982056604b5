// Start-up and shutdown of the workbench window.
#include <QCloseEvent>
#include <QFileInfo>
#include <QTimer>

#include "AppContext.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "TaskFlow.h"
#include "TaskForm.h"
#include "app/Startup.h"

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
  runControl_.Reset();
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

  DisableActions();
  TNetworkSettings& network = ctx_.Classroom;
  network.InternetPageAddress = ctx_.ClientAddress.InternetPageAddress;
  network.InternetPageProxy = ctx_.ClientAddress.InternetPageProxy;
  network.InternetPageProxyPort = ctx_.ClientAddress.InternetPageProxyPort;
  TStartupParts parts{ctx_.IniFiles, ctx_.Logger,    ctx_.Machine, ctx_.TaskCatalogue,
                      network,       ctx_.DataFiles, {},           {}};
  parts.LookupClientIP = [this](const TNetworkSettings& n, std::string& clientIP) {
    TClientAddress& address = ctx_.ClientAddress;
    address.InternetPageAddress = n.InternetPageAddress;
    address.InternetPageProxy = n.InternetPageProxy;
    address.InternetPageProxyPort = n.InternetPageProxyPort;
    TMyIPData ip = ctx_.LookupClientIP();
    clientIP = ip.ClientIP;
    return ip.Status;
  };
  const TStartupResult result = RunStartup(parts);

  if (result.ShowClientAddressError) dialogs_.ShowMessage(Q(result.ClientAddress));
  if (!IsOk(result.Fatal)) {
    dialogs_.ShowMessage(Q(result.Fatal));
    close();
    return finish(result.Fatal);
  }
  // Started from the menu, nobody reads the error output.
  if (!ctx_.Logger.NoLogMessage().empty()) ShowMsg(Q(ctx_.Logger.NoLogMessage()));
  NextTaskAction->setVisible(ctx_.TaskCatalogue.TestMode);
  if (ctx_.TaskForm) ctx_.TaskForm->SetLargeText(largeText_); // made after this window
  ScreenBox().FitToMachine();
  if (!IsOk(result.Font)) {
    // The window stays, but without a font nothing may be used.
    ShowError(Q(result.Font));
    return finish(result.Font);
  }

  ctx_.TaskCatalogue.TaskNumber = 0;
  ctx_.TaskCatalogue.TaskInBlockNumber = 0;
  runControl_.Reset();
  RestoreActions();
  UpdateCaption();
  emit SettingsRead(); // the teacher's lesson is asked for while the pupil answers
  if (!OfferKeptProgram()) programEditor_->SetHint(EditorHintText);
  firstTaskTimer_.start();
  return finish(result.ClientAddress);
}

// "имя.asm* — Тарвел": the file's name, and a mark while the program has unsaved changes.
void TMainForm::UpdateCaption() {
  QString caption = QStringLiteral("Тарвел");
  if (ctx_.TaskCatalogue.TestMode) caption += QStringLiteral(" (Test Mode)");
  const QString name = programFileName_.isEmpty() ? QString() : QFileInfo(programFileName_).fileName();
  const QString mark = ProgramChanged ? QStringLiteral("*") : QString();
  setWindowTitle(name.isEmpty() ? caption + mark : name + mark + QStringLiteral(" — ") + caption);
}

TModalResult TMainForm::AskYesNoCancel(const QString& caption, const QString& message,
                                       TMsgDlgType msgType, TDefaultButton defaultButton) {
  switch (defaultButton) {
  case btnYes:
  case btnNo:
  case btnCancel: return dialogs_.AskYesNoCancel(caption, message, msgType, defaultButton);
  }
  // The enumeration may arrive converted from an integer.
  dialogs_.ShowErrorDialog(QStringLiteral("Неизвестная кнопка"));
  return mrNone;
}

void TMainForm::FirstTaskTimerTimer() {
  firstTaskTimer_.stop();
  if (ResumeKeptTask()) return;
  if (ITaskFlow* flow = ctx_.TaskFlow()) flow->ShowFirstTask();
}

void TMainForm::ShowTaskActionExecute() {
  if (ITaskFlow* flow = ctx_.TaskFlow()) flow->ShowTask();
}

void TMainForm::NextTaskActionExecute() {
  if (ITaskFlow* flow = ctx_.TaskFlow()) flow->NextTask();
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
  // The session ends: nobody is there to answer, the program is kept for restoring instead.
  if (sessionEnding_) return true;
  // Cancel, also in the save dialog after Yes, keeps the window and the program.
  return AskToSaveProgram();
}

void TMainForm::FormClose() {
  RememberPlace();
  // A normal exit leaves nothing to restore; an ending session keeps the program.
  if (!sessionEnding_) ForgetKeptProgram();
  runControl_.RequestStop(); // a fast run stops after its current line
  ctx_.IniFiles.CloseIniFile();
  ctx_.Logger.WriteToLog(1, "Application Closed");
}

} // namespace tarvel
