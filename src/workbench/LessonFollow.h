#pragma once
// The workbench following the teacher's lesson: once start-up has read the settings (before the
// question about an unsaved program), the lesson follower asks the classroom server for its
// lesson; a lesson that arrives replaces the plan and starts its first task (the program in the
// editor stays), told in one line of the message area when it replaced tasks the pupil had. A
// run in progress, or a solved task's pause, is let finish first. In a lesson the server gives
// an identity, each task at each place is made from the seed it gave this workbench, as the
// server makes it; the token, the lesson and the place are kept in the pupil's state folder, so
// a restarted workbench goes on where it was in the same lesson.
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "LessonFollower.h"
#include "app/DataFiles.h"

namespace tarvel {

class TAppContext;

class TLessonFollow : public QObject {
  Q_OBJECT
public:
  explicit TLessonFollow(TAppContext& context);
  ~TLessonFollow() override;

  TLessonFollower& Follower() { return follower_; }
  // How often a lesson waiting for a run to end looks again.
  static constexpr int RetryMs = 300;

  // The lesson in force (its identity, empty for the workbench's own plan or a lesson of a server
  // without identities) and the workbench's token.
  const std::string& LessonId() const { return lesson_.Lesson; }
  const std::string& Token() const { return follower_.Token; }

private:
  void Apply();
  // The next task of a lesson with an identity: the place after the current one (or the place
  // a restarted workbench had reached), made from the seed.
  Status NextLessonTask();
  void Remember(int32_t place);
  void ReadKept();

  TAppContext& ctx_;
  TDataFiles installed_;
  TLessonFollower follower_;
  std::optional<TTaskCatalogue> pending_;
  TLessonGrant pendingGrant_;
  TLessonGrant lesson_;       // in force
  TTaskCatalogue plan_;       // the lesson's plan as it arrived
  std::string keptLesson_;    // the lesson the state folder names
  int32_t keptPlace_ = 0;     // its place there
  int32_t resumeAt_ = 0;      // the place the first task of a resumed lesson goes to
  QTimer retry_;
};

// The lines the pupil is shown.
inline const char* const LessonTakenLine =
    "Учитель прислал новый урок: задания начаты заново, программа в редакторе сохранена";
inline const char* const LessonKeptLine = ". Задания идут по прежнему плану";

} // namespace tarvel
