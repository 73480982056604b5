// What outlives the window: its place and size, "Крупный текст", and the program in the editor
// kept in the user's state folder until a normal exit, so a crash, a power cut or logging out
// loses nothing.
#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLockFile>
#include <QSplitter>
#include <QSessionManager>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QSocketNotifier>
#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "AppContext.h"
#include "MainForm.h"
#include "ProgramEditor.h"
#include "ScreenBox.h"
#include "TaskForm.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

namespace {

const QString PlaceFile = QStringLiteral("window.ini");
const QString KeptFile = QStringLiteral("unsaved.ini");
constexpr int KeepDelayMs = 3000;
constexpr int MaxKeptSlots = 32; // workbenches of one user at the same time
constexpr int LargeEditorFont = 16;
constexpr double LargeScale = 1.5;
// Characters of a line the editor shows with "Крупный текст": a command with its operands and
// the start of a comment.
constexpr int LargeEditorColumns = 26;
// A window manager's usual frame: its sides and its title bar.
constexpr int FrameSide = 4;
constexpr int FrameTitle = 30;

// The kept-program slot of this process, per state folder.
struct TKeptSlot {
  int Slot = 0;
  std::unique_ptr<QLockFile> Lock;
};
std::map<QString, TKeptSlot>& KeptSlots() {
  static std::map<QString, TKeptSlot> held;
  return held;
}

// SIGTERM arrives on this pair and is served by the event loop; the handler itself only writes.
int termPipe[2] = {-1, -1};
void OnTerm(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(termPipe[1], &byte, 1);
}

} // namespace

void FitWithinScreen(QWidget& window, const QScreen* screen) {
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // A frame not known yet (never shown under the window manager) is taken as a usual one.
  QSize frame = window.frameGeometry().size() - window.size();
  if (frame.isEmpty()) frame = QSize(2 * FrameSide, FrameTitle + FrameSide);
  const QSize room = (area.size() - frame).expandedTo(QSize(1, 1));
  if (window.width() > room.width() || window.height() > room.height())
    window.resize(window.size().boundedTo(room));
  const int x =
      std::clamp(window.frameGeometry().x(), area.left(),
                 std::max(area.left(), area.right() + 1 - window.width() - frame.width()));
  const int y =
      std::clamp(window.frameGeometry().y(), area.top(),
                 std::max(area.top(), area.bottom() + 1 - window.height() - frame.height()));
  if (QPoint(x, y) != window.frameGeometry().topLeft()) window.move(x, y);
}

QString TMainForm::StateFile(const QString& name) const {
  return ctx_.Paths.StateDir.isEmpty() ? QString() : ctx_.Paths.StateDir + '/' + name;
}

// Each workbench of a user keeps its program in a file of its own: the first holds
// "unsaved.ini", a second one started beside it "unsaved.2.ini", and so on. A slot is held by a
// lock file for the life of the process; a crashed workbench leaves it stale, so the next start
// takes its slot (and its program) again.
QString TMainForm::KeptProgramPath() const {
  if (ctx_.Paths.StateDir.isEmpty()) return {};
  return SlotFile(KeptSlot(), QStringLiteral(".ini"));
}

int TMainForm::KeptSlot() const {
  TKeptSlot& held = KeptSlots()[ctx_.Paths.StateDir];
  if (held.Slot != 0) return held.Slot;
  QDir().mkpath(ctx_.Paths.StateDir);
  for (int slot = 1; slot <= MaxKeptSlots; ++slot) {
    auto lock = std::make_unique<QLockFile>(SlotFile(slot, QStringLiteral(".lock")));
    lock->setStaleLockTime(0); // stale only when its process is gone
    if (lock->tryLock(0)) {
      held = {slot, std::move(lock)};
      return slot;
    }
  }
  held.Slot = 1; // locks unusable: one file, as it always was
  return held.Slot;
}

QString TMainForm::SlotFile(int slot, const QString& suffix) const {
  return StateFile(slot == 1 ? QStringLiteral("unsaved") + suffix
                             : QStringLiteral("unsaved.%1").arg(slot) + suffix);
}

// Uses the screen it opens on: most of it on a small one, a comfortable size on a large one;
// then the place and size it had last time, when they still fit a screen.
void TMainForm::PlaceOnScreen() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The height leaves room for the window manager's title bar and frame.
    const QSize size(std::min(area.width() * 9 / 10, 1280),
                     std::min(area.height() * 85 / 100, 900));
    resize(size.expandedTo(minimumSizeHint()).boundedTo(area.size()));
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 4);
  }
  const QString file = StateFile(PlaceFile);
  if (file.isEmpty()) return;
  QSettings settings(file, QSettings::IniFormat);
  restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
  // Remembered on a larger screen (or grown past this one before): the window is fitted to it.
  if (!isMaximized() && !isFullScreen()) FitWithinScreen(*this, screen());
  LargeTextAction->setChecked(settings.value(QStringLiteral("largeText"), false).toBool());
}

void TMainForm::RememberPlace() {
  const QString file = StateFile(PlaceFile);
  if (file.isEmpty() || !QDir().mkpath(ctx_.Paths.StateDir)) return;
  QSettings settings(file, QSettings::IniFormat);
  settings.setValue(QStringLiteral("geometry"), saveGeometry());
  settings.setValue(QStringLiteral("largeText"), largeText_);
}

// A larger zoom asks the window for room, within its screen (a maximized window keeps its size,
// and the monitor takes the largest step that fits); going back to zoom 1 gives the room back:
// the window returns to the size it had before a zoom made it grow.
void TMainForm::SetZoom(int zoom) {
  const bool free = !isMaximized() && !isFullScreen();
  const auto order = [](int z) { return z == FitZoom ? 1 : z; };
  if (free && order(zoom) > order(zoom_) && !sizeBeforeZoom_.isValid()) sizeBeforeZoom_ = size();
  zoom_ = zoom;
  screenBox_->SetZoom(zoom);
  if (!free || !sizeBeforeZoom_.isValid()) return;
  QSize target = sizeBeforeZoom_;
  if (order(zoom) > 1)
    target = target.expandedTo(size() + screenBox_->sizeHint() - screenBox_->size());
  else
    sizeBeforeZoom_ = QSize();
  // The smaller minimum goes up the layouts now, not at the next event loop turn.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  rightPanel_->layout()->invalidate();
  layout()->invalidate();
  layout()->activate();
  const auto apply = [this, target] {
    if (isMaximized() || isFullScreen()) return;
    resize(target.expandedTo(minimumSizeHint()));
    FitWithinScreen(*this, screen());
  };
  apply();
  // Under a window manager a smaller minimum reaches the window only after the event loop has
  // turned; asked again then, the size is given there too.
  QTimer::singleShot(0, this, [this, target, apply] {
    if (size() != target) apply();
  });
}

// For a class watching a projector: the editor, the messages, the task window and the
// registers larger; remembered with the window's place.
void TMainForm::SetLargeText(bool on) {
  if (largeText_ == on) return;
  largeText_ = on;
  if (LargeTextAction->isChecked() != on) LargeTextAction->setChecked(on);
  if (on) {
    normalEditorFont_ = programEditor_->FontSize();
    programEditor_->SetFontSize(std::max(LargeEditorFont, int(normalEditorFont_ * LargeScale)));
  } else if (normalEditorFont_ > 0) {
    programEditor_->SetFontSize(normalEditorFont_);
  }
  if (on) GiveEditorColumns();
  msgScale_ = on ? LargeScale : 1.0;
  if (!msgMemo_->toPlainText().isEmpty()) {
    // Shown again at the new size, a refusal still in its two colours.
    const QString text = msgMemo_->toPlainText();
    if (refusalReasonAt_ > 0)
      ShowRefusal(text.left(refusalReasonAt_ - 1), text.mid(refusalReasonAt_));
    else if (ErrorInMsg)
      ShowError(text);
    else
      ShowMsg(text);
  }
  screenBox_->SetLargeText(on);
  if (ctx_.TaskForm) ctx_.TaskForm->SetLargeText(on);
  if (formShown_) RememberPlace();
}

// With the larger font the editor keeps a usable line: its pane widens at the monitor's cost
// (down to what the monitor needs), then the window grows within the screen.
void TMainForm::GiveEditorColumns() {
  const int wanted = programEditor_->WidthForColumns(LargeEditorColumns);
  const int rightLeast = rightPanel_->minimumSizeHint().width();
  QList<int> sizes = splitter_->sizes();
  if (sizes.size() < 2 || sizes[0] >= wanted) return;
  if (sizes[0] + sizes[1] - rightLeast < wanted && !isMaximized() && !isFullScreen()) {
    resize(width() + wanted - (sizes[0] + sizes[1] - rightLeast), height());
    FitWithinScreen(*this, screen());
    layout()->activate();
    sizes = splitter_->sizes();
  }
  const int pair = sizes[0] + sizes[1];
  sizes[0] = std::max(sizes[0], std::min(wanted, pair - rightLeast));
  sizes[1] = pair - sizes[0];
  splitter_->setSizes(sizes);
}

// The program, its file name and the task it is written for (its SPEC and place in the plan),
// written whole or not at all.
void TMainForm::KeepProgram() {
  keepTimer_.stop();
  const QString file = KeptProgramPath();
  if (file.isEmpty() || !ProgramChanged) return;
  if (!QDir().mkpath(ctx_.Paths.StateDir)) return KeepFailed(true);
  QSettings settings(file + QStringLiteral(".new"), QSettings::IniFormat);
  settings.clear();
  settings.setValue(QStringLiteral("program"), programEditor_->text());
  settings.setValue(QStringLiteral("file"), programFileName_);
  const TTaskCatalogue& plan = ctx_.TaskCatalogue;
  // A restored task not shown yet is still the one to keep.
  TKeptTask task = keptTask_.value_or(TKeptTask{{}, 0, 0, plan.TaskNumber});
  if (!keptTask_ && plan.TaskNumber > 0 && !ctx_.Assignments.AllTasksDone())
    task = {QString::fromStdString(TaskSpecOf(ctx_.Assignments)), plan.CurrentTaskType,
            plan.TaskInBlockNumber, plan.TaskNumber};
  settings.setValue(QStringLiteral("taskNumber"), task.Number);
  if (!task.Spec.isEmpty()) {
    settings.setValue(QStringLiteral("taskSpec"), task.Spec);
    settings.setValue(QStringLiteral("taskType"), task.Type);
    settings.setValue(QStringLiteral("taskInBlock"), task.InBlock);
  }
  settings.sync();
  const bool written = settings.status() == QSettings::NoError &&
                       (!QFile::exists(file) || QFile::remove(file)) &&
                       QFile::rename(file + QStringLiteral(".new"), file);
  KeepFailed(!written);
}

// A keeping that fails (a full disk, a folder without rights) is said once, in the message
// area, until it works again: the pupil should save the program himself.
void TMainForm::KeepFailed(bool failed) {
  if (!failed) {
    keepFailSaid_ = false;
    return;
  }
  QFile::remove(KeptProgramPath() + QStringLiteral(".new"));
  if (std::exchange(keepFailSaid_, true)) return;
  QString reason = FolderWriteProblem(ctx_.Paths.StateDir);
  if (reason.isEmpty()) reason = QStringLiteral("ошибка записи");
  ShowError(QStringLiteral("Запасная копия программы не записывается (%1): сохраните программу "
                           "сами (Ctrl+S)")
                .arg(reason));
}

void TMainForm::ForgetKeptProgram() {
  const QString file = KeptProgramPath();
  if (!file.isEmpty()) QFile::remove(file);
}

// The last abnormal end's program (this slot's, else that of another workbench no longer
// running), else one put off by "Отмена" at an earlier start (the newest).
QString TMainForm::OfferedKeptFile() const {
  const QString file = KeptProgramPath();
  if (file.isEmpty() || QFile::exists(file)) return file;
  for (int slot = 1; slot <= MaxKeptSlots; ++slot) {
    const QString other = SlotFile(slot, QStringLiteral(".ini"));
    if (slot == KeptSlot() || !QFile::exists(other)) continue;
    QLockFile lock(SlotFile(slot, QStringLiteral(".lock")));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) return other; // its workbench is gone
  }
  const QStringList earlier =
      QDir(ctx_.Paths.StateDir)
          .entryList({QStringLiteral("unsaved-*.ini")}, QDir::Files, QDir::Name);
  return earlier.isEmpty() ? QString() : ctx_.Paths.StateDir + '/' + earlier.last();
}

bool TMainForm::OfferKeptProgram() {
  const QString file = OfferedKeptFile();
  if (file.isEmpty() || !QFile::exists(file)) return false;
  QSettings settings(file, QSettings::IniFormat);
  const QString program = settings.value(QStringLiteral("program")).toString();
  const QString name = settings.value(QStringLiteral("file")).toString();
  if (program.isEmpty()) {
    QFile::remove(file);
    return false;
  }
  switch (AskYesNoCancel(QStringLiteral("Восстановление"),
                         QStringLiteral("Восстановить несохранённую программу?"), mtConfirmation,
                         btnYes)) {
  case mrYes: break;
  case mrNo: QFile::remove(file); return false;
  default:
    // Put off, not lost: asked again at the next start, while this session keeps its own.
    if (file == KeptProgramPath())
      QFile::rename(file, StateFile(QStringLiteral("unsaved-%1.ini")
                                        .arg(QDateTime::currentDateTime().toString(
                                            QStringLiteral("yyyyMMdd-hhmmss-zzz")))));
    return false;
  }
  if (settings.contains(QStringLiteral("taskSpec")))
    keptTask_ = TKeptTask{settings.value(QStringLiteral("taskSpec")).toString(),
                          settings.value(QStringLiteral("taskType")).toInt(),
                          settings.value(QStringLiteral("taskInBlock")).toInt(),
                          settings.value(QStringLiteral("taskNumber")).toInt()};
  programEditor_->setText(program);
  programFileName_ = name;
  SetProgramChanged(true); // it is still not saved
  KeepProgram();
  if (file != KeptProgramPath()) QFile::remove(file);
  return true;
}

// The SPEC rebuilds the task through the core as the runner's --task does; the place puts it
// back where it was in the plan, so the next task follows as it would have. Game 1 is made
// again by its generator, which hands the program to copy to the task window.
bool TMainForm::ResumeKeptTask() {
  if (!keptTask_) return false;
  const TKeptTask kept = *keptTask_;
  keptTask_.reset();
  TTaskCatalogue& plan = ctx_.TaskCatalogue;
  TTaskSpec spec;
  if (!ctx_.TaskForm || kept.Type < 1 || kept.Type > plan.LastKind() || kept.InBlock < 1 ||
      kept.Number < 1 || !IsOk(ParseTaskSpec(kept.Spec.toStdString(), spec)))
    return false;
  // An expression's SPEC names the kind its operations make; the plan's kind may be a wider
  // one of the same form.
  if (std::string_view(plan.Kind(spec.Kind)->SpecHead) != plan.Kind(kept.Type)->SpecHead)
    return false;
  // A form without arguments carries no task to restore: it is generated again (the game's
  // program is put back into the memo).
  const bool generated = plan.Kind(spec.Kind)->SpecParts < 0;
  const TKeptTask before{{}, plan.CurrentTaskType, plan.TaskInBlockNumber, plan.TaskNumber};
  if (!generated && !IsOk(ApplyTaskSpec(std::move(spec), ctx_.Assignments, ctx_.Machine))) {
    // The plan's first task comes instead.
    plan.CurrentTaskType = before.Type;
    plan.TaskInBlockNumber = before.InBlock;
    plan.TaskNumber = before.Number;
    return false;
  }
  plan.CurrentTaskType = kept.Type;
  plan.TaskInBlockNumber = kept.InBlock;
  plan.TaskNumber = kept.Number;
  if (generated) return IsOk(ctx_.Assignments.Generate());
  ctx_.TaskForm->Execute();
  return true;
}

void TMainForm::EndSession() {
  if (ProgramChanged) KeepProgram();
  sessionEnding_ = true;
  close();
}

// Called once from the constructor.
void TMainForm::InstallSessionEnd() {
  keepTimer_.setSingleShot(true);
  keepTimer_.setInterval(KeepDelayMs);
  connect(&keepTimer_, &QTimer::timeout, this, [this] { KeepProgram(); });
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
    if (ProgramChanged) KeepProgram();
    sessionEnding_ = true;
  });
  if (ctx_.Paths.StateDir.isEmpty() || termPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, termPipe) != 0) return;
  auto* notifier = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    [[maybe_unused]] ssize_t n = ::read(termPipe[0], &byte, 1);
    EndSession();
  });
  struct sigaction action {};
  action.sa_handler = OnTerm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void TMainForm::OpenMenuBar() {
  for (QAction* action : menuBar()->actions())
    if (action->menu() && action->isVisible()) {
      // The keys stay with the widget that had them: the open menu takes them while it is
      // shown, and Esc gives them back to the editor (the menu bar, given the focus here, kept
      // them after the menu closed).
      menuBar()->setActiveAction(action);
      return;
    }
}

} // namespace tarvel
