#pragma once
// The pupils as the teacher's server knows them from their progress messages: one card per pupil
// (the address a message came from, the login it gives, which tells apart the pupils of one
// terminal server, and the workbench's token in a published lesson, which tells apart two
// workbenches that give the same address, host and login), the latest status, monitor and
// program, and the history of its tasks. Accepted tasks go to the class journal: in a published
// lesson only when the claim is the task the server gave at that place (the server makes it from
// the workbench's seed) and the program solves it.
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <string>

#include "ClassJournal.h"
#include "lib/Status.h"
#include "tasks/LessonTasks.h"
#include "PupilNames.h"
#include "ProgramChecker.h"

namespace tarvel {

class TClassroomServer;
struct TAcceptedCheck;
struct TPupilMessage;

struct TTaskHistoryEntry {
  int Task = 0;
  int Kind = 0;
  QString Text;
  QDateTime Started;  // first reported
  QDateTime Accepted; // null while not accepted
  QString Check;      // the server's check of an accepted task as journaled; empty while unknown
  QDateTime Confirmed{}; // when the server ended its check
  QString Lesson{};      // the lesson the task was given in; empty: the workbench's own plan
};

struct TPupil {
  QString Key;
  QString Address;         // where the messages come from
  QString ReportedAddress; // the address the workbench learnt for itself
  QString Host;
  QString Login;
  QString Name; // the teacher's name for the pupil, or empty
  QString Session;
  QString Token;  // the workbench's token in a published lesson, or empty
  QString Lesson; // the lesson its latest status named, or empty (its own plan)
  // 1 for the first workbench with this address and login, 2 for a second one…
  int Workbench = 1;
  int Task = 0;
  int Kind = 0;
  QString Text;
  int Done = 0;
  QString Verdict; // "", "accepted", "refused"
  int VerdictTask = 0;
  QString Reason;
  QString State;
  QString Message;
  QImage Monitor;        // no larger than a card shows it
  QByteArray MonitorPng; // the picture as sent, decoded again for the pupil's window
  QString Program;
  QDateTime FirstSeen;
  QDateTime LastActivity;
  QDateTime LastAccepted; // null: none yet
  QList<TTaskHistoryEntry> History;

  // The teacher's name for the pupil, else Computer().
  QString Title() const;
  // The host name, else the address; the login after it; a second workbench with the same
  // ones says so.
  QString Computer() const;
  // The computer as names are remembered for it: its host name, else its address.
  QString NameHost() const { return Host.isEmpty() ? Address : Host; }
  // The monitor picture whole (decoded from MonitorPng), or null.
  QImage FullMonitor() const;
  // No accepted task for StuckAfter (counted from the first message when none was accepted).
  bool Stuck(const QDateTime& now, qint64 stuckAfterMs) const;
  // Accepted tasks the server's check did not confirm.
  QList<const TTaskHistoryEntry*> Unconfirmed() const;
  // What the server's check of task Task of the current lesson said and when
  // (", сервер подтвердил в 10:41:05"), or empty while it is not known.
  QString CheckNote(int task) const;
};

class TClassRoster : public QObject {
  Q_OBJECT
public:
  // Journal: the CSV file of accepted tasks.
  // Journal: the CSV file of accepted tasks; names: the file of the teacher's names for pupils.
  explicit TClassRoster(const QString& journal, const QString& names = {},
                        QObject* parent = nullptr);

  // Handles a pupil's message: "Ok", or the refusal sent back. False when Command is not one.
  bool Take(const std::string& command, const QHostAddress& from, QByteArray& reply);
  // Hands the server's pupil commands to Take.
  void Attach(TClassroomServer& server);

  const QList<QString>& Order() const { return order_; } // keys, in order of first message
  const TPupil* Pupil(const QString& key) const;
  std::shared_ptr<const TPupil> Shared(const QString& key) const { return pupils_.value(key); }
  // The teacher removes a card; a later message of the pupil brings it back.
  void Remove(const QString& key);
  // Removes the cards silent for LapseAfter.
  void Lapse();
  TClassJournal& Journal() { return journal_; }
  // The teacher names a pupil (empty: forgets the name); empty or why it could not be kept.
  QString SetName(const QString& key, const QString& name);
  const TPupilNames& Names() const { return names_; }
  // Runs the programs of accepted tasks again; prepared from the settings beside the program.
  TProgramChecker& Checker() { return checker_; }
  int Messages() const { return messages_; }

  // Cards the roster keeps at most, and tasks kept in a pupil's history.
  static constexpr int MaxPupils = 200;
  static constexpr int MaxHistory = 200;
  // Cards one address may have (a terminal server has several pupils).
  int CardsPerAddress = 40;
  // A card with no message for this long goes.
  qint64 LapseAfterMs = 2 * 3600 * 1000;
  // The oldest accepted task taken: a task solved while the server was down keeps its real time.
  static constexpr qint64 MaxAcceptedAgeSeconds = 12 * 3600;
  // Accepted tasks journaled per address in a minute; the rest wait for a later status (the
  // workbench repeats its latest accepted tasks in every one).
  int JournalPerAddressMinute = 60;
  // Checks one pupil may have waiting (each pupil's wait their turn, so another's are not held
  // up behind them).
  int ChecksPerAddress = 8;
  // Test seam: the server's clock.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
  // The task the server gave a workbench (lesson, token, the address its computer gives itself)
  // at a place of a published lesson; null: claims are checked against their own SPEC only.
  std::function<Status(const QString& lesson, const QString& token, const QString& address,
                       int place, TLessonPlace& task)>
      Given;

signals:
  void PupilChanged(const QString& key);
  // Emitted before the record goes; the card keeps its own reference.
  void PupilRemoved(const QString& key);
  void Journaled(const TJournalEntry& entry);
  // Every message taken, with its head ("PupilStatus", …).
  void Received(const QString& head, const QString& key);

private:
  QString Apply(const TPupilMessage& message, TPupil& pupil, const QDateTime& now);
  void ApplyStatus(const TPupilMessage& message, TPupil& pupil, const QDateTime& now);
  TTaskHistoryEntry& HistoryOf(TPupil& pupil, const QString& lesson, int task, int kind,
                               const QString& text, const QDateTime& now);

  bool JournalAllowed(const QString& address, const QDateTime& now);
  // Journals the entry now (its check known) or once the server's check ends.
  void Confirm(TJournalEntry entry, const TAcceptedCheck* check, const QString& key,
               const std::string& spec);
  void Checked(quint64 id, const QString& result);
  bool CheckRoom(const QString& key) const;
  void Journal(const TJournalEntry& entry, const QString& key);

  struct TPendingCheck {
    TJournalEntry Entry;
    QString Key;
  };

  QMap<QString, std::shared_ptr<TPupil>> pupils_;
  QList<QString> order_;
  QMap<QString, int> perAddress_;
  QMap<QString, QList<QDateTime>> journaledAt_; // per address, within the last minute
  TClassJournal journal_;
  TPupilNames names_;
  TProgramChecker checker_;
  QMap<quint64, TPendingCheck> checking_;
  QSet<QString> checkingKeys_;   // journal keys of the entries waiting for their check
  QMap<QString, int> checksPer_; // per pupil
  quint64 nextCheck_ = 0;
  // The tasks given, by journal key and the computer's own address.
  static constexpr int MaxGiven = 20000;
  QHash<QString, std::pair<TLessonPlace, Status>> given_;
  int messages_ = 0;
};

} // namespace tarvel
