#pragma once
// The class journal: every accepted task, one CSV line each, appended to a file as it arrives so
// that it survives a restart. A task is written once however often a pupil repeats it: the
// pupil's session and task number are kept in the file and read back at start, with the server's
// check of the task. A last line cut short (a power cut, a full disk) is repaired before anything
// is appended. Journals of earlier versions have only the first eight columns.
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
  QString Check{}; // "подтверждено", or "не подтверждено: " and why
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
  // The fields of one CSV line; false when its quotes do not close.
  static bool SplitLine(const QString& line, QStringList& fields);

private:
  void Read();
  void RepairEnd(QFile& file);

  QString path_;
  QString error_;
  QString repair_;
  QHash<QString, QString> seen_; // session and task -> check
};

} // namespace tarvel
