#pragma once
// Every judged run's program kept on the teacher's computer: a folder per lesson (named by the
// date and time it began), in it a folder per pupil, in that a file per attempt named by its
// number, the task, its kind and the verdict, and "попытки.csv" with the reasons and each task's
// --task form, so that any program can be checked again with tarvel-run. The statuses are only
// looked at: the roster still takes them.
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace tarvel {

class TClassroomServer;

// One judged run of the lesson, as the summary of the lesson counts it.
struct TAttempt {
  int Number = 0; // the workbench's count of judged runs
  QDateTime Time;
  int Task = 0;
  int Kind = 0;
  bool Accepted = false;
  QString Reason;
  QString Spec; // the task's --task form
};

// A pupil of the current lesson: who, since when, and every judged run.
struct TLessonPupil {
  QString Host;
  QString Login;
  QString Address;
  QString Folder; // the pupil's folder, chosen at the first attempt and kept for the lesson
  QDateTime FirstSeen;
  QDateTime LastSeen;
  QList<TAttempt> Attempts;
};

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
  QDateTime Started() const { return started_; }
  // The pupils of the current lesson, by the computer and login (in their folder names' form).
  const QMap<QString, TLessonPupil>& Pupils() const { return pupils_; }
  // The teacher's name for a pupil (host name or address, login), named in the pupil's folder.
  std::function<QString(const QString& computer, const QString& login)> NameOf;
  // Looks at one command; the stored file's path, or empty.
  QString Look(const std::string& command, const QHostAddress& from);

signals:
  void Stored(const QString& path);
  // The summary of the lesson changed: an attempt kept, a pupil seen, a new lesson begun.
  void Changed();

private:
  QString root_;
  QString folder_;
  QDateTime started_;
  QMap<QString, TLessonPupil> pupils_;
  QHash<QString, int> last_; // pupil and session: the last attempt stored
};

// A name safe as a folder or file name on any system: no separators or reserved characters.
QString SafeFileName(const QString& name);
// The kind's name as a teacher reads it ("Сложение"), or "вид N" for a number that is no kind.
QString KindTitle(int kind);

} // namespace tarvel
