#pragma once
// Every judged run's program kept on the teacher's computer: a folder per lesson (named by the
// date and time it began), in it a folder per pupil, in that a file per attempt named by its
// number, the task, its kind and the verdict, and "попытки.csv" with the reasons and each task's
// --task form, so that any program can be checked again with tarvel-run. The statuses are only
// looked at: the roster still takes them.
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <string>

namespace tarvel {

class TClassroomServer;

class TLessonArchive : public QObject {
  Q_OBJECT
public:
  explicit TLessonArchive(QString root, QObject* parent = nullptr);

  // Bounds against a flood: pupils per lesson, attempts kept per pupil.
  static constexpr int MaxPupils = 200;
  static constexpr int MaxAttempts = 1000;

  void Attach(TClassroomServer& server);
  // A new lesson folder from the next attempt on (a lesson published, the program started).
  void NewLesson(const QDateTime& start = QDateTime::currentDateTime());
  QString Folder() const { return folder_; }
  // Looks at one command; the stored file's path, or empty.
  QString Look(const std::string& command, const QHostAddress& from);

signals:
  void Stored(const QString& path);

private:
  QString root_;
  QString folder_;
  QHash<QString, int> last_; // pupil and session: the last attempt stored
};

// A name safe as a folder or file name on any system: no separators or reserved characters.
QString SafeFileName(const QString& name);

} // namespace tarvel
