#include "LessonFollow.h"

#include <QAction>
#include <QDir>
#include <QSettings>

#include "AppContext.h"
#include "MainForm.h"
#include "TaskFlow.h"
#include "TaskForm.h"
#include "tasks/LessonTasks.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

namespace {
const QString StateFile = QStringLiteral("lesson.ini");
}

TLessonFollow::TLessonFollow(TAppContext& context)
    : ctx_(context),
      // A lesson's own files travel with it; otherwise only the installation's are read, never
      // the working folder's (it may be the pupil's home).
      installed_(context.DataFiles.ExecutableDir(), context.DataFiles.ExecutableDir() + "/tarvel"),
      follower_(
          context.Classroom, [this](const std::string& name) { return installed_.Find(name); },
          &context.Logger) {
  follower_.Prepare = [this](TTaskCatalogue& c) {
    c.ClientIP = ctx_.TaskCatalogue.ClientIP;
    c.TestMode = ctx_.TaskCatalogue.TestMode;
    c.DeriveFromMonitorWidth(ctx_.Machine.MonitorWidth);
    follower_.Monitor = {ctx_.Machine.MonitorWidth, ctx_.Machine.MonitorHeight};
  };
  retry_.setSingleShot(true);
  retry_.setInterval(RetryMs);
  connect(&retry_, &QTimer::timeout, this, &TLessonFollow::Apply);
  connect(&follower_, &TLessonFollower::LessonArrived, this,
          [this](const TTaskCatalogue& catalogue) {
            pending_ = catalogue;
            pendingGrant_ = follower_.Grant();
            Apply();
          });
  connect(&follower_, &TLessonFollower::LessonRefused, this, [this](const QString& reason) {
    if (ctx_.MainForm) ctx_.MainForm->ShowError(reason + QString::fromUtf8(LessonKeptLine));
  });
  // The lesson is asked for as soon as the settings are read, not after the pupil answered the
  // question about an unsaved program.
  connect(ctx_.MainForm.get(), &TMainForm::SettingsRead, this, [this] {
    ReadKept();
    follower_.Start();
  });
  connect(ctx_.MainForm.get(), &TMainForm::StartupFinished, this, [this] {
    if (follower_.PollTimer().isActive()) return;
    ReadKept();
    follower_.Start();
  });
  if (ctx_.TaskForm)
    ctx_.TaskForm->LessonSource = [this]() -> std::optional<Status> {
      if (lesson_.Empty()) return std::nullopt;
      return NextLessonTask();
    };
}

TLessonFollow::~TLessonFollow() {
  if (ctx_.TaskForm) ctx_.TaskForm->LessonSource = nullptr;
}

// What the workbench last had in a lesson: its token (the same pupil to the server), the lesson
// and the place.
void TLessonFollow::ReadKept() {
  if (ctx_.Paths.StateDir.isEmpty()) return;
  QSettings kept(QDir(ctx_.Paths.StateDir).filePath(StateFile), QSettings::IniFormat);
  const std::string token = kept.value("token").toString().toStdString();
  if (ValidLessonToken(token)) follower_.Token = token;
  keptLesson_ = kept.value("lesson").toString().toStdString();
  keptPlace_ = kept.value("place").toInt();
}

void TLessonFollow::Remember(int32_t place) {
  if (ctx_.Paths.StateDir.isEmpty() || !QDir().mkpath(ctx_.Paths.StateDir)) return;
  QSettings kept(QDir(ctx_.Paths.StateDir).filePath(StateFile), QSettings::IniFormat);
  kept.setValue("token", QString::fromStdString(follower_.Token));
  kept.setValue("lesson", QString::fromStdString(lesson_.Lesson));
  kept.setValue("place", place);
  keptLesson_ = lesson_.Lesson;
  keptPlace_ = place;
}

void TLessonFollow::Apply() {
  if (!pending_) return;
  TMainForm& form = *ctx_.MainForm;
  const TProgramState state = form.RunControl().ProgramState();
  // A run, or the pause after a solved task (the commands are off), finishes first.
  if (state == psRunning || state == psRunningFast || !form.StartAction->isEnabled()) {
    retry_.start();
    return;
  }
  const TLessonGrant grant = pendingGrant_;
  // The lesson in force sent again: the pupil goes on.
  if (!grant.Empty() && grant.Lesson == lesson_.Lesson) {
    pending_.reset();
    return;
  }
  const bool hadTasks = ctx_.TaskCatalogue.TaskNumber > 0 || !lesson_.Empty();
  // A restarted workbench in the lesson it had: its task and place are kept.
  const bool resumed = !grant.Empty() && grant.Lesson == keptLesson_ && lesson_.Empty();
  ctx_.TaskCatalogue = *pending_;
  plan_ = *pending_;
  pending_.reset();
  lesson_ = grant;
  resumeAt_ = resumed ? keptPlace_ : 0;
  if (!grant.Empty()) Remember(resumed ? keptPlace_ : 0);
  if (!resumed) form.DropKeptTask();
  if (hadTasks && !resumed) form.ShowMsg(QString::fromUtf8(LessonTakenLine));
  // Before the first task was shown, the first-task timer shows the lesson's.
  if (form.FirstTaskTimer().isActive() || !form.StartupDone()) return;
  if (ITaskFlow* flow = ctx_.TaskFlow()) flow->ShowFirstTask();
}

Status TLessonFollow::NextLessonTask() {
  TTaskCatalogue& c = ctx_.TaskCatalogue;
  const int32_t target = std::max(c.TaskNumber + 1, resumeAt_);
  resumeAt_ = 0;
  Status s = kOk;
  while (c.TaskNumber < target && IsOk(s)) s = c.SelectNextTask();
  if (!IsOk(s)) return s;
  // The place's task as the server makes it: the generator, seeded for the place, after the
  // letters the plan's order leaves it to avoid.
  TLessonPlace place;
  s = LessonPlace(plan_, ctx_.Machine, lesson_.Seed, c.TaskNumber, place);
  if (!IsOk(s)) return s;
  ctx_.Assignments.SetState(place.Previous);
  ctx_.Random.seed(LessonPlaceSeed(lesson_.Seed, c.TaskNumber));
  s = ctx_.Assignments.Generate();
  if (IsOk(s)) Remember(c.TaskNumber);
  return s;
}

} // namespace tarvel
