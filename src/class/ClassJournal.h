#pragma once
// The class journal: every accepted task, one CSV line each (";", as the other tables of the
// program), appended to a file as it arrives so that it survives a restart. A task is written
// once however often a pupil repeats it: in a published lesson the line's key is the lesson, the
// workbench's token and the place in the plan; on a workbench's own plan, its session and task
// number. Keys are read back at start, with the server's check of the task. A last line cut short
// (a power cut, a full disk) is repaired before anything is appended. Journals of earlier
// versions have "," and only the first eight or ten columns: they are still read, and rewritten
// with ";" before the first line is added.
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QString>

namespace tarvel {

struct TJournalEntry {
  QDateTime Time;
  QString Computer; // the host name the pupil's computer gave
  QString Address;  // where the message came from
  QString Login;
  QString Name;     // the teacher's name for the pupil, or empty
  int Task = 0;
  int Kind = 0;
  QString Text;
  QString Session;
  QString Check{};     // "подтверждено", or "не подтверждено: " and why
  QString Lesson{};    // the published lesson's identity; empty: the workbench's own plan
  QString Token{};     // the workbench's token in the lesson
  QDateTime Confirmed{}; // when the server ended its check
};

class TClassJournal {
public:
  // Reads the sessions and tasks already written; a missing file is created, with its header,
  // when the first entry comes.
  explicit TClassJournal(QString path);

  const QString& Path() const { return path_; }
  // Empty when all is well, else why the file cannot be read or written.
  const QString& Error() const { return error_; }
  // What was done to the file at start (a broken last line), for the server's log; or empty.
  const QString& Repair() const { return repair_; }
  bool Has(const TJournalEntry& entry) const;
  // The check written with the entry's session and task (empty for an older line), or null.
  QString CheckOf(const TJournalEntry& entry) const;
  // Appends the entry unless its session and task are already in the journal; true when written.
  bool Add(const TJournalEntry& entry);
  int Entries() const { return int(seen_.size()); }
  // A copy of the journal at Target (replaced when present); empty or the reason it failed.
  QString Export(const QString& target) const;

  static QString Header();
  static QString Line(const TJournalEntry& entry);
  // The fields of one CSV line (";", or "," for a journal of an earlier version); false when
  // its quotes do not close.
  static bool SplitLine(const QString& line, QStringList& fields, QChar separator = u';');
  // The key a line is written once under.
  static QString KeyOf(const TJournalEntry& entry);
  // What a journal of a lesson's record says in "Урок" for the workbench's own plan.
  static QString OwnPlanText();

private:
  void Read();
  void RepairEnd(QFile& file);
  // An earlier journal's "," lines rewritten with ";" (the same fields).
  void Convert();

  QString path_;
  QString error_;
  QString repair_;
  QHash<QString, QString> seen_; // session and task -> check
};

} // namespace tarvel
