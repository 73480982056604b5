// Run control: timed, fast and step runs, the speed bar and the current-line highlight.
#include <QAction>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

#include "AppContext.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "TaskFlow.h"

namespace tarvel {

namespace {

QString LineError(const Status& runResult, int32_t lNum) {
  return QString::fromStdString(runResult) + QStringLiteral(" в строке ") +
         QString::number(lNum + 1);
}

} // namespace

int TMainForm::ProgramLineCount() const { return ctx_.Interpreter.LineCount(); }

std::string TMainForm::EditorText() const {
  QString text = programEditor_->text();
  text.remove(QLatin1Char('\r'));
  return text.toStdString();
}

bool TMainForm::CheckTaskComplete() {
  ITaskFlow* flow = ctx_.TaskFlow();
  return flow ? flow->CheckTaskComplete() : false;
}

void TMainForm::LockForContinuousRun() {
  DisableAction(NewProgramAction);
  DisableAction(LoadProgramAction);
  DisableAction(SaveProgramAction);
  programEditor_->setReadOnly(true);
  programEditor_->setEnabled(false);
  ShowOnStartStopButton(StopAction);
}

void TMainForm::FinishRun() {
  programTimer_.stop();
  ProgramState = psFinished;
  RestoreActionsOnProgramStop();
  CheckTaskComplete();
}

void TMainForm::FailRun(const Status& runResult) {
  programTimer_.stop();
  ProgramState = psError;
  ShowError(LineError(runResult, ctx_.Interpreter.LNum));
  RestoreActionsOnProgramStop();
  repaint();
}

void TMainForm::StartActionExecute() {
  TInterpreter& interp = ctx_.Interpreter;
  bool continuousRun = ProgramState == psRunning || ProgramState == psRunningFast;
  Status runResult = interp.InitProgram(EditorText());
  if (!IsOk(runResult)) {
    ShowError(QString::fromStdString(runResult));
    return;
  }
  // A restart during a continuous run must not save the locked states over the real ones.
  if (!continuousRun)
    LockForContinuousRun();
  StopPressed = false;
  ShowMsg(QStringLiteral("Выполнение..."));
  repaint();
  if (ProgramLineCount() <= interp.LNum) {
    programTimer_.stop();
    ProgramState = psFinished;
    RestoreActionsOnProgramStop();
    ShowMsg(QStringLiteral("Ok"));
    return;
  }
  ProgramState = speedBar_->value() < speedBar_->maximum() ? psRunning : psRunningFast;
  switch (ProgramState) {
  case psRunning:
    programTimer_.start();
    SpeedBarChange();
    break;
  case psRunningFast:
    programTimer_.stop();
    FastRun();
    break;
  default:
    ShowError(QStringLiteral("Неизвестный режим запуска ") +
              QString::fromUtf8(ProgramStateNames[ProgramState]));
  }
}

void TMainForm::StopActionExecute() {
  programTimer_.stop();
  RestoreActionsOnProgramStop();
  ProgramState = psStopped;
  StopPressed = true;
  ShowMsg(QStringLiteral("Остановлено"));
}

void TMainForm::ProgramTimerTimer() {
  TInterpreter& interp = ctx_.Interpreter;
  // The program may have been restarted or edited since the last tick: never run a line that
  // is not there.
  if (interp.LNum < 0 || ProgramLineCount() <= interp.LNum) {
    FinishRun();
    return;
  }
  const int32_t line = interp.LNum;
  runState_ = ProgramState;
  TRunResult result = interp.RunLines(1, this);
  switch (result.End) {
  case rlHalt:
    programTimer_.stop();
    ProgramState = psFinished;
    RestoreActionsOnProgramStop();
    CheckTaskComplete();
    return;
  case rlError:
    FailRun(result.Message);
    return;
  case rlStopRequested: // a command given during a delay changed the run
    return;
  case rlEndOfText:
  case rlBudget:
    break;
  }
  const int32_t next = interp.LNum;
  interp.LNum = line;
  UpdateLineHighlight(); // the line just executed
  interp.LNum = next;
  if (ProgramLineCount() <= interp.LNum)
    FinishRun();
}

bool TMainForm::FastRun() {
  TInterpreter& interp = ctx_.Interpreter;
  runState_ = psRunningFast;
  TRunResult result = interp.RunLines(std::numeric_limits<uint64_t>::max(), this);
  switch (result.End) {
  case rlError:
    ShowError(LineError(result.Message, interp.LNum));
    RestoreActionsOnProgramStop();
    ProgramState = psError;
    repaint();
    return false;
  case rlStopRequested:
    if (ProgramTimerEnabled())
      return false; // the timed run goes on with the next line
    if (ProgramState != psRunningFast)
      break; // a stop command: the run ends as finished, with the assignment check
    ShowMsg(QStringLiteral("Остановлено")); // the window is closing
    RestoreActionsOnProgramStop();
    ProgramState = psStopped;
    repaint();
    return false;
  case rlEndOfText:
  case rlHalt:
  case rlBudget:
    break;
  }
  ProgramState = psFinished;
  RestoreActionsOnProgramStop();
  CheckTaskComplete();
  return true;
}

void TMainForm::SpeedBarChange() {
  int position = speedBar_->value();
  bool atMax = position >= speedBar_->maximum();
  switch (ProgramState) {
  case psRunning:
    if (atMax) {
      programTimer_.stop();
      ProgramState = psRunningFast;
      FastRun();
    } else {
      programTimer_.setInterval(ProgramTimerInterval(position));
    }
    break;
  case psRunningFast:
    if (!atMax) {
      programTimer_.setInterval(ProgramTimerInterval(position));
      programTimer_.start();
      ProgramState = psRunning;
    }
    break;
  default:
    if (!atMax)
      programTimer_.setInterval(ProgramTimerInterval(position));
  }
  UpdateLineHighlight();
}

void TMainForm::StepActionExecute() {
  TInterpreter& interp = ctx_.Interpreter;
  // An edit during a step run leaves no current line: the step starts the program again.
  if (ProgramState != psStep || interp.LNum < 0) {
    Status runResult = interp.InitProgram(EditorText());
    if (!IsOk(runResult)) {
      ShowError(QString::fromStdString(runResult));
      return;
    }
    StopPressed = false; // a new run: an old stop must not cut its delays short
  }
  ProgramState = psStep;
  ShowMsg(QStringLiteral("Выполняется пошагово..."));
  ProgramTimerTimer();
  ScrollToCurrentLine();
  UpdateLineHighlight();
}

// Keeps the next line to execute in view, with the line above it and three below. Each loop
// stops as soon as the top line cannot move further.
void TMainForm::ScrollToCurrentLine() {
  TProgramEditor& editor = *programEditor_;
  if (editor.LineCount() < 1)
    return;
  const int lNum = ctx_.Interpreter.LNum;
  const int rowsOnScreen = int(editor.SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
  auto row = [&] { return lNum <= 0 ? -1 : (lNum - 1) - editor.firstVisibleLine(); };
  auto moveTop = [&](int by) {
    int top = editor.firstVisibleLine();
    if (top + by < 0)
      return false;
    editor.setFirstVisibleLine(top + by);
    return editor.firstVisibleLine() != top;
  };
  int r = row();
  while (r < 0 && moveTop(-1))
    r = row();
  while (r >= rowsOnScreen - 3 && moveTop(1))
    r = row();
}

bool TMainForm::ProgramEditorSpecialLineColors(int line, QColor& background) const {
  if ((ProgramState == psRunning || ProgramState == psStep) &&
      line == ctx_.Interpreter.LNum + 1) {
    background = CurrentLineColor;
    return true;
  }
  return false;
}

void TMainForm::UpdateLineHighlight() {
  int line = ctx_.Interpreter.LNum + 1; // 1-based editor line
  QColor background;
  bool special = ProgramEditorSpecialLineColors(line, background);
  programEditor_->SetHighlightedLine(special ? line - 1 : -1);
}

void TMainForm::LetEventsIn() { QCoreApplication::processEvents(); }

// INT 21 waits in short slices between two lines; Stop and closing the window are served
// between the slices.
bool TMainForm::Wait(int32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  QCoreApplication::processEvents();
  return true;
}

// Commands, the speed bar and the window may have changed the run while events were served.
bool TMainForm::StopRequested() {
  return StopPressed || ProgramState != runState_ ||
         (runState_ == psRunningFast && ProgramTimerEnabled());
}

bool TMainForm::FrameShown() { return std::exchange(frameShown_, false); }

} // namespace tarvel
