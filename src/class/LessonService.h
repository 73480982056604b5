#pragma once
// The lesson served to the class: a lesson file checked as the workbench reads its plan, served
// with the data files it names to every workbench that asks, and served again when the file
// changes on disk. Which pupil took which lesson, and why one refused it, is kept by address.
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>

#include "Lesson.h"

namespace tarvel {

class TClassroomServer;

class TLessonService : public QObject {
  Q_OBJECT
public:
  explicit TLessonService(QObject* parent = nullptr);

  // Answers lesson requests ahead of the commands the server handled so far (the roster's).
  void Attach(TClassroomServer& server);
  // Loads, checks and serves the file; "Ok" or the Russian reason, the lesson served so far
  // staying when it cannot be read.
  Status Publish(const QString& path);
  void Withdraw();
  const TLesson& Lesson() const { return lesson_; }
  QString Version() const { return QString::fromStdString(lesson_.Version()); }
  const QString& Path() const { return path_; }

  struct TPupilLesson {
    QString Version; // the lesson the workbench has (taken or refused)
    QString Refused; // why it refused that one, or empty
    QDateTime At;
  };
  const QMap<QString, TPupilLesson>& Pupils() const { return pupils_; }
  int TakenBy() const; // workbenches whose lesson is the one served

signals:
  void Published(const QString& path, const QString& version);
  // A published file changed on disk and could not be read again.
  void PublishFailed(const QString& reason);
  void PupilChanged(const QString& address);
  void PupilRefused(const QString& address, const QString& reason);

private:
  bool Take(const std::string& command, const QHostAddress& from, QByteArray& reply);

  TLesson lesson_;
  QByteArray reply_; // the encoded lesson, made once per publication
  QString path_;
  QFileSystemWatcher watcher_;
  QMap<QString, TPupilLesson> pupils_;
};

} // namespace tarvel
