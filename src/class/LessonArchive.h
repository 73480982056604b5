#pragma once
// Every judged run's program kept on the teacher's computer: a folder per lesson (named by the
// date and time it began; a published lesson's is its identity's, so a restarted server goes on
// in it), in it a folder per pupil's workbench, in that a file per attempt named by the task,
// the attempt's number (counted by the server per lesson, pupil and task; a file is never
// written over), its kind and the verdict, and "попытки.csv" with the reasons and each task's
// --task form, so that any program can be checked again with tarvel-run. The statuses are only
// looked at: the roster still takes them. What one pupil may make the disk take is bounded.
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
  int Number = 0; // the server's count of the pupil's attempts at the task
  QDateTime Time;
  int Task = 0;
  int Kind = 0;
  bool Accepted = false;
  QString Reason;
  QString Spec; // the task's --task form
};

// What "Итоги урока" shows of one task of one pupil, kept up to date attempt by attempt.
struct TTaskCell {
  int Kind = 0;
  int Attempts = 0; // judged runs of the task until it was accepted
  int Refused = 0;
  QDateTime Accepted; // null: not accepted
  int AcceptedAt = 0; // the attempt (of this task) it was accepted at
  QString Spec;       // of the accepted run, else of the last one
};

// A pupil's workbench in the current lesson: who, since when, and every judged run.
struct TLessonPupil {
  QString Host;
  QString Login;
  QString Address;
  QString Folder; // the pupil's folder, chosen at the first attempt and kept for the lesson
  QDateTime FirstSeen;
  QDateTime LastSeen;
  QList<TAttempt> Attempts;
  QString Token{};                // the workbench's token in a published lesson
  QMap<int, TTaskCell> Cells{};   // by task
  int AcceptedTasks = 0;
  QDateTime LastAttempt{};
  qint64 Bytes = 0;               // what its attempts take on the disk
  QHash<int, int> PerTask{};      // attempts kept per task
};

// A lesson kept under the lessons' root, as the list of earlier lessons names it.
struct TKeptLesson {
  QString Folder;
  QDateTime Start;
  QString Id;    // a published lesson's identity; empty for a workbench's own plan
  QString Title; // "Урок 17.12 10:40"
};

class TLessonArchive : public QObject {
  Q_OBJECT
public:
  explicit TLessonArchive(QString root, QObject* parent = nullptr);

  // Bounds against a flood: pupils per lesson and per address (as the roster's cards), what one
  // pupil keeps per lesson, and the room left on the disk (as printing leaves).
  static constexpr int MaxPupils = 200;
  int PupilsPerAddress = 40;
  static constexpr int MaxAttempts = 500;
  static constexpr qint64 MaxPupilBytes = 8 * 1024 * 1024;
  static constexpr qint64 DiskReserve = 16 * 1024 * 1024;

  void Attach(TClassroomServer& server);
  // A new lesson folder from the next attempt on (the program started without a lesson).
  void NewLesson(const QDateTime& start = QDateTime::currentDateTime());
  // The published lesson Id's folder from the next attempt on; what it kept already (a
  // restarted server) is read back.
  void SetLesson(const QString& id, const QString& folder, const QDateTime& start);
  QString Folder() const { return folder_; }
  const QString& Root() const { return root_; }
  // The lessons kept under Root, oldest first.
  static QList<TKeptLesson> KeptLessons(const QString& root);
  // Reads a kept lesson back to be looked at (an archive that takes no statuses).
  void Open(const TKeptLesson& lesson) { SetLesson(lesson.Id, lesson.Folder, lesson.Start); }
  QDateTime Started() const { return started_; }
  const QString& LessonId() const { return lesson_; }
  // The pupils of the current lesson, by workbench.
  const QMap<QString, TLessonPupil>& Pupils() const { return pupils_; }
  // The teacher's name for a pupil (host name or address, login), named in the pupil's folder.
  std::function<QString(const QString& computer, const QString& login)> NameOf;
  // The kinds of the plan's places for a computer (its own address) in the published lesson;
  // a place beyond them is refused. Null or empty: any place.
  std::function<QList<int>(const QString& lesson, const QString& address)> PlanOf;
  // Looks at one command; the stored file's path, or empty.
  QString Look(const std::string& command, const QHostAddress& from);

signals:
  void Stored(const QString& path);
  // An attempt that was not kept, and why (the teacher is told once per pupil and reason).
  void NotKept(const QString& pupil, const QString& reason);
  // The summary of the lesson changed: an attempt kept, a pupil seen, a new lesson begun.
  void Changed();

private:
  void Begin(const QString& folder, const QDateTime& start, const QString& lesson);
  void ReadBack();
  void Add(TLessonPupil& pupil, const TAttempt& attempt);
  void Refuse(const QString& pupil, const QString& reason);

  QString root_;
  QString folder_;
  QString lesson_;
  QDateTime started_;
  QMap<QString, TLessonPupil> pupils_;
  QHash<QString, int> perAddress_;
  QHash<QString, int> last_; // pupil and session: the workbench's last attempt stored
  QHash<QString, QString> told_; // pupil: the last reason it was not kept
  qint64 free_ = -1;             // bytes free on the disk when last looked at
  QDateTime freeAt_;
};

// A name safe as a folder or file name on any system: no separators or reserved characters.
QString SafeFileName(const QString& name);
// The kind's name as a teacher reads it ("Сложение"), or "вид N" for a number that is no kind.
QString KindTitle(int kind);
// A field of a ";" table: quoted when needed; a leading sign a spreadsheet would take for a
// formula is kept as text.
QString CsvField(QString value);

} // namespace tarvel
