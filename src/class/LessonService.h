#pragma once
// The lesson served to the class: a lesson file checked as the workbench reads its plan, served
// with the data files it names to every workbench that asks, and served again when the file
// changes on disk. A lesson has an identity, the time it was first published: its text and files
// are kept in its folder under the lessons' root with the identity of the current one, so that a
// restarted server resumes it, and publishing it unchanged again continues it. Each workbench
// that knows lessons by identity is given a token and the seed its tasks are made from; the
// server makes any pupil's task at any place of any kept lesson from them. Which workbench took
// which lesson, and why one refused it, is kept by token (by address for an earlier workbench).
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "Lesson.h"
#include "tasks/LessonTasks.h"

namespace tarvel {

class TClassroomServer;
class TMachine;
class TTaskCatalogue;

class TLessonService : public QObject {
  Q_OBJECT
public:
  // Root: the folder of the lessons' folders (the archive's); empty keeps nothing on disk.
  explicit TLessonService(QString root = {}, QObject* parent = nullptr);
  ~TLessonService() override;

  // Answers lesson requests ahead of the commands the server handled so far (the roster's).
  void Attach(TClassroomServer& server);
  // Loads, checks and serves the file; "Ok" or the Russian reason, the lesson served so far
  // staying when it cannot be read.
  Status Publish(const QString& path);
  // Serves again the lesson current when the server stopped, when its folder still holds it.
  Status Resume();
  void Withdraw();
  const TLesson& Lesson() const { return lesson_; }
  QString Version() const { return QString::fromStdString(lesson_.Version()); }
  const QString& Path() const { return path_; }
  // The identity of the lesson served ("20261217-104000"), empty for none.
  const QString& LessonId() const { return id_; }
  // When the lesson served was first published.
  QDateTime Started() const;
  // The folder a lesson's own files are kept in.
  QString LessonFolder(const QString& id) const;
  // Finds a data file as publishing does: beside the lesson, else the installation's copy.
  static std::function<std::string(const std::string&)> FindAsPublished(const QString& lessonPath);

  // The task given at Place of lesson Id to the workbench with Token whose computer calls
  // itself Address, made on Machine (the settings the server checks programs with).
  Status GivenTask(const QString& id, const QString& token, const QString& address, int place,
                   const TMachine& machine, TLessonPlace& task);
  // The kind at each place of lesson Id's plan for a computer (empty when the lesson is not kept).
  QList<int> PlanKinds(const QString& id, const QString& address);

  struct TPupilLesson {
    QString Version; // the lesson the workbench has (taken or refused)
    QString Refused; // why it refused that one, or empty
    QDateTime At;
    QString Address;
    QString Token; // empty: a workbench that does not know lessons by identity
  };
  // By token, else by address.
  const QMap<QString, TPupilLesson>& Pupils() const { return pupils_; }
  int TakenBy() const; // workbenches whose lesson is the one served

  // Workbenches known by token at most (a flood of first requests is refused).
  static constexpr int MaxWorkbenches = 2000;

signals:
  void Published(const QString& path, const QString& version);
  // A published file changed on disk and could not be read again.
  void PublishFailed(const QString& reason);
  void PupilChanged(const QString& address);
  void PupilRefused(const QString& address, const QString& reason);

private:
  bool Take(const std::string& command, const QHostAddress& from, QByteArray& reply);
  void Serve(TLesson lesson, const QString& id, const QDateTime& started);
  // The plan of a kept lesson as the computer Address reads it, or null.
  const TTaskCatalogue* Plan(const QString& id, const QString& address, int32_t monitorWidth,
                            Status& error);

  QString root_;
  TLesson lesson_;
  QString id_;
  std::string idVersion_; // the version of lesson id_ (kept when it is withdrawn)
  QDateTime started_;
  QString path_;
  QFileSystemWatcher watcher_;
  QMap<QString, TPupilLesson> pupils_;
  QHash<QString, std::shared_ptr<TTaskCatalogue>> plans_; // lesson and address
};

} // namespace tarvel
