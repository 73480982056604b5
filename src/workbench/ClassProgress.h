#pragma once
// The pupil's side of the class view: after every run, after every judgement and every 2 s while
// the task or the monitor changes, what the teacher's server shows of this pupil is handed to the
// progress reporter, and everything again every 30 s, so that a restarted server shows the pupil
// who sits and thinks within a minute. Only snapshots are taken here (a copy of the video bytes, a
// few texts); the picture is encoded and sent on the reporter's thread.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "PupilProtocol.h"
#include "ProgressReporter.h"
#include "tasks/TaskKind.h"

namespace tarvel {

class TAppContext;

class TClassProgress : public QObject {
  Q_OBJECT
public:
  explicit TClassProgress(TAppContext& context);
  ~TClassProgress() override;

  // How often the monitor and the task are looked at while nothing else is sent.
  static constexpr int WatchIntervalMs = 2000;
  // Everything is sent again this often while nothing changes (tests shorten it).
  int RepeatIntervalMs = 30000;
  // Accepted tasks older than this are no longer repeated: the server refuses them.
  static constexpr int64_t MaxAcceptedAgeSeconds = 12 * 3600;

  TProgressReporter& Reporter() { return *reporter_; }
  QTimer& WatchTimer() { return watch_; }

  void RunEnded();
  void Judged(const TTaskResult& result);
  void Watch();

private:
  bool Enabled() const;
  void PostStatus();
  void PostMonitor();
  void PostProgram();
  // Identity fields every message starts with.
  TPupilMessage Message(const std::string& head) const;
  std::string TaskText() const;

  struct TAccepted {
    TAcceptedTask Task;
    TAcceptedCheck Check; // the SPEC and program the server runs again
    std::chrono::steady_clock::time_point At;
    std::string Lesson{}; // the lesson it was given in (empty: the workbench's own plan)
  };
  // The lesson in force and the workbench's token, as the lesson follower has them.
  std::string LessonId() const;
  std::string Token() const;

  TAppContext& ctx_;
  std::unique_ptr<TProgressReporter> reporter_;
  QTimer watch_;
  std::string session_;
  std::string host_;
  std::string login_;
  std::deque<TAccepted> accepted_; // the latest accepted tasks, repeated in every status
  int32_t done_ = 0;
  // The last judged run, repeated in every status so that the teacher's computer keeps each
  // attempt's program once (by its number) even when a status is replaced before it is sent.
  int32_t attempt_ = 0;
  int32_t attemptKind_ = 0;
  std::string attemptProgram_;
  std::string attemptSpec_;
  std::string attemptLesson_; // the lesson the run was judged in
  std::string verdict_; // "", "accepted", "refused"
  std::string reason_;
  int32_t verdictTask_ = 0;
  int32_t shownTask_ = -1; // the task number of the last status sent
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastStatus_{};
  std::string shownMonitor_; // the video bytes of the last monitor sent
};

} // namespace tarvel
