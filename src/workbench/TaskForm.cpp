#include "TaskForm.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "ErrorMessage.h"
#include "Palette.h"

namespace tarvel {

namespace {

constexpr int FormWidth = 320;
constexpr int BesideGap = 8; // between the main window and the task window beside it
constexpr double LetterGapCells = 0.5;
constexpr int FormHeight = 313;
constexpr int LabelsPanelHeight = 90;
constexpr int TaskLabelLeft = 17;
constexpr std::array<int, 5> TaskLabelTops = {4, 19, 34, 50, 64};
const QRect LetterBoxDesign(17, 96, 289, 206);
const QRect EffectButtonDesign(96, 45, 141, 30);
const QColor& GridCellSet = ThemeColors().GridSet;
constexpr int AnimationStepMs = 50;
constexpr int EffectPhaseMs = 500;

QString Q(const std::string& s) { return QString::fromStdString(s); }

int Round(double v) { return int(std::lround(v)); }

// The effect button's glyph: the smiley the effect starts from, each pixel 3 x 3.
QIcon SmileyIcon() {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  for (int row = 0; row < 8; ++row)
    for (int bit = 0; bit < 8; ++bit)
      if (SmileRaster[size_t(row)] & (0x80 >> bit))
        p.fillRect(bit * 3, row * 3, 3, 3, QColor(0, 128, 0));
  return QIcon(pixmap);
}

} // namespace

void BlockingWait(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TLetterBox::TLetterBox(TTaskForm& form) : QWidget(&form), form_(form) {
  setObjectName(QStringLiteral("LetterBox"));
}

void TLetterBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  form_.LetterBoxPaint(p);
}

TTaskForm::TTaskForm(TAssignments& assignments, TErrorMessage& errors, QWidget* parent)
    : QWidget(parent, Qt::Window), assignments_(assignments), errors_(errors), labelsPanel_(this),
      reasonLabel_(&labelsPanel_), startEffectButton_(&labelsPanel_), letterBox_(*this),
      taskMemo_(this) {
  setObjectName(QStringLiteral("TaskForm"));
  setWindowTitle(QStringLiteral("Задание"));
  setAttribute(Qt::WA_ShowWithoutActivating); // see Execute
  setFocusPolicy(Qt::ClickFocus);             // as a pane, Esc reaches it once it is asked for
  resize(FormWidth, FormHeight);

  labelsPanel_.setObjectName(QStringLiteral("LabelsPanel"));
  labelsPanel_.setGeometry(0, 0, FormWidth, LabelsPanelHeight);
  labelsPanel_.setAutoFillBackground(true);
  for (size_t i = 0; i < taskLabels_.size(); ++i) {
    auto* label = new QLabel(&labelsPanel_);
    label->setObjectName(QStringLiteral("TaskLabel%1").arg(i + 1));
    label->setTextFormat(Qt::PlainText);
    label->move(TaskLabelLeft, TaskLabelTops[i]);
    taskLabels_[i] = label;
  }

  reasonLabel_.setObjectName(QStringLiteral("ReasonLabel"));
  reasonLabel_.setTextFormat(Qt::PlainText);
  reasonLabel_.setWordWrap(true);
  QPalette red = reasonLabel_.palette();
  red.setColor(QPalette::WindowText, ThemeColors().TaskReason);
  reasonLabel_.setPalette(red);
  reasonLabel_.hide();

  StartEffectAction = new QAction(QStringLiteral("Запустить эффект"), this);
  StartEffectAction->setIcon(SmileyIcon());
  connect(StartEffectAction, &QAction::triggered, this, [this] { StartEffectActionExecute(); });
  startEffectButton_.setObjectName(QStringLiteral("StartEffectButton"));
  startEffectButton_.setText(StartEffectAction->text()); // a button bound to an action
  startEffectButton_.setIcon(StartEffectAction->icon());
  startEffectButton_.setIconSize(QSize(24, 24));
  startEffectButton_.setLayoutDirection(Qt::RightToLeft); // the glyph on the right
  startEffectButton_.setGeometry(EffectButtonDesign);
  startEffectButton_.hide();
  connect(&startEffectButton_, &QPushButton::clicked, StartEffectAction, &QAction::trigger);
  connect(StartEffectAction, &QAction::enabledChanged, &startEffectButton_, &QWidget::setEnabled);

  CopyAction = new QAction(QStringLiteral("Копировать"), this);
  CopyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  addAction(CopyAction);
  connect(CopyAction, &QAction::triggered, this, [this] { CopyActionExecute(); });

  auto anchorsOf = [](const QRect& r) {
    return TAnchors{r.left(), r.top(), FormWidth - r.left() - r.width(),
                    FormHeight - r.top() - r.height()};
  };
  letterBoxAnchors_ = anchorsOf(LetterBoxDesign);
  taskMemoAnchors_ = letterBoxAnchors_;
  letterBox_.setGeometry(LetterBoxDesign);

  taskMemo_.setObjectName(QStringLiteral("TaskMemo"));
  taskMemo_.setReadOnly(true);
  // "Выделите и нажмите Ctrl+C": the listing can be selected by keys too (Ctrl+A, Shift+arrows).
  taskMemo_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  taskMemo_.setLineWrapMode(QPlainTextEdit::NoWrap);
  taskMemo_.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  taskMemo_.setGeometry(LetterBoxDesign);
  taskMemo_.hide();
  // The text and the effect button stay above a grid that reaches up to them.
  labelsPanel_.raise();
}

TTaskForm::~TTaskForm() { assignments_.SetPresenter(nullptr); }

// --- the flow ---

Status TTaskForm::NextTask() {
  std::optional<Status> fromLesson = LessonSource ? LessonSource() : std::nullopt;
  Status result = fromLesson ? *fromLesson : assignments_.NextTask();
  QCoreApplication::processEvents();
  return result;
}

TTaskResult TTaskForm::Judge(bool fullSpeed) {
  const TTaskResult result = assignments_.Judge(fullSpeed);
  if (!result.Judged) {
    if (!result.Reason.empty()) ShowModalError(Q(result.Reason)); // a kind of no row
    return result;
  }
  ShowReason(result.Reason);
  return result;
}

void TTaskForm::ShowReason(const std::string& reason) {
  reasonLabel_.setText(reason.empty() ? QString() : Q(NotMetText(reason)));
  reasonLabel_.setVisible(!reason.empty());
  SetLabelsPanelHeight();
  if (letterBox_.isVisible()) PlaceGrid(); // the grid stays below the text
}

void TTaskForm::Execute() {
  ChooseHome();
  ShowReason(""); // a new task
  const TTaskView view = assignments_.View();
  setWindowTitle(QStringLiteral("Задание ") + QString::number(view.Number));
  if (isVisible())
    FormShow();
  else
    show(); // runs FormShow
  // A new task is seen, but the keys stay where the pupil types ("Показать задание" is what
  // brings the keyboard here).
  raise();
  switch (view.Opening) {
  case toLetter: ShowTaskLetter(); return;
  case toDescription: ShowTaskDescription(); return;
  case toEffect:
    // The grid is left where the last letter task put it, which may be under the taller text
    // of the effect: it is placed below the text first.
    Scale = 1;
    PlaceGrid();
    StartEffectActionExecute();
    return;
  case toUnknown: break;
  }
  ShowModalError(QStringLiteral("Execute: Неизвестный тип задания ") + QString::number(view.Kind));
}

void TTaskForm::ShowGameProgram(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& line : lines) text << Q(line);
  taskMemo_.setPlainText(text.join(QLatin1Char('\n')));
  taskMemo_.show();
}

// --- showing a task ---

void TTaskForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window restored from the task bar keeps what it shows.
  if (!event->spontaneous()) FormShow();
}

void TTaskForm::FormShow() {
  const TTaskView view = assignments_.View();
  if (!view.KnownKind) {
    ShowModalError(QStringLiteral("FormShow: Неизвестный тип задания ") +
                   QString::number(view.Kind));
    return;
  }
  for (size_t i = 0; i < taskLabels_.size(); ++i) taskLabels_[i]->setText(Q(view.Lines[i]));
  startEffectButton_.setVisible(view.EffectButton);
  if (!Inside()) resize(view.Width, height());
  MoveTaskFormToCenter();
  if (view.EffectButton) FitEffectButton();
  SetLabelsPanelHeight();
  if (view.HideMemo) taskMemo_.hide();
  if (!taskMemo_.isHidden()) FitListing();
  if (view.EffectButton) assignments_.SetSmileToRaster(); // the effect starts from the smiley
  letterBox_.setVisible(view.LetterGrid);
  letterBox_.update();
}

void TTaskForm::SetMainWindow(QWidget* window, QSplitter* inside) {
  if (mainWindow_) mainWindow_->removeEventFilter(this);
  mainWindow_ = window;
  inside_ = inside;
  if (mainWindow_ && inside_) mainWindow_->installEventFilter(this);
}

void TTaskForm::ChooseHome() {
  if (!inside_ || !mainWindow_) return;
  bool room = !mainWindow_->isVisible();
  if (!room && !(mainWindow_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    const QScreen* s = mainWindow_->screen();
    // The main window's frame stands for the task window's, which may have none yet.
    const QSize decoration = mainWindow_->frameGeometry().size() - mainWindow_->size();
    room = s == nullptr ||
           TaskFormFitsBeside(s->availableGeometry(), mainWindow_->frameGeometry(), decoration);
  }
  if (room == isWindow()) return;
  const bool shown = isVisible();
  if (room) {
    setParent(nullptr, Qt::Window);
    resize(assignments_.View().Width, FormHeight);
  } else {
    // A pane at the right of the main window, a third of it at most; the editor keeps its width.
    QList<int> sizes = inside_->sizes();
    inside_->addWidget(this);
    inside_->setCollapsible(inside_->indexOf(this), false);
    const int pane = std::min(assignments_.View().Width, mainWindow_->width() / 3);
    if (sizes.size() >= 2) {
      sizes.last() = std::max(0, sizes.last() - pane - inside_->handleWidth());
      sizes << pane;
      inside_->setSizes(sizes);
    }
  }
  // Inside the main window its own Ctrl+C would make the key ambiguous there; the main window's
  // copy acts on the widget with the keys, this listing included.
  CopyAction->setEnabled(isWindow());
  if (shown) show();
}

void TTaskForm::ShowWithKeys() {
  ChooseHome();
  show();
  raise();
  if (!Inside()) {
    activateWindow();
    return;
  }
  if (QApplication::focusWidget() && !isAncestorOf(QApplication::focusWidget()))
    focusBefore_ = QApplication::focusWidget();
  setFocus(Qt::OtherFocusReason);
}

bool TTaskForm::eventFilter(QObject* watched, QEvent* event) {
  // Maximized or given back its size: the task moves to where there is room for it.
  if (watched == mainWindow_ && event->type() == QEvent::WindowStateChange && isVisible())
    QTimer::singleShot(0, this, [this] { ChooseHome(); });
  return QWidget::eventFilter(watched, event);
}

void TTaskForm::MoveTaskFormToCenter() {
  if (Inside()) return;
  if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s == nullptr) return;
  const QRect main =
      mainWindow_ && mainWindow_->isVisible() ? mainWindow_->frameGeometry() : QRect();
  const QSize decoration = frameGeometry().size() - size();
  const QRect place = TaskFormPlace(s->availableGeometry(), main, size(), decoration, y());
  resize(place.width(), height());
  move(place.topLeft());
}

bool TaskFormFitsBeside(const QRect& area, const QRect& main, const QSize& decoration) {
  const int right = area.right() - main.right() - BesideGap - decoration.width();
  const int left = main.left() - area.left() - BesideGap - decoration.width();
  return std::max(left, right) >= FormWidth;
}

QRect TaskFormPlace(const QRect& area, const QRect& main, const QSize& size,
                    const QSize& decoration, int top) {
  if (main.isValid()) {
    const int right = area.right() - main.right() - BesideGap - decoration.width();
    const int left = main.left() - area.left() - BesideGap - decoration.width();
    if (TaskFormFitsBeside(area, main, decoration)) {
      const bool onRight = right >= size.width() || right >= left;
      const int width = std::min(size.width(), onRight ? right : left);
      const int x = onRight ? main.right() + 1 + BesideGap
                            : main.left() - BesideGap - width - decoration.width();
      const int bottom = area.bottom() + 1 - size.height() - decoration.height();
      return QRect(x, std::max(area.top(), std::min(main.top(), bottom)), width, size.height());
    }
  }
  const int width = std::min(size.width(), area.width() - 10);
  return QRect(area.x() + (area.width() - width) / 2, top, width, size.height());
}

// The game's listing below the text; the window grows, within the screen, to show as many of
// its lines as fit and its longest line where there is room beside the main window.
void TTaskForm::FitListing() {
  const QLabel& line = LowestTextLine();
  const int top = std::max(LetterBoxDesign.top(), line.y() + line.height() + 6);
  const QFontMetrics fm(taskMemo_.font());
  int longest = 0;
  for (const QString& text : taskMemo_.toPlainText().split(QLatin1Char('\n')))
    longest = std::max(longest, fm.horizontalAdvance(text));
  const int chrome = 2 * taskMemo_.frameWidth() + 2 * int(taskMemo_.document()->documentMargin()) +
                     taskMemo_.verticalScrollBar()->sizeHint().width();
  QSize room(width(), height());
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    room = s->availableGeometry().size() - (frameGeometry().size() - size());
  const int lines = taskMemo_.blockCount();
  // A pane inside the main window keeps the size the main window gives it.
  const int w =
      Inside() ? width()
               : std::min(room.width(), std::max(width(), longest + chrome + 2 * TaskLabelLeft));
  const int h = Inside()
                    ? height()
                    : std::min(room.height(),
                               std::max(height(), top + lines * fm.lineSpacing() + chrome + 10));
  taskMemoAnchors_ = {TaskLabelLeft, top, TaskLabelLeft, 10};
  resize(w, h);
  taskMemo_.setGeometry(TaskLabelLeft, top, w - 2 * TaskLabelLeft, h - top - 10);
  MoveTaskFormToCenter();
}

void TTaskForm::SetLabelsPanelHeight() {
  for (int i = int(taskLabels_.size()) - 1; i >= 0; --i)
    CorrectTaskLabelWidth(*taskLabels_[size_t(i)]);
  int height = 4;
  for (int i = int(taskLabels_.size()) - 1; i >= 0; --i) {
    const QLabel& label = *taskLabels_[size_t(i)];
    if (!label.text().isEmpty()) {
      height = label.y() + label.height() + 2;
      break;
    }
  }
  if (!startEffectButton_.isHidden())
    height = std::max(height, startEffectButton_.y() + startEffectButton_.height() + 2);
  if (!reasonLabel_.text().isEmpty()) {
    // Right below the task, wrapped within the panel rather than shrunk out of sight.
    const int width = std::max(1, labelsPanel_.width() - 2 * TaskLabelLeft);
    reasonLabel_.setGeometry(TaskLabelLeft, height + 4, width, reasonLabel_.heightForWidth(width));
    height = reasonLabel_.y() + reasonLabel_.height() + 2;
  }
  labelsPanel_.resize(labelsPanel_.width(), height);
}

// Its text whole at any text size: as large as it asks, at least as designed, centred.
void TTaskForm::FitEffectButton() {
  QFont font = startEffectButton_.font();
  font.setPointSize(largeText_ ? LargeTaskLabelFontSize : DefaultTaskLabelFontSize);
  startEffectButton_.setFont(font);
  const QSize size = startEffectButton_.sizeHint().expandedTo(EffectButtonDesign.size());
  const int x = std::max(0, (width() - size.width()) / 2);
  startEffectButton_.setGeometry(QRect(QPoint(x, EffectButtonDesign.y()), size));
}

void TTaskForm::SetLargeText(bool on) {
  largeText_ = on;
  QFont memoFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (on) memoFont.setPointSizeF(memoFont.pointSizeF() * 1.5);
  taskMemo_.setFont(memoFont);
  QFont reasonFont = reasonLabel_.font();
  reasonFont.setPointSize(on ? LargeTaskLabelFontSize : DefaultTaskLabelFontSize);
  reasonLabel_.setFont(reasonFont);
  for (QLabel* label : taskLabels_)
    if (!label->text().isEmpty()) CorrectTaskLabelWidth(*label);
  SetLabelsPanelHeight();
  if (startEffectButton_.isVisibleTo(this)) FitEffectButton();
}

void TTaskForm::CorrectTaskLabelWidth(QLabel& taskLabel) {
  QFont font = taskLabel.font();
  font.setPointSize(largeText_ ? LargeTaskLabelFontSize : DefaultTaskLabelFontSize);
  while (QFontMetrics(font).horizontalAdvance(taskLabel.text()) + taskLabel.x() >
             labelsPanel_.width() &&
         font.pointSize() > MinTaskLabelFontSize)
    font.setPointSize(font.pointSize() - 1);
  taskLabel.setFont(font);
  taskLabel.adjustSize();
}

QLabel& TTaskForm::LowestTextLine() {
  if (!reasonLabel_.text().isEmpty()) return reasonLabel_;
  for (int i = int(taskLabels_.size()) - 1; i > 0; --i)
    if (!taskLabels_[size_t(i)]->text().isEmpty()) return *taskLabels_[size_t(i)];
  return *taskLabels_[0];
}

// The grid grows into view below the text.
void TTaskForm::ShowTaskLetter() {
  Scale = 0;
  for (int step = 0; step < 20; ++step) {
    Scale += 0.05;
    PlaceGrid();
    repaint();
    QCoreApplication::processEvents();
    Wait(AnimationStepMs);
  }
}

// The grid at Scale of its full height, centred in the room below the lowest line of text.
void TTaskForm::PlaceGrid() {
  const int gridWidth = letterBox_.width();
  const int left = (width() - gridWidth) / 2;
  const QLabel& line = LowestTextLine();
  const int textBottom = line.y() + line.height();
  GridHeight = height() - textBottom - 30;
  const int gridHeight = std::max(0, Round(GridHeight * Scale));
  const int top = textBottom + (height() - textBottom - 10 - gridHeight) / 2;
  PlaceLetterBox(QRect(left, top, gridWidth, gridHeight));
}

// The text panel slides in from the lower right corner.
void TTaskForm::ShowTaskDescription() {
  double x = width(), y = height();
  const double dx = width() / 10.0, dy = height() / 10.0;
  for (int step = 0; step < 10; ++step) {
    x -= dx;
    y -= dy;
    labelsPanel_.move(Round(x), Round(y));
    QCoreApplication::processEvents();
    Wait(AnimationStepMs);
  }
}

void TTaskForm::StartEffectActionExecute() {
  // The waits block on purpose: the playback is not interrupted by other events.
  StartEffectAction->setEnabled(false);
  assignments_.SetSmileToRaster();
  letterBox_.repaint();
  Wait(EffectPhaseMs);
  const int32_t fases = assignments_.EffectFasesCount();
  for (int32_t f = 0; f < fases; ++f) {
    assignments_.BuildEffectFase(f);
    letterBox_.repaint();
    Wait(EffectPhaseMs);
  }
  StartEffectAction->setEnabled(true);
}

void TTaskForm::CopyActionExecute() { taskMemo_.copy(); }

// Square cells, as large as the box allows, the grid centred in it. Letters of a word stand
// half a cell apart, so that they read as letters, not one grid.
QRect TTaskForm::GridCell(size_t letter, int row, int bit) const {
  const double n = double(std::max<size_t>(1, assignments_.TaskCharRasters.size()));
  const double columns = 8.0 * n + LetterGapCells * (n - 1);
  const double cell = std::min(double(letterBox_.width()) / columns, letterBox_.height() / 8.0);
  const double left = (letterBox_.width() - cell * columns) / 2 +
                      cell * ((8.0 + LetterGapCells) * double(letter) + double(7 - bit));
  const double top = (letterBox_.height() - cell * 8.0) / 2 + cell * row;
  const int x1 = Round(left), x2 = Round(left + cell);
  const int y1 = Round(top), y2 = Round(top + cell);
  return QRect(x1, y1, x2 - x1, y2 - y1);
}

void TTaskForm::LetterBoxPaint(QPainter& p) const {
  const TTaskCharRasters& rasters = assignments_.TaskCharRasters;
  const QColor background = palette().color(QPalette::Window);
  p.setPen(QPen(ThemeColors().GridLine, 1));
  for (size_t c = 0; c < rasters.size(); ++c) {
    for (int r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) {
        p.setBrush((rasters[c][size_t(r)] >> b) & 1 ? GridCellSet : background);
        // The outline takes the cell's first and last pixel rows and columns.
        p.drawRect(GridCell(c, r, b).adjusted(0, 0, -1, -1));
      }
    }
  }
}

// --- window ---

void TTaskForm::PlaceLetterBox(const QRect& rect) {
  letterBox_.setGeometry(rect);
  letterBoxAnchors_ = {rect.left(), rect.top(), width() - rect.right() - 1,
                       height() - rect.bottom() - 1};
}

void TTaskForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The panel follows the width; the grid and the memo keep their distances to every edge.
  labelsPanel_.resize(width(), labelsPanel_.height());
  // Each line is fitted again from its full size: a line shrunk while the window (or the pane)
  // was narrow, before it was laid out, grows back.
  SetLabelsPanelHeight();
  auto place = [this](QWidget& w, const TAnchors& a) {
    w.setGeometry(a.Left, a.Top, std::max(0, width() - a.Left - a.Right),
                  std::max(0, height() - a.Top - a.Bottom));
  };
  place(letterBox_, letterBoxAnchors_);
  place(taskMemo_, taskMemoAnchors_);
}

void TTaskForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close(); // closing only hides the window, or the pane
    if (Inside() && focusBefore_) focusBefore_->setFocus(Qt::OtherFocusReason);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TTaskForm::ShowModalError(const QString& text) { errors_.ShowError(text, emModal); }

} // namespace tarvel
