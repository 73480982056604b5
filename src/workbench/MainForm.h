#pragma once
// The workbench window: tool bar and menus over the command list, the program editor on the
// left, the virtual screen and the message box on the right; run control, start-up, files and
// the keyboard capture for the machine.
#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "ScreenBox.h"
#include "interpreter/Interpreter.h"
#include "interpreter/RunControl.h"
#include "lib/Status.h"

class QAction;
class QKeyEvent;
class QMenu;
class QPlainTextEdit;
class QScreen;
class QSlider;
class QSplitter;
class QToolBar;
class QToolButton;

namespace tarvel {

class ITaskFlow;
class TAppContext;
class TProgramEditor;
class TScreenBox;

constexpr int ScreenTimerFloor = 100;
constexpr int FirstTaskDelay = 1000;

// Why a new file cannot be written in Folder, in the pupil's words ("нет прав на запись в папку
// …", "нет места на диске"); empty when it can.
QString FolderWriteProblem(const QString& folder);

// Moves and, when it must, shrinks a window so that all of it, its frame included, lies within
// the screen's free area (the primary screen when Screen is null).
void FitWithinScreen(QWidget& window, const QScreen* screen);

inline const QString EditorHintText = QStringLiteral("Здесь должна быть программа");

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(TAppContext& context, QWidget* parent = nullptr);
  ~TMainForm() override;

  // --- message box ---
  void ShowMsg(const QString& msg);
  void ShowError(const QString& msg);
  // The run's own message in its green, the reason a task refused the run below it in red.
  void ShowRefusal(const QString& runMsg, const QString& reason);
  void ClearMsg();
  QString MsgText() const;
  QColor MsgColor() const;

  // --- command locking ---
  void DisableAction(QAction* theAction);
  void DisableActions();
  void RestoreAction(QAction* theAction);
  void RestoreActions();
  void RestoreActionsOnProgramStop();
  // The pause after a solved task: every command locked, but a print asked for then (the solved
  // picture is what a pupil prints) is served as soon as the next task is shown.
  void BeginTaskPause();
  void EndTaskPause();

  // --- the window's place, large text, the kept program (MainFormKeep.cpp) ---
  // The file in the user's state folder that keeps the editor's program until a normal exit;
  // empty when there is no state folder (nothing is kept then).
  QString KeptProgramPath() const;
  // Writes the editor's program there now (the timer does so a few seconds after a change).
  void KeepProgram();
  // Offers a kept program back; true when it was restored. "Да" restores it and the task it was
  // written for, "Нет" forgets it, "Отмена" leaves it for the next start.
  bool OfferKeptProgram();
  // The kept task, when a restored program brought one: made current and shown in place of a
  // new first task. False when there is none or it no longer makes a task.
  bool ResumeKeptTask();
  // A new plan (the teacher's lesson) starts from its own first task.
  void DropKeptTask() { keptTask_.reset(); }
  // The session ends (SIGTERM, logging out): the program is kept and the window closes without
  // a question nobody could answer.
  void EndSession();
  void SetLargeText(bool on);
  bool LargeText() const { return largeText_; }
  QTimer& KeepTimer() { return keepTimer_; }
  // The program's file name, empty for a new program.
  const QString& ProgramFileName() const { return programFileName_; }

  // The editor's and the monitor's panes, side by side; the task joins them when it has no room
  // beside the window.
  QSplitter& Panes() { return *splitter_; }

  // --- start-up ---
  Status WMStartProgram();
  void UpdateCaption();
  TModalResult AskYesNoCancel(const QString& caption, const QString& message, TMsgDlgType msgType,
                              TDefaultButton defaultButton);
  bool StartupDone() const { return startupDone_; }

  // --- run control ---
  void StartActionExecute();
  void StopActionExecute();
  void StepActionExecute();
  void RunToCursorActionExecute();
  void StepBackActionExecute();
  // The tool tip of a monitor pixel once a run has stopped or in the step state: its address,
  // its bit and the line that last wrote its byte; empty while nothing can be told.
  QString PixelWriterTip(int32_t x, int32_t y) const;
  // Moves the editor's cursor to the line that last wrote the pixel's byte.
  void PixelWriterClicked(int32_t x, int32_t y);
  void ProgramTimerTimer();
  bool FastRun();
  void SpeedBarChange();
  bool ProgramEditorSpecialLineColors(int line, QColor& background) const;
  bool CheckTaskComplete();

  // --- assignments ---
  void ShowTaskActionExecute();
  void NextTaskActionExecute();

  // --- screen ---
  void ScreenTimerTimer();

  // --- editor, files, other commands ---
  void NewProgramActionExecute();
  void LoadProgramActionExecute();
  // False when the program was not saved (the dialog cancelled or the file not written).
  bool SaveProgramActionExecute();
  void UndoActionExecute();
  void CopyActionExecute();
  void PasteActionExecute();
  void ShowProgramActionExecute();
  void HelpActionExecute();
  void ExitActionExecute();
  void ExportFontActionExecute();
  void PrintScreenActionExecute();
  void ProgramEditorChange();
  void ProgramEditorMouseWheel(int wheelDelta);

  // The window as the interpreter's host (run control decides about stopping).
  IHost& Host();
  // The run state, read only: run control's commands change it.
  const TRunControl& RunControl() const { return runControl_; }

  // The editor's text as the interpreter takes it: lines ending with "\n".
  std::string EditorText() const;

  TAppContext& Context() { return ctx_; }
  TProgramEditor& ProgramEditor() { return *programEditor_; }
  QSlider& SpeedBar() { return *speedBar_; }
  QToolButton& StartStopButton() { return *startStopButton_; }
  QPlainTextEdit& MsgMemo() { return *msgMemo_; }
  TScreenBox& ScreenBox() { return *screenBox_; }
  QTimer& ProgramTimer() { return programTimer_; }
  QTimer& ScreenTimer() { return screenTimer_; }
  QTimer& FirstTaskTimer() { return firstTaskTimer_; }
  QMenu* EditorPopupMenu() const { return editorPopupMenu_; }
  QMenu* Menu(const QString& title) const;

  // The command list, in its fixed order.
  QAction* NewProgramAction = nullptr;
  QAction* LoadProgramAction = nullptr;
  QAction* SaveProgramAction = nullptr;
  QAction* StartAction = nullptr;
  QAction* StopAction = nullptr;
  QAction* StepAction = nullptr;
  QAction* ShowTaskAction = nullptr;
  QAction* AboutAction = nullptr;
  QAction* ExitAction = nullptr;
  QAction* ShowProgramAction = nullptr;
  QAction* UndoAction = nullptr;
  QAction* StatisticsAction = nullptr;
  QAction* CopyAction = nullptr;
  QAction* PasteAction = nullptr;
  QAction* NextTaskAction = nullptr;
  QAction* PrintScreenAction = nullptr;
  QAction* ExportFontAction = nullptr;
  QAction* VewMemoryAction = nullptr;
  QAction* HelpAction = nullptr;
  QAction* ToggleBreakpointAction = nullptr;
  QAction* ClearBreakpointsAction = nullptr;
  QAction* RunToCursorAction = nullptr;
  QAction* StepBackAction = nullptr;
  QAction* FasterAction = nullptr;
  QAction* SlowerAction = nullptr;
  QAction* RedoAction = nullptr;
  QAction* LargeTextAction = nullptr; // for a class watching a projector
  QAction* HighContrastAction = nullptr;
  QAction* MonitorTextAction = nullptr; // the monitor's picture as text, for a screen reader
  // The monitor's zoom, 1× … 4× and "по размеру окна" (View menu).
  std::array<QAction*, MaxMonitorZoom + 1> ZoomActions{};
  std::vector<QAction*> Actions;
  std::vector<bool> ActionsState;

private:
  class TRunView;
  std::unique_ptr<IRunView> MakeRunView();
  std::unique_ptr<IRunView> runView_;
  TRunControl runControl_;

public:
  uint16_t PressedKey = 0; // the key held down (classic virtual-key code), 0 when none
  bool ErrorInMsg = false;
  bool FirstFormActivation = true;
  bool ProgramChanged = false;
  qint64 ScreenRefreshedTime = 0; // milliseconds since the epoch

signals:
  // The start-up sequence has ended, with its status.
  void StartupFinished(const QString& status);
  // The settings are read (the plan, the network), before the question about a kept program.
  void SettingsRead();
  // A run is over, whichever way it ended (before its judgement).
  void RunEnded();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // construction (MainForm.cpp)
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  // The start/stop button shows one command at a time (two would give it a drop-down menu).
  void ShowOnStartStopButton(QAction* action);
  void CreatePanels();
  void ConnectSignals();
  QAction* AddAction(const QString& caption, const QString& hint, const QKeySequence& shortcut,
                     int imageIndex);

  // start-up and shutdown (MainFormStartup.cpp)
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void FirstTaskTimerTimer();

  // run control (MainFormRun.cpp)
  void LockForContinuousRun();
  void ClearTaskReason();
  void UpdateLineHighlight();
  void ScrollToCurrentLine();

  // editor and files (MainFormFiles.cpp)
  bool AskToSaveProgram();
  bool SaveProgramTo(const QString& fileName);
  bool LoadProgramFrom(const QString& fileName);
  void ShowEditorContextMenu(const QPoint& pos);
  void SetProgramChanged(bool changed);

  // window place and the kept program (MainFormKeep.cpp)
  QString StateFile(const QString& name) const;
  QString SlotFile(int slot, const QString& suffix) const;
  int KeptSlot() const;
  void KeepFailed(bool failed);
  void PlaceOnScreen();
  void RememberPlace();
  void ForgetKeptProgram();
  QString OfferedKeptFile() const;
  void SetZoom(int zoom);
  void GiveEditorColumns();
  // The menu bar opened from the keyboard: its first menu drops down, so it is seen.
  void OpenMenuBar();
  // Keys of the window's own: the panes, the menus' letters (MainFormFiles.cpp).
  bool ServeWindowKey(QObject* watched, const QKeyEvent& key, bool serve);
  QAction* MenuOfKey(uint16_t physicalKey) const;
  void MovePaneFocus(bool back);
  void InstallSessionEnd();

  TAppContext& ctx_;
  IDialogs& dialogs_;
  TProgramEditor* programEditor_ = nullptr;
  TScreenBox* screenBox_ = nullptr;
  QPlainTextEdit* msgMemo_ = nullptr;
  QSlider* speedBar_ = nullptr;
  QToolButton* startStopButton_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QWidget* leftPanel_ = nullptr;
  QWidget* rightPanel_ = nullptr;
  QMenu* editorPopupMenu_ = nullptr;
  QTimer programTimer_;
  QTimer screenTimer_;
  QTimer firstTaskTimer_;
  bool formShown_ = false;
  bool startupDone_ = false;
  bool frameShown_ = false; // a repaint since the interpreter last asked
  QTimer keepTimer_;
  QString programFileName_;
  // The task a restored program was written for: its SPEC and place in the plan.
  struct TKeptTask {
    QString Spec;
    int32_t Type = 0, InBlock = 0, Number = 0;
  };
  std::optional<TKeptTask> keptTask_;
  bool sessionEnding_ = false;
  bool keepFailSaid_ = false;
  bool largeText_ = false;
  int normalEditorFont_ = 0;
  double msgScale_ = 1.0; // the message box's font, larger with "Крупный текст"
  int refusalReasonAt_ = -1; // where the red reason of a refusal starts in the message box
  bool altAlone_ = false; // Alt went down and nothing else yet
  bool taskPause_ = false;
  bool printAfterPause_ = false;
  int zoom_ = 1;
  QSize sizeBeforeZoom_; // the window's size before a zoom made it grow
};

} // namespace tarvel
