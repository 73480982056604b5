#pragma once
// The task window: the text of the current assignment, an enlarged grid of the letters to draw,
// the game program to copy, or a button that replays the effect to reproduce. It presents what
// the assignments generate and owns the two entry points of the flow, NextTask and TaskComplete.
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/Status.h"
#include "tasks/Assignments.h"

class QPainter;
class QSplitter;

namespace tarvel {

class TErrorMessage;
class TTaskForm;

constexpr int DefaultTaskLabelFontSize = 9; // points
constexpr int LargeTaskLabelFontSize = 13;
// A line that does not fit even at this size is left to overflow the window.
constexpr int MinTaskLabelFontSize = 5;

// Every pause of the assignment flow (animation steps, effect phases, the pause after a solved
// task). The window blocks for it as designed; tests put in one that returns at once.
using TWaitFunction = std::function<void(int32_t ms)>;
void BlockingWait(int32_t ms);

// The letter grid; it only forwards its paint event to the form.
class TLetterBox : public QWidget {
  Q_OBJECT
public:
  explicit TLetterBox(TTaskForm& form);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TTaskForm& form_;
};

// Where a task window of Size (its frame adds Decoration) goes: the frame's top left and the
// window's size. Beside the main window's frame Main within the screen's Area, on the side with
// room for all of it, else on the side with more room and cut to that width; when neither side
// has room for the narrowest task window, or Main is null, centred across the area at height
// Top, never wider than the area.
QRect TaskFormPlace(const QRect& area, const QRect& main, const QSize& size,
                    const QSize& decoration, int top);
// Whether a task window (its frame adds Decoration) fits beside the main window's frame Main
// within Area, at its narrowest.
bool TaskFormFitsBeside(const QRect& area, const QRect& main, const QSize& decoration);

class TTaskForm : public QWidget, public ITaskPresenter {
  Q_OBJECT
public:
  // Errors (unknown kinds) go to the shared error window, modal.
  TTaskForm(TAssignments& assignments, TErrorMessage& errors, QWidget* parent = nullptr);
  ~TTaskForm() override;

  // Selects, generates and presents the next task: "Ok", "Все задания выполнены!" or the
  // generator's refusal.
  // Where the next task comes from in a lesson the server hands out (null, or nothing returned:
  // the plan's own generation).
  std::function<std::optional<Status>()> LessonSource;
  Status NextTask();
  // Judges the last run against the current task and keeps the reason of a refusal under the
  // task until the next judgement or task.
  TTaskResult Judge(bool fullSpeed);
  void ShowReason(const std::string& reason);
  // "Крупный текст": the task's lines and the memo larger (a line still shrinks to fit).
  void SetLargeText(bool on);

  // ITaskPresenter
  void Execute() override;
  void ShowGameProgram(const std::vector<std::string>& lines) override;

  void FormShow();
  void StartEffectActionExecute();
  void CopyActionExecute();
  void ShowTaskLetter();
  void ShowTaskDescription();
  void SetLabelsPanelHeight();
  void FitListing();
  void CorrectTaskLabelWidth(QLabel& taskLabel);
  // Beside the main window where the screen has room (never wider than that room), otherwise
  // centred on the screen.
  void MoveTaskFormToCenter();
  // The window the task window keeps clear of (may be null), and its splitter, which takes the
  // task in as a pane of its own when there is no room beside that window.
  void SetMainWindow(QWidget* window, QSplitter* inside = nullptr);
  // A window of its own beside the main window when the screen has room for it there;
  // otherwise (a maximized main window, a small screen) a pane inside the main window.
  void ChooseHome();
  bool Inside() const { return !isWindow(); }
  // "Показать задание": shown where it belongs, with the keys (Esc closes it).
  void ShowWithKeys();
  void LetterBoxPaint(QPainter& p) const;
  // The cell of the grid that shows Bit of pixel row Row of the task's letter Letter.
  QRect GridCell(size_t letter, int row, int bit) const;

  TAssignments& Assignments() { return assignments_; }
  TWaitFunction Wait = BlockingWait;

  QWidget& LabelsPanel() { return labelsPanel_; }
  QLabel& TaskLabel(int index) { return *taskLabels_[size_t(index)]; } // 0..4
  QLabel& ReasonLabel() { return reasonLabel_; }
  QPushButton& StartEffectButton() { return startEffectButton_; }
  TLetterBox& LetterBox() { return letterBox_; }
  QPlainTextEdit& TaskMemo() { return taskMemo_; }
  QAction* StartEffectAction = nullptr;
  QAction* CopyAction = nullptr;

  double Scale = 0;
  int32_t GridHeight = 0;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Distances of an anchored control to the four edges of the window.
  struct TAnchors {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
  };
  void ShowModalError(const QString& text);
  void PlaceLetterBox(const QRect& rect);
  void PlaceGrid();
  void FitEffectButton();
  QLabel& LowestTextLine();

  TAssignments& assignments_;
  TErrorMessage& errors_;
  QWidget labelsPanel_;
  std::array<QLabel*, 5> taskLabels_{};
  QLabel reasonLabel_; // below the task: why the last run was not accepted
  QPushButton startEffectButton_;
  TLetterBox letterBox_;
  QPlainTextEdit taskMemo_;
  bool largeText_ = false;
  TAnchors letterBoxAnchors_;
  TAnchors taskMemoAnchors_;
  QWidget* mainWindow_ = nullptr;
  QSplitter* inside_ = nullptr;
  QPointer<QWidget> focusBefore_; // where the keys go back to when the pane closes
};

} // namespace tarvel
