/*
 * Builds and runs the workbench's main window. The constructor creates the actions, then the
 * editor, screen and message panels, then the menus and the toolbar that use those actions, and
 * only then wires every signal. The message area shows one message at a time: ShowMsg, ShowError
 * and ShowRefusal set its colour and error flag, and ShowWhole fits the text. Commands are locked
 * and unlocked through Actions and ActionsState, which line up one entry to one entry. A screen
 * timer repaints the monitor and tunes its own interval.
 */
#include "MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QFontMetrics>
#include <QTimer>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QSlider>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "AboutForm.h"
#include "AppContext.h"
#include "Icons.h"
#include "MemoryForm.h"
#include "Palette.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "StatisticsForm.h"
#include "TaskFlow.h"

namespace tarvel {

// Sizes at scale 1. ShowWhole multiplies each of them by msgScale_, and MsgMemoMaxHeight caps how
// tall a long message may make the box.
constexpr int MsgMemoHeight = 60;
constexpr int MsgFontPixels = 18;
constexpr int MsgMemoMaxHeight = 132;

namespace {

constexpr int LeftPanelWidth = 260;
constexpr int SplitterWidth = 6;
// ShowWhole never shrinks the message font below this.
constexpr int MsgMinFontPixels = 12;
// Narrower, the editor is a sliver; the layout keeps the window at least this wide.
constexpr int EditorMinWidth = 160;
// The theme's colours, read live: a change of theme reaches the next message.
const QColor& MsgGreen = ThemeColors().MessageOk;
// Used for errors and for the red reason of a refusal.
const QColor& MsgRed = ThemeColors().MessageError;

// Shows Msg whole, so that a long error keeps its "… в строке N" in sight: first a smaller
// font, then a taller box; each new message starts again from the design's size, so a short
// one leaves no scroll bar behind.
void ShowWhole(QPlainTextEdit& memo, const QString& msg, double scale) {
  // For example, scale 1.5 gives a 27-pixel font, a 90-pixel box and a 198-pixel limit.
  const int fontPixels = int(MsgFontPixels * scale);
  const int memoHeight = int(MsgMemoHeight * scale);
  const int memoMaxHeight = int(MsgMemoMaxHeight * scale);
  QFont font = memo.font();
  font.setPixelSize(fontPixels);
  memo.setFont(font);
  memo.setFixedHeight(memoHeight);
  // The memo would write the new text in the format left at its end, a refusal's red reason
  // included: every message starts from the plain format, in the colour of its kind.
  memo.clear();
  memo.setCurrentCharFormat(QTextCharFormat());
  memo.setPlainText(msg);
  // Text wraps at the memo's width minus both frames and both document margins, plus 4 more
  // pixels. The width is at least 1, so the measuring rectangle is never empty.
  const int frame = 2 * memo.frameWidth();
  const int margin = 2 * int(memo.document()->documentMargin()) + 4;
  const int width = std::max(1, memo.width() - frame - margin);
  // needed reads memo.font() on every call, so each call sees the latest shrunken font. The tall
  // rectangle lets the wrapped height grow without limit.
  auto needed = [&] {
    return QFontMetrics(memo.font())
               .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, msg)
               .height() +
           margin + frame;
  };
  // Each pass shrinks the font by one pixel while the text still overflows. Starting from 18, the
  // smallest font ever set is 12, which happens on the pass where px is 13.
  for (int px = fontPixels; px > MsgMinFontPixels && needed() > memoHeight; --px) {
    font.setPixelSize(px - 1);
    memo.setFont(font);
  }
  // The box grows only when even the smallest font overflows, and never above memoMaxHeight;
  // anything longer scrolls.
  if (needed() > memoHeight) memo.setFixedHeight(std::min(memoMaxHeight, needed()));
  memo.moveCursor(QTextCursor::End); // a text longer still shows its end
}

// Setting the colour for all colour groups keeps it the same whether or not the window is active.
void SetTextColor(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::All, QPalette::Text, color);
  widget.setPalette(palette);
}

} // namespace

// runControl_ is built on the view that runView_ holds, so runView_ must be initialised before it.
TMainForm::TMainForm(TAppContext& context, QWidget* parent)
    : QMainWindow(parent), runView_(MakeRunView()), runControl_(context.Interpreter, *runView_),
      ctx_(context), dialogs_(*context.Dialogs) {
  setWindowTitle(QStringLiteral("Тарвел"));
  // Order matters. The menus and toolbar place actions made here, the toolbar's slider feeds
  // runControl_, setTabOrder needs the editor and the slider, and ConnectSignals needs every
  // widget and action to exist.
  CreateActions();
  CreatePanels();
  CreateMenus();
  CreateToolBar();
  InstallSessionEnd();
  // Tab from the slider goes on to the messages (the editor keeps Tab for itself).
  setTabOrder(programEditor_, speedBar_);
  setTabOrder(speedBar_, msgMemo_);

  // The program timer ticks every 500 ms once started; its handler is ProgramTimerTimer.
  programTimer_.setInterval(500);
  // Starts at its floor; ScreenTimerTimer then stretches or shortens the interval.
  screenTimer_.setInterval(ScreenTimerFloor);
  firstTaskTimer_.setInterval(FirstTaskDelay);
  // Single-shot, so each start produces exactly one FirstTaskTimerTimer call.
  firstTaskTimer_.setSingleShot(true);
  ConnectSignals();
  PlaceOnScreen();
  screenTimer_.start();

  // The application-wide filter lets eventFilter see the events of every widget. The destructor
  // removes it, so no event reaches a destroyed window.
  qApp->installEventFilter(this);
}

TMainForm::~TMainForm() { qApp->removeEventFilter(this); }

// The tooltip is set only for a non-empty hint. A negative imageIndex means no icon. Each action
// is appended to Actions; CreateActions sizes ActionsState from it at the end.
QAction* TMainForm::AddAction(const QString& caption, const QString& hint,
                              const QKeySequence& shortcut, int imageIndex) {
  auto* action = new QAction(caption, this);
  if (!hint.isEmpty()) action->setToolTip(hint);
  action->setStatusTip(hint);
  action->setShortcut(shortcut);
  if (imageIndex >= 0) action->setIcon(ActionIcon(imageIndex));
  addAction(action); // shortcuts work whether or not the action is in a menu
  Actions.push_back(action);
  return action;
}

void TMainForm::CreateActions() {
  // An empty key sequence means no shortcut.
  const QKeySequence none;
  NewProgramAction = AddAction("&Новая программа", "Новая программа", none, 2);
  LoadProgramAction = AddAction("&Загрузить программу", "Загрузить программу", none, 3);
  SaveProgramAction = AddAction("&Сохранить программу", "Сохранить программу",
                                QKeySequence(Qt::CTRL | Qt::Key_S), 4);
  StartAction = AddAction("&Пуск", "Пуск", QKeySequence(Qt::Key_F5), 0);
  StopAction = AddAction("&Стоп", "Стоп", QKeySequence(Qt::SHIFT | Qt::Key_F5), 1);
  StepAction = AddAction("&Шаг", "", QKeySequence(Qt::Key_F7), -1);
  ShowTaskAction = AddAction("Показать &задание", "Показать задание", none, 5);
  AboutAction = AddAction("&О программе", "", none, -1);
  ExitAction = AddAction("В&ыход", "", none, -1);
  ShowProgramAction = AddAction("&Спрятать программу", "", QKeySequence(Qt::CTRL | Qt::Key_H), -1);
  UndoAction = AddAction("&Отменить", "", QKeySequence(Qt::CTRL | Qt::Key_Z), -1);
  StatisticsAction = AddAction("С&татистика", "Что использовала программа",
                               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), -1);
  CopyAction = AddAction("&Копировать", "", QKeySequence(Qt::CTRL | Qt::Key_C), -1);
  PasteAction = AddAction("&Вставить", "", QKeySequence(Qt::CTRL | Qt::Key_V), -1);
  NextTaskAction =
      AddAction("&Следующее задание", "", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), -1);
  PrintScreenAction = AddAction("&Печать экрана", "", QKeySequence(Qt::CTRL | Qt::Key_P), -1);
  ExportFontAction = AddAction("ExportFontAction", "", none, -1);
  VewMemoryAction = AddAction("&Оперативная память", "", none, -1);
  HelpAction = AddAction("&Справка", "", QKeySequence(Qt::Key_F1), -1);
  ToggleBreakpointAction = AddAction("&Точка останова", "", QKeySequence(Qt::Key_F9), -1);
  ClearBreakpointsAction = AddAction("&Убрать все точки останова", "", none, -1);
  RunToCursorAction = AddAction("Выполнить до &курсора", "", QKeySequence(Qt::Key_F4), -1);
  StepBackAction = AddAction("Шаг &назад", "", QKeySequence(Qt::SHIFT | Qt::Key_F7), -1);
  // Function keys: the editor binds none of them, so they reach the window from any widget.
  FasterAction = AddAction("&Быстрее", "", QKeySequence(Qt::Key_F6), -1);
  SlowerAction = AddAction("&Медленнее", "", QKeySequence(Qt::SHIFT | Qt::Key_F6), -1);
  RedoAction = AddAction("&Повторить", "", QKeySequence(Qt::CTRL | Qt::Key_Y), -1);
  LargeTextAction = AddAction("&Крупный текст", "", none, -1);
  LargeTextAction->setCheckable(true);
  HighContrastAction = AddAction("&Высокий контраст", "", none, -1);
  HighContrastAction->setCheckable(true);
  MonitorTextAction =
      AddAction("Монитор т&екстом", "", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), -1);
  // Ctrl with a digit alone is the editor's bookmarks.
  auto* zoomGroup = new QActionGroup(this);
  // Zooms 1 to MaxMonitorZoom get Ctrl+Alt plus their digit, and fit-to-window gets Ctrl+Alt+0.
  for (int zoom = 1; zoom <= MaxMonitorZoom; ++zoom)
    ZoomActions[size_t(zoom)] =
        AddAction(QStringLiteral("&%1×").arg(zoom), "",
                  QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_0 + zoom)), -1);
  ZoomActions[FitZoom] =
      AddAction("по &размеру окна", "", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0), -1);
  // Every zoom action is checkable and in one exclusive group, so checking one unchecks the
  // others.
  for (QAction* action : ZoomActions) {
    action->setCheckable(true);
    zoomGroup->addAction(action);
  }
  // The monitor starts at 1×.
  ZoomActions[1]->setChecked(true);
  // F10 opens the menu bar, as a bare Alt does; not a command, so never locked.
  auto* menuBarKey = new QAction(this);
  menuBarKey->setShortcut(QKeySequence(Qt::Key_F10));
  addAction(menuBarKey);
  connect(menuBarKey, &QAction::triggered, this, [this] { OpenMenuBar(); });
  // Hidden, but still in Actions, so locking and restoring treat them like the rest.
  NextTaskAction->setVisible(false);
  ExportFontAction->setVisible(false);
  // One true flag for each action. This must come after every AddAction call, because later
  // AddAction calls would leave Actions longer than ActionsState.
  ActionsState.assign(Actions.size(), true);
}

void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("&Файл");
  // ShowTaskAction is placed both here under Вид and under Задание; one action, so enabling or
  // disabling it changes both menu entries.
  file->addActions({NewProgramAction, LoadProgramAction, SaveProgramAction, PrintScreenAction,
                    ExportFontAction});
  file->addSeparator();
  file->addAction(ExitAction);
  bar->addMenu("&Правка")->addActions({UndoAction, RedoAction, CopyAction, PasteAction});
  QMenu* view = bar->addMenu("&Вид");
  view->addActions({ShowProgramAction, ShowTaskAction, VewMemoryAction, StatisticsAction});
  QMenu* zoom = view->addMenu("&Масштаб монитора");
  for (int z = 1; z <= MaxMonitorZoom; ++z) zoom->addAction(ZoomActions[size_t(z)]);
  zoom->addAction(ZoomActions[FitZoom]);
  view->addActions({LargeTextAction, HighContrastAction, MonitorTextAction});
  QMenu* run = bar->addMenu("&Запуск");
  run->addActions({StartAction, StepAction, StepBackAction, RunToCursorAction, StopAction});
  run->addSeparator();
  run->addActions({FasterAction, SlowerAction});
  run->addSeparator();
  run->addActions({ToggleBreakpointAction, ClearBreakpointsAction});
  bar->addMenu("З&адание")->addActions({ShowTaskAction, NextTaskAction});
  bar->addMenu("&Справка")->addActions({HelpAction, AboutAction});

  // The editor's own popup. ShowEditorContextMenu shows it when the editor asks for a custom
  // context menu.
  editorPopupMenu_ = new QMenu(this);
  editorPopupMenu_->addActions({PasteAction, CopyAction});
}

// Matches a top-level menu by its title with '&' removed, so "Файл" finds "&Файл". Returns nullptr
// when no menu matches.
QMenu* TMainForm::Menu(const QString& title) const {
  for (QAction* action : menuBar()->actions())
    if (action->menu() && QString(action->text()).remove('&') == title) return action->menu();
  return nullptr;
}

void TMainForm::CreateToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Панель инструментов"));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(24, 24));
  toolBar_->setFixedHeight(34);
  toolBar_->toggleViewAction()->setVisible(false);
  auto addButton = [this](QAction* action) {
    toolBar_->addAction(action);
    // widgetForAction can return null; only a button that exists is sized.
    if (QWidget* button = toolBar_->widgetForAction(action)) button->setFixedSize(30, 30);
  };
  addButton(NewProgramAction);
  addButton(LoadProgramAction);
  addButton(SaveProgramAction);
  toolBar_->addSeparator();
  // One button serves both Start and Stop; ShowOnStartStopButton swaps its action.
  startStopButton_ = new QToolButton(toolBar_);
  startStopButton_->setFixedSize(30, 30);
  startStopButton_->setIconSize(QSize(24, 24));
  ShowOnStartStopButton(StartAction);
  toolBar_->addWidget(startStopButton_);
  toolBar_->addSeparator();
  addButton(ShowTaskAction);
  toolBar_->addSeparator();

  speedBar_ = new QSlider(Qt::Horizontal, toolBar_);
  speedBar_->setRange(0, SpeedBarMax);
  // The start value 4 is passed to runControl_ here, because valueChanged is connected only later
  // in ConnectSignals and this value would otherwise never reach it.
  speedBar_->setValue(4);
  runControl_.SetSpeed(speedBar_->value());
  // A page step of 1 makes PageUp, PageDown and track clicks move one speed step, as F6 does.
  speedBar_->setPageStep(1);
  speedBar_->setTickPosition(QSlider::TicksBelow);
  speedBar_->setFixedSize(125, 30);
  speedBar_->setFocusPolicy(Qt::StrongFocus); // Tab reaches it, the arrows move it
  speedBar_->setToolTip(QStringLiteral("Скорость выполнения (F6 — быстрее, Shift+F6 — медленнее)"));
  toolBar_->addWidget(speedBar_);
}

void TMainForm::CreatePanels() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setHandleWidth(SplitterWidth);
  splitter_->setChildrenCollapsible(false);

  leftPanel_ = new QWidget(splitter_);
  auto* leftLayout = new QVBoxLayout(leftPanel_);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  programEditor_ = new TProgramEditor(leftPanel_);
  // A custom policy makes the editor emit customContextMenuRequested, which ConnectSignals routes
  // to editorPopupMenu_.
  programEditor_->setContextMenuPolicy(Qt::CustomContextMenu);
  leftLayout->addWidget(programEditor_);
  leftPanel_->setMinimumWidth(EditorMinWidth);

  rightPanel_ = new QWidget(splitter_);
  auto* rightLayout = new QVBoxLayout(rightPanel_);
  rightLayout->setContentsMargins(8, 8, 8, 8);
  screenBox_ = new TScreenBox(ctx_.Machine, rightPanel_);
  rightLayout->addWidget(screenBox_, 1);
  msgMemo_ = new QPlainTextEdit(rightPanel_);
  msgMemo_->setReadOnly(true);
  // Reached by Ctrl+Tab and by Tab from the slider: its text can be selected and copied by keys.
  msgMemo_->setFocusPolicy(Qt::TabFocus);
  // Tab moves focus out of the read-only memo instead of being typed into it.
  msgMemo_->setTabChangesFocus(true);
  msgMemo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The starting size. ShowWhole resets the height and the font size for each message.
  msgMemo_->setFixedHeight(MsgMemoHeight);
  QFont msgFont = msgMemo_->font();
  msgFont.setBold(true);
  msgFont.setPixelSize(MsgFontPixels);
  msgMemo_->setFont(msgFont);
  // Red until the first ShowMsg or ShowError sets the colour for that message's kind.
  SetTextColor(*msgMemo_, MsgRed);
  rightLayout->addWidget(msgMemo_);

  splitter_->addWidget(leftPanel_);
  splitter_->addWidget(rightPanel_);
  // Only the right panel takes extra width when the window grows; the editor keeps its width.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  // The right panel gets 647 − 260 − 6 = 381 pixels at first.
  splitter_->setSizes({LeftPanelWidth, 647 - LeftPanelWidth - SplitterWidth});
  setCentralWidget(splitter_);
}

void TMainForm::ConnectSignals() {
  connect(NewProgramAction, &QAction::triggered, this, [this] { NewProgramActionExecute(); });
  connect(LoadProgramAction, &QAction::triggered, this, [this] { LoadProgramActionExecute(); });
  connect(SaveProgramAction, &QAction::triggered, this, [this] { SaveProgramActionExecute(); });
  connect(StartAction, &QAction::triggered, this, [this] { StartActionExecute(); });
  connect(StopAction, &QAction::triggered, this, [this] { StopActionExecute(); });
  connect(StepAction, &QAction::triggered, this, [this] { StepActionExecute(); });
  connect(ShowTaskAction, &QAction::triggered, this, [this] { ShowTaskActionExecute(); });
  connect(NextTaskAction, &QAction::triggered, this, [this] { NextTaskActionExecute(); });
  connect(AboutAction, &QAction::triggered, this, [this] {
    if (ctx_.AboutForm) {
      ctx_.AboutForm->show();
      ctx_.AboutForm->raise();
    }
  });
  // A window asked for opens within the screen with the keys (its Esc and arrows work at once).
  const auto showWithKeys = [this](QWidget* window, QWidget* keys) {
    if (!window) return;
    // The window is fitted inside the screen before it is shown, so it never opens partly off
    // screen.
    FitWithinScreen(*window, screen());
    window->show();
    window->raise();
    window->activateWindow();
    if (keys) keys->setFocus(Qt::OtherFocusReason);
  };
  connect(StatisticsAction, &QAction::triggered, this, [this, showWithKeys] {
    if (TStatisticsForm* form = ctx_.StatisticsForm.get()) showWithKeys(form, &form->Grid());
  });
  connect(VewMemoryAction, &QAction::triggered, this, [this, showWithKeys] {
    if (TMemoryForm* form = ctx_.MemoryForm.get())
      showWithKeys(form, form->findChild<QWidget*>(QStringLiteral("MemoryBox")));
  });
  connect(ExitAction, &QAction::triggered, this, [this] { ExitActionExecute(); });
  connect(ShowProgramAction, &QAction::triggered, this, [this] { ShowProgramActionExecute(); });
  connect(UndoAction, &QAction::triggered, this, [this] { UndoActionExecute(); });
  connect(CopyAction, &QAction::triggered, this, [this] { CopyActionExecute(); });
  connect(PasteAction, &QAction::triggered, this, [this] { PasteActionExecute(); });
  connect(PrintScreenAction, &QAction::triggered, this, [this] { PrintScreenActionExecute(); });
  connect(ExportFontAction, &QAction::triggered, this, [this] { ExportFontActionExecute(); });
  connect(HelpAction, &QAction::triggered, this, [this] { HelpActionExecute(); });
  connect(RunToCursorAction, &QAction::triggered, this, [this] { RunToCursorActionExecute(); });
  // Toggles the breakpoint on the caret's line; the column is read but not used.
  connect(ToggleBreakpointAction, &QAction::triggered, this, [this] {
    int line = 0, index = 0;
    programEditor_->getCursorPosition(&line, &index);
    programEditor_->ToggleBreakpoint(line);
  });
  connect(ClearBreakpointsAction, &QAction::triggered, this,
          [this] { programEditor_->ClearBreakpoints(); });
  connect(programEditor_, &TProgramEditor::BreakpointsChanged, this,
          [this] { runControl_.BreakpointsChanged(); });
  connect(StepBackAction, &QAction::triggered, this, [this] { StepBackActionExecute(); });
  // QSlider clamps its value, so F6 at the top speed and Shift+F6 at zero change nothing.
  connect(FasterAction, &QAction::triggered, this,
          [this] { speedBar_->setValue(speedBar_->value() + 1); });
  connect(SlowerAction, &QAction::triggered, this,
          [this] { speedBar_->setValue(speedBar_->value() - 1); });
  connect(RedoAction, &QAction::triggered, this, [this] { programEditor_->redo(); });
  connect(LargeTextAction, &QAction::toggled, this, [this](bool on) { SetLargeText(on); });
  // Each zoom action passes its own index to SetZoom, FitZoom included.
  for (size_t zoom = 0; zoom < ZoomActions.size(); ++zoom)
    connect(ZoomActions[zoom], &QAction::triggered, this,
            [this, zoom] { SetZoom(int(zoom)); });
  // The screen box asks this callback for the tooltip text of the pixel under the mouse.
  screenBox_->PixelTip = [this](int32_t x, int32_t y) { return PixelWriterTip(x, y); };
  connect(screenBox_, &TScreenBox::PixelClicked, this,
          [this](int x, int y) { PixelWriterClicked(x, y); });

  // Every change of the slider reaches SpeedBarChange, whether it comes from F6, the keys or the
  // mouse.
  connect(speedBar_, &QSlider::valueChanged, this, [this] { SpeedBarChange(); });
  connect(&programTimer_, &QTimer::timeout, this, [this] { ProgramTimerTimer(); });
  connect(&screenTimer_, &QTimer::timeout, this, [this] { ScreenTimerTimer(); });
  connect(&firstTaskTimer_, &QTimer::timeout, this, [this] { FirstTaskTimerTimer(); });

  connect(programEditor_, &QsciScintilla::textChanged, this, [this] { ProgramEditorChange(); });
  connect(programEditor_, &TProgramEditor::CtrlWheel, this,
          [this](int delta) { ProgramEditorMouseWheel(delta); });
  connect(programEditor_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { ShowEditorContextMenu(pos); });
}

// --- message box ---

void TMainForm::ShowMsg(const QString& msg) {
  // Clears the error flag and forgets where any earlier refusal reason began, then shows the text
  // in green.
  ErrorInMsg = false;
  refusalReasonAt_ = -1;
  SetTextColor(*msgMemo_, MsgGreen);
  ShowWhole(*msgMemo_, msg, msgScale_);
}

void TMainForm::ShowError(const QString& msg) {
  ErrorInMsg = true;
  refusalReasonAt_ = -1;
  SetTextColor(*msgMemo_, MsgRed);
  ShowWhole(*msgMemo_, msg, msgScale_);
}

// Shows both parts as a green message, then colours only the reason red. For example, a runMsg of
// 4 characters puts the reason at position 5, just past the newline. ErrorInMsg is set again
// because ShowMsg cleared it.
void TMainForm::ShowRefusal(const QString& runMsg, const QString& reason) {
  ShowMsg(runMsg + QLatin1Char('\n') + reason);
  ErrorInMsg = true;
  QTextCursor cursor(msgMemo_->document());
  cursor.setPosition(int(runMsg.size()) + 1);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  QTextCharFormat red;
  red.setForeground(MsgRed);
  cursor.mergeCharFormat(red);
  // Where the red reason starts; every other message resets this to -1.
  refusalReasonAt_ = int(runMsg.size()) + 1;
}

// Clears the text only; the colour, ErrorInMsg and refusalReasonAt_ stay as the last message left
// them.
void TMainForm::ClearMsg() { msgMemo_->clear(); }

QString TMainForm::MsgText() const { return msgMemo_->toPlainText(); }

// The colour of the last message's kind, as SetTextColor set it. A refusal reports green here,
// even though its reason is red.
QColor TMainForm::MsgColor() const {
  return msgMemo_->palette().color(QPalette::Active, QPalette::Text);
}

// --- command locking ---

void TMainForm::DisableAction(QAction* theAction) {
  // An action that is not in Actions is ignored.
  auto it = std::find(Actions.begin(), Actions.end(), theAction);
  if (it == Actions.end()) return;
  // Qt reports a hidden action as disabled; its own flag comes back when it is shown again.
  ActionsState[size_t(it - Actions.begin())] = theAction->isEnabled() || !theAction->isVisible();
  theAction->setEnabled(false);
}

void TMainForm::DisableActions() {
  for (QAction* action : Actions) DisableAction(action);
}

void TMainForm::RestoreAction(QAction* theAction) {
  auto it = std::find(Actions.begin(), Actions.end(), theAction);
  if (it == Actions.end()) return;
  // Sets the flag recorded at the last disable; an action never disabled gets its starting true.
  theAction->setEnabled(ActionsState[size_t(it - Actions.begin())]);
}

void TMainForm::RestoreActions() {
  for (QAction* action : Actions) RestoreAction(action);
}

// Locks every command, then re-enables Print Screen alone. printAfterPause_ starts false, so only
// a press during the pause is served when the pause ends.
void TMainForm::BeginTaskPause() {
  DisableActions();
  taskPause_ = true;
  printAfterPause_ = false;
  PrintScreenAction->setEnabled(true); // noted now, served after the pause
}

void TMainForm::EndTaskPause() {
  taskPause_ = false;
  RestoreActions();
  // std::exchange reads the flag and clears it in one step. The zero-delay timer runs the print
  // after this call returns, with the commands already restored.
  if (std::exchange(printAfterPause_, false))
    QTimer::singleShot(0, this, [this] { PrintScreenActionExecute(); });
}

void TMainForm::ShowOnStartStopButton(QAction* action) {
  // Takes off every action the button holds, so only the new default action stays on it.
  for (QAction* shown : startStopButton_->actions()) startStopButton_->removeAction(shown);
  startStopButton_->setDefaultAction(action);
}

// Makes the editor writable again, and restores only the run and file commands to the states
// recorded when they were disabled.
void TMainForm::RestoreActionsOnProgramStop() {
  programEditor_->setReadOnly(false);
  programEditor_->setEnabled(true);
  msgMemo_->setEnabled(true);
  ShowOnStartStopButton(StartAction);
  for (QAction* action : {StartAction, StepAction, StepBackAction, RunToCursorAction})
    RestoreAction(action);
  RestoreAction(NewProgramAction);
  RestoreAction(LoadProgramAction);
  RestoreAction(SaveProgramAction);
  UpdateLineHighlight(); // no run, no current line
  // After an error the caret waits on the failed line, where the pupil mends it.
  if (const int line = runControl_.FailedLine(); line >= 0 && line < programEditor_->lines()) {
    programEditor_->setCursorPosition(line, 0);
    programEditor_->ensureLineVisible(line);
  }
}

// --- screen ---

void TMainForm::ScreenTimerTimer() {
  constexpr qint64 MsPerDay = 24 * 60 * 60 * 1000;
  // The time since the previous tick, taken modulo one day.
  qint64 timeDelta = (QDateTime::currentMSecsSinceEpoch() - ScreenRefreshedTime) % MsPerDay;
  // Ticks that come too soon after the last repaint stretch the interval; it never drops
  // below its floor.
  if (timeDelta < 20) screenTimer_.setInterval(screenTimer_.interval() + 1);
  if (timeDelta > 30)
    screenTimer_.setInterval(std::max(ScreenTimerFloor, screenTimer_.interval() - 1));
  // repaint draws at once, and only when the picture changed.
  if (screenBox_->PictureChanged()) screenBox_->repaint();
  // Stamped on every tick, repainted or not, so the next delta measures the time between ticks.
  ScreenRefreshedTime = QDateTime::currentMSecsSinceEpoch();
  frameShown_ = true;
}

} // namespace tarvel
