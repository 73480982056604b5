#include "ClassProgress.h"

#include "tasks/TaskSpec.h"

#include <QBuffer>
#include <algorithm>
#include <cstring>
#include <QImage>
#include <QRandomGenerator>
#include <QSysInfo>

#include "AppContext.h"
#include "LessonFollow.h"
#include "MainForm.h"
#include "machine/MonitorColors.h"

namespace tarvel {

namespace {

std::string LoginName() {
  QString name = qEnvironmentVariable("USER");
  if (name.isEmpty()) name = qEnvironmentVariable("USERNAME");
  return name.toStdString();
}

// The machine's pixels, one picture pixel each, in the monitor's colours; halved until the
// picture is small enough to send.
std::string MonitorPng(const std::string& video, int32_t width, int32_t height,
                       int32_t widthBytes) {
  QImage image(width, height, QImage::Format_Mono);
  image.setColorTable(
      {0xFF000000u | RgbFromBgr(ScreenColor), 0xFF000000u | RgbFromBgr(PixelColor)});
  image.fill(0);
  for (int32_t y = 0; y < height; ++y) {
    const size_t from = size_t(y) * size_t(widthBytes);
    if (from >= video.size()) break;
    const size_t n =
        std::min({size_t(widthBytes), size_t(image.bytesPerLine()), video.size() - from});
    memcpy(image.scanLine(y), video.data() + from, n);
  }
  for (;;) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (size_t(png.size()) <= MaxPupilMonitorPng || image.width() < 2) return png.toStdString();
    image = image.scaled(image.size() / 2);
  }
}

} // namespace

TClassProgress::TClassProgress(TAppContext& context)
    : ctx_(context), reporter_(std::make_unique<TProgressReporter>(&context.Logger)),
      host_(CutUtf8(QSysInfo::machineHostName().toStdString(), MaxPupilShortField, false)),
      login_(CutUtf8(LoginName(), MaxPupilShortField, false)) {
  session_ = QString::number(QRandomGenerator::global()->generate64(), 16).toStdString();
  connect(ctx_.MainForm.get(), &TMainForm::RunEnded, this, &TClassProgress::RunEnded);
  ctx_.Assignments.Judged = [this](const TTaskResult& r) { Judged(r); };
  watch_.setInterval(WatchIntervalMs);
  connect(&watch_, &QTimer::timeout, this, &TClassProgress::Watch);
  watch_.start();
}

TClassProgress::~TClassProgress() {
  ctx_.Assignments.Judged = nullptr;
  reporter_.reset(); // the thread ends before the snapshots it may still hold
}

bool TClassProgress::Enabled() const {
  const TNetworkSettings& n = ctx_.Classroom;
  return ctx_.MainForm->StartupDone() && n.ReportProgress && !n.MentorixServerAddress.empty() &&
         !reporter_->Stopped();
}

void TClassProgress::RunEnded() {
  if (!Enabled()) return;
  PostStatus();
  PostMonitor();
  PostProgram();
}

void TClassProgress::Judged(const TTaskResult& result) {
  if (!result.Judged) return; // every task is done: nothing was judged
  verdictTask_ = ctx_.TaskCatalogue.TaskNumber;
  ++attempt_;
  const std::string program = ctx_.MainForm->EditorText();
  const std::string spec = TaskSpecOf(ctx_.Assignments);
  attemptProgram_ = CutUtf8(program, MaxPupilProgram);
  attemptKind_ = ctx_.TaskCatalogue.CurrentTaskType;
  attemptSpec_ = CutUtf8(spec, MaxPupilShortField);
  attemptLesson_ = LessonId();
  verdict_ = result.Passed ? "accepted" : "refused";
  reason_ = CutUtf8(result.Reason, MaxPupilTextField);
  if (result.Passed) {
    ++done_;
    // A cut program would be judged as another one: one too long goes without it.
    const bool tooLong = program.size() > MaxPupilProgram || spec.size() > MaxPupilShortField;
    accepted_.push_back(
        {{verdictTask_, ctx_.TaskCatalogue.CurrentTaskType, 0, TaskText()},
         {verdictTask_, tooLong ? std::string() : spec, tooLong ? std::string() : program, tooLong},
         std::chrono::steady_clock::now(),
         LessonId()});
    if (accepted_.size() > MaxPupilAccepted) accepted_.pop_front();
  }
  if (Enabled()) PostStatus();
}

void TClassProgress::Watch() {
  if (!Enabled()) return;
  if (std::chrono::steady_clock::now() - lastStatus_ >=
      std::chrono::milliseconds(RepeatIntervalMs)) {
    RunEnded();
    return;
  }
  if (ctx_.TaskCatalogue.TaskNumber != shownTask_) PostStatus();
  const TMachine& m = ctx_.Machine;
  const std::string video(reinterpret_cast<const char*>(m.TheMemory.data()) + VideoMemoryStart,
                          m.VisibleVideoBytes());
  if (video != shownMonitor_) PostMonitor();
}

std::string TClassProgress::LessonId() const {
  return ctx_.Lesson ? ctx_.Lesson->LessonId() : std::string();
}

std::string TClassProgress::Token() const {
  return ctx_.Lesson ? ctx_.Lesson->Token() : std::string();
}

TPupilMessage TClassProgress::Message(const std::string& head) const {
  TPupilMessage m;
  m.Head = head;
  m.Add("session", session_);
  // In a lesson the server hands out, the workbench is known by its token and every message
  // names the lesson.
  if (const std::string token = Token(); !token.empty()) m.Add("token", token);
  if (const std::string lesson = LessonId(); !lesson.empty()) m.Add("lesson", lesson);
  m.Add("address", CutUtf8(ctx_.TaskCatalogue.ClientIP, MaxPupilShortField, false));
  m.Add("host", host_);
  m.Add("login", login_);
  return m;
}

std::string TClassProgress::TaskText() const {
  const TTaskView view = ctx_.Assignments.View();
  if (!view.KnownKind) return view.Number > 0 ? AllTasksCompleteMessage : std::string();
  std::string text;
  for (const std::string& line : view.Lines) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    if (!text.empty()) text += ' ';
    text += line;
  }
  return CutUtf8(text, MaxPupilTextField);
}

void TClassProgress::PostStatus() {
  const TTaskCatalogue& c = ctx_.TaskCatalogue;
  shownTask_ = c.TaskNumber;
  const auto now = std::chrono::steady_clock::now();
  lastStatus_ = now;
  TPupilMessage m = Message(PupilStatusCommand);
  m.Add("task", std::to_string(c.TaskNumber));
  m.Add("kind", std::to_string(c.CurrentTaskType));
  m.Add("text", TaskText());
  m.Add("done", std::to_string(done_));
  m.Add("verdict", verdict_);
  m.Add("verdict-task", std::to_string(verdictTask_));
  m.Add("reason", reason_);
  // A run judged in the previous lesson is not repeated as one of this lesson's attempts.
  if (attempt_ > 0 && attemptLesson_ == LessonId()) {
    m.Add("attempt", std::to_string(attempt_));
    m.Add("attempt-kind", std::to_string(attemptKind_));
    m.Add("attempt-spec", attemptSpec_);
    m.Add("program", attemptProgram_);
  }
  const TProgramState state = ctx_.MainForm->RunControl().ProgramState();
  m.Add("state", ProgramStateNames[size_t(state)]);
  // The run's message line keeps "Выполнение..." after a run that ended normally: the teacher is
  // told the state instead.
  std::string message = ctx_.MainForm->MsgText().toStdString();
  if (state != psRunning && state != psRunningFast && message == ProgramStateNames[psRunning])
    message.clear();
  m.Add("message", CutUtf8(message, MaxPupilTextField));
  // How long this workbench has run: a restarted server keeps the time a pupil has been stuck.
  m.Add("running", std::to_string(std::min<int64_t>(
                       MaxAcceptedAgeSeconds,
                       std::chrono::duration_cast<std::chrono::seconds>(now - started_).count())));
  while (!accepted_.empty() &&
         now - accepted_.front().At > std::chrono::seconds(MaxAcceptedAgeSeconds))
    accepted_.pop_front();
  for (TAccepted a : accepted_) {
    a.Task.AgeSeconds = std::chrono::duration_cast<std::chrono::seconds>(now - a.At).count();
    m.Add("accepted", EncodeAcceptedTask(a.Task));
  }
  // Each one's lesson, in the same order: the previous lesson's stay its own after a change.
  if (!Token().empty())
    for (const TAccepted& a : accepted_) m.Add("accepted-lesson", a.Lesson);
  // The programs of the newest accepted tasks, as many as a message holds: an older one was sent
  // with the statuses right after its judgement.
  size_t length = EncodePupilMessage(m).size();
  constexpr size_t Room = MaxPupilCommandLength - 1024; // the block's own head
  for (auto a = accepted_.rbegin(); a != accepted_.rend(); ++a) {
    TPupilMessage one;
    one.Add(AcceptedCheckKey, EncodeAcceptedCheck(a->Check));
    const size_t more = EncodePupilMessage(one).size();
    if (length + more > Room) break;
    length += more;
    m.Fields.push_back(std::move(one.Fields.front()));
  }
  const TNetworkSettings& n = ctx_.Classroom;
  reporter_->Post(TProgressReporter::slStatus, n.MentorixServerAddress,
                  quint16(QString::fromStdString(n.MentorixPort).toUInt()),
                  [text = EncodePupilMessage(m)] { return text; });
}

void TClassProgress::PostMonitor() {
  const TMachine& m = ctx_.Machine;
  std::string video(reinterpret_cast<const char*>(m.TheMemory.data()) + VideoMemoryStart,
                    m.VisibleVideoBytes());
  shownMonitor_ = video;
  TPupilMessage message = Message(PupilMonitorCommand);
  message.Add("width", std::to_string(m.MonitorWidth));
  message.Add("height", std::to_string(m.MonitorHeight));
  const TNetworkSettings& n = ctx_.Classroom;
  reporter_->Post(TProgressReporter::slMonitor, n.MentorixServerAddress,
                  quint16(QString::fromStdString(n.MentorixPort).toUInt()),
                  [message, video = std::move(video), w = m.MonitorWidth, h = m.MonitorHeight,
                   wb = m.MonitorWidthBytes] {
                    // A retry builds it again: the picture goes into a copy.
                    TPupilMessage full = message;
                    full.Add("png", Base64Encode(MonitorPng(video, w, h, wb)));
                    return EncodePupilMessage(full);
                  });
}

void TClassProgress::PostProgram() {
  TPupilMessage m = Message(PupilProgramCommand);
  m.Add("program", CutUtf8(ctx_.MainForm->EditorText(), MaxPupilProgram));
  const TNetworkSettings& n = ctx_.Classroom;
  reporter_->Post(TProgressReporter::slProgram, n.MentorixServerAddress,
                  quint16(QString::fromStdString(n.MentorixPort).toUInt()),
                  [text = EncodePupilMessage(m)] { return text; });
}

} // namespace tarvel
