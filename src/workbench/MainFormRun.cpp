// Run control: timed, fast and step runs, the speed bar and the current-line highlight.
#include <QAction>
#include <QApplication>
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
#include "TaskForm.h"

namespace tarvel {

// Run control's view of the window.
class TMainForm::TRunView : public IRunView {
public:
  explicit TRunView(TMainForm& form) : form_(form) {}
  std::string EditorText() override { return form_.EditorText(); }
  void ShowMsg(const std::string& text) override { form_.ShowMsg(QString::fromStdString(text)); }
  void ShowError(const std::string& text) override {
    form_.ShowError(QString::fromStdString(text));
  }
  void LockForContinuousRun() override { form_.LockForContinuousRun(); }
  void RestoreActionsOnProgramStop() override { form_.RestoreActionsOnProgramStop(); }
  void RepaintAll() override { form_.repaint(); }
  void RepaintEditor() override { form_.UpdateLineHighlight(); }
  void ScrollToCurrentLine() override { form_.ScrollToCurrentLine(); }
  void StartTimer(int intervalMs) override {
    form_.programTimer_.setInterval(intervalMs);
    form_.programTimer_.start();
  }
  void StopTimer() override { form_.programTimer_.stop(); }
  void SetTimerInterval(int intervalMs) override { form_.programTimer_.setInterval(intervalMs); }

  void LetEventsIn() override { QCoreApplication::processEvents(); }
  // INT 21 waits in short slices between two lines; Stop and closing the window are served
  // between the slices.
  bool Wait(int32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    QCoreApplication::processEvents();
    return true;
  }
  uint16_t HeldKey() override { return form_.PressedKey; }
  bool FrameShown() override { return std::exchange(form_.frameShown_, false); }

  void CheckTaskComplete() override { form_.CheckTaskComplete(); }
  // The pupil types on where the run left off.
  void ContinuousRunEnded() override {
    form_.programEditor_->setFocus();
    emit form_.RunEnded();
  }
  std::vector<int32_t> Breakpoints() override { return form_.programEditor_->BreakpointLines(); }

private:
  TMainForm& form_;
};

std::unique_ptr<IRunView> TMainForm::MakeRunView() { return std::make_unique<TRunView>(*this); }

IHost& TMainForm::Host() { return *runView_; }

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
  // During a run F5 and F7 would start the program again unseen: only Stop stops it.
  for (QAction* action : {StartAction, StepAction, StepBackAction, RunToCursorAction})
    DisableAction(action);
  // The keys belong to the program now. The locked editor would hand the focus on to the next
  // widget, the speed slider, whose arrow keys are the game's: the monitor takes it instead,
  // and the speed changes only by F6 and Shift+F6.
  if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == this)
    screenBox_->setFocus(Qt::OtherFocusReason);
  programEditor_->setReadOnly(true);
  programEditor_->setEnabled(false);
  ShowOnStartStopButton(StopAction);
}

// A new run: the reason the task window gave for the last one no longer holds.
void TMainForm::ClearTaskReason() {
  if (ctx_.TaskForm) ctx_.TaskForm->ShowReason("");
}

void TMainForm::StartActionExecute() {
  ClearTaskReason();
  runControl_.Start();
}
void TMainForm::StopActionExecute() { runControl_.Stop(); }
void TMainForm::StepActionExecute() {
  if (runControl_.ProgramState() != psStep) ClearTaskReason();
  runControl_.Step();
}
void TMainForm::RunToCursorActionExecute() {
  int line = 0, index = 0;
  programEditor_->getCursorPosition(&line, &index);
  runControl_.RunToLine(line);
}
void TMainForm::StepBackActionExecute() { runControl_.StepBack(); }
void TMainForm::ProgramTimerTimer() { runControl_.TimerTick(); }
bool TMainForm::FastRun() { return runControl_.FastRun(); }
void TMainForm::SpeedBarChange() { runControl_.SpeedBarChange(speedBar_->value()); }

// Keeps the next line to execute in view, with the line above it and three below. Each loop
// stops as soon as the top line cannot move further.
void TMainForm::ScrollToCurrentLine() {
  TProgramEditor& editor = *programEditor_;
  if (editor.LineCount() < 1) return;
  const int lNum = ctx_.Interpreter.LNum;
  const int rowsOnScreen = int(editor.SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
  auto row = [&] { return lNum <= 0 ? -1 : (lNum - 1) - editor.firstVisibleLine(); };
  auto moveTop = [&](int by) {
    int top = editor.firstVisibleLine();
    if (top + by < 0) return false;
    editor.setFirstVisibleLine(top + by);
    return editor.firstVisibleLine() != top;
  };
  int r = row();
  while (r < 0 && moveTop(-1)) r = row();
  while (r >= rowsOnScreen - 3 && moveTop(1)) r = row();
}

bool TMainForm::ProgramEditorSpecialLineColors(int line, QColor& background) const {
  if (line > 0 && line == runControl_.HighlightedLine()) {
    background = CurrentLineColor;
    return true;
  }
  return false;
}

void TMainForm::UpdateLineHighlight() {
  const int line = runControl_.HighlightedLine(); // 1-based, 0 for none
  programEditor_->SetHighlightedLine(line - 1);
  programEditor_->SetErrorLine(runControl_.FailedLine());
}

namespace {
// The machine's pixel as a byte address and the bit that holds it, and the line index that
// last wrote the byte (NoWriter for none).
int32_t PixelWriter(const TAppContext& ctx, int32_t x, int32_t y, size_t& address, int& bit) {
  const TMachine& m = ctx.Machine;
  address = m.PixelAddress(x, y);
  bit = TMachine::PixelBit(x);
  const int32_t line = m.VideoByteWriter(address);
  return line >= 0 && line < ctx.Interpreter.LineCount() ? line : NoWriter;
}
} // namespace

QString TMainForm::PixelWriterTip(int32_t x, int32_t y) const {
  if (!runControl_.PixelWritersKnown()) return {};
  size_t address = 0;
  int bit = 0;
  const int32_t line = PixelWriter(ctx_, x, y, address, bit);
  QString tip = QStringLiteral("Адрес %1, бит %2: ").arg(address).arg(bit);
  if (line == NoWriter) return tip + QStringLiteral("не изменялся");
  const std::string_view text = ctx_.Interpreter.TheProgram[size_t(line)];
  QString shown = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
  constexpr qsizetype kLongest = 100; // a tool tip is no place for a very long line
  if (shown.size() > kLongest) shown = shown.left(kLongest) + QStringLiteral("…");
  return tip + QStringLiteral("строка %1: %2").arg(line + 1).arg(shown);
}

void TMainForm::PixelWriterClicked(int32_t x, int32_t y) {
  if (!runControl_.PixelWritersKnown()) return;
  size_t address = 0;
  int bit = 0;
  const int32_t line = PixelWriter(ctx_, x, y, address, bit);
  if (line == NoWriter || line >= programEditor_->LineCount()) return;
  programEditor_->setCursorPosition(line, 0);
  programEditor_->ensureLineVisible(line);
  programEditor_->setFocus();
}

} // namespace tarvel
