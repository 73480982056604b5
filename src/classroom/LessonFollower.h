#pragma once
// The workbench's side of a lesson set on the teacher's computer: asks the classroom server for
// the lesson at start and every few seconds after, so that a lesson the teacher publishes
// reaches the pupil within PollMs and a bit. A lesson is checked by reading its plan exactly as
// the workbench reads its own settings; one that cannot be read is refused (the reason goes back
// to the teacher with the next request) and the pupil keeps the plan in force. A server that
// keeps sending lessons to refuse is asked after a pause growing from FirstPauseMs to
// LongestPauseMs; a lesson's files live in one folder per version, removed when replaced (one
// step late: a run of the replaced lesson may still be reading) and at the end, and nothing of
// a refused lesson is kept. A lesson reads no file but those that travelled with it and the
// installation's own.
#include <QDir>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "Lesson.h"
#include "lib/Status.h"
#include "tasks/TaskCatalogue.h"

class QTcpSocket;

namespace tarvel {

class TLogger;
struct TNetworkSettings;

inline const QString LessonFolderPrefix = QStringLiteral("tarvel-lesson-");
inline const QString LessonFolderOwnerFile = QStringLiteral("owner.pid");

// Removes the lesson folders in Temp whose workbench is gone (its process no longer runs): a
// workbench that crashed or was killed leaves its folder behind. Folders of running workbenches,
// of other users and without an owner file stay. Returns how many were removed.
int RemoveOrphanLessonFolders(const QString& temp);

class TLessonFollower : public QObject {
  Q_OBJECT
public:
  // Settings are read at each request; FindDataFile finds a data file the lesson does not carry
  // (the game program, a dictionary of the installation) among the installation's files only.
  TLessonFollower(const TNetworkSettings& settings,
                  std::function<std::string(const std::string&)> findDataFile,
                  TLogger* logger = nullptr, QObject* parent = nullptr);
  ~TLessonFollower() override;

  static constexpr int PollMs = 5000;
  static constexpr int ExchangeTimeoutMs = 3000;
  static constexpr int FirstPauseMs = 2000;
  static constexpr int LongestPauseMs = 60000;

  // Asks now, then every PollMs. Does nothing without a server in the settings.
  void Start();
  void Stop();
  // Asks once now (the timer keeps going).
  void Ask();
  QTimer& PollTimer() { return poll_; }
  // A request is on its way or its reply not yet handled.
  bool Asking() const { return socket_ != nullptr; }
  const std::string& Version() const { return version_; }
  // The folder of the lesson in force; empty before the first.
  const QString& Folder() const { return current_; }
  // The folder all lessons' folders are made in, removed at the end.
  QString BaseFolder() const { return folder_.path(); }

  // The monitor a lesson's cells and words must fit (the workbench's own).
  TLessonMonitor Monitor;
  // The identity, token and seed the server gave with the lesson taken last (empty from a
  // server that does not give them: the lesson is then followed as the workbench's own plan).
  const TLessonGrant& Grant() const { return grant_; }
  // The workbench's token, sent with every request; the server's first reply gives it. Kept by
  // the owner across starts, so a restarted workbench is the same pupil's.
  std::string Token;

  // Makes the catalogue a lesson's plan is read into (the computer's address, the monitor's
  // width already set, as at start-up); null: a fresh catalogue.
  std::function<void(TTaskCatalogue&)> Prepare;

signals:
  // A lesson whose plan was read; the catalogue is the plan to take.
  void LessonArrived(const tarvel::TTaskCatalogue& catalogue);
  // A lesson that cannot be read, with its Russian reason; nothing else changed.
  void LessonRefused(const QString& reason);

private:
  void Replied(const std::string& reply);
  void Refuse(const std::string& reason);
  void Pause();
  void Settle();
  void Log(const std::string& line);

  const TNetworkSettings& settings_;
  std::function<std::string(const std::string&)> find_;
  TLogger* logger_;
  QTimer poll_;
  std::unique_ptr<QTcpSocket> socket_;
  QTimer deadline_;
  std::string buffer_;
  std::string version_; // the lesson taken or refused last
  std::string taken_;   // the lesson in force
  std::string refused_; // sent back with the next request
  int pause_ = FirstPauseMs;
  TLessonGrant grant_;
  // "tarvel-lesson-XXXXXX" in the temporary folder, with the owner's process id in it, so that the
  // next workbench can remove what a crashed one left (see RemoveOrphanLessonFolders).
  QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/") + LessonFolderPrefix +
                        QStringLiteral("XXXXXX")};
  QString current_, previous_;
};

} // namespace tarvel
