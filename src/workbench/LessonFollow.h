#pragma once
// The workbench following the teacher's lesson: once start-up has read the settings, the lesson
// follower asks the classroom server for its lesson; a lesson that arrives replaces the plan and
// starts its first task (the program in the editor stays), told in one line of the message area.
// A run in progress, or a solved task's pause, is let finish first.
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

private:
  void Apply();

  TAppContext& ctx_;
  TDataFiles installed_;
  TLessonFollower follower_;
  std::optional<TTaskCatalogue> pending_;
  QTimer retry_;
};

// The lines the pupil is shown.
inline const char* const LessonTakenLine =
    "Учитель прислал новый урок: задания начаты заново, программа в редакторе сохранена";
inline const char* const LessonKeptLine = ". Задания идут по прежнему плану";

} // namespace tarvel
