#include "LessonFollow.h"

#include <QAction>

#include "AppContext.h"
#include "MainForm.h"
#include "TaskFlow.h"

namespace tarvel {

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
            Apply();
          });
  connect(&follower_, &TLessonFollower::LessonRefused, this, [this](const QString& reason) {
    if (ctx_.MainForm) ctx_.MainForm->ShowError(reason + QString::fromUtf8(LessonKeptLine));
  });
  connect(ctx_.MainForm.get(), &TMainForm::StartupFinished, &follower_,
          &TLessonFollower::Start);
}

TLessonFollow::~TLessonFollow() = default;

void TLessonFollow::Apply() {
  if (!pending_) return;
  TMainForm& form = *ctx_.MainForm;
  const TProgramState state = form.RunControl().ProgramState();
  // A run, or the pause after a solved task (the commands are off), finishes first.
  if (state == psRunning || state == psRunningFast || !form.StartAction->isEnabled()) {
    retry_.start();
    return;
  }
  ctx_.TaskCatalogue = *pending_;
  pending_.reset();
  form.DropKeptTask();
  form.ShowMsg(QString::fromUtf8(LessonTakenLine));
  // Before the first task was shown, the first-task timer shows the lesson's.
  if (form.FirstTaskTimer().isActive()) return;
  if (ITaskFlow* flow = ctx_.TaskFlow()) flow->ShowFirstTask();
}

} // namespace tarvel
