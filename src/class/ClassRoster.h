#pragma once
// The pupils as the teacher's server knows them from their progress messages: one card per pupil
// (the address a message came from and the login it gives, which tells apart the pupils of one
// terminal server), the latest status, monitor and program, and the history of its tasks.
// Accepted tasks go to the class journal.
#include <QDateTime>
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
};

struct TPupil {
  QString Key;
  QString Address;         // where the messages come from
  QString ReportedAddress; // the address the workbench learnt for itself
  QString Host;
  QString Login;
  QString Name; // the teacher's name for the pupil, or empty
  QString Session;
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
  // The host name, else the address; the login after it.
  QString Computer() const;
  // The computer as names are remembered for it: its host name, else its address.
  QString NameHost() const { return Host.isEmpty() ? Address : Host; }
  // The monitor picture whole (decoded from MonitorPng), or null.
  QImage FullMonitor() const;
  // No accepted task for StuckAfter (counted from the first message when none was accepted).
  bool Stuck(const QDateTime& now, qint64 stuckAfterMs) const;
  // Accepted tasks the server's check did not confirm.
  QList<const TTaskHistoryEntry*> Unconfirmed() const;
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
  // Checks one address may have waiting: a class's checks are not held up behind one computer.
  int ChecksPerAddress = 8;
  // Test seam: the server's clock.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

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
  TTaskHistoryEntry& HistoryOf(TPupil& pupil, int task, int kind, const QString& text,
                               const QDateTime& now);

  bool JournalAllowed(const QString& address, const QDateTime& now);
  // Journals the entry now (its check known) or once the server's check ends.
  void Confirm(TJournalEntry entry, const TAcceptedCheck* check, const QString& key);
  void Checked(quint64 id, const QString& result);
  bool CheckRoom(const QString& address) const;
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
  QSet<QString> checkingKeys_;   // session and task of the entries waiting for their check
  QMap<QString, int> checksPer_; // per address
  quint64 nextCheck_ = 0;
  int messages_ = 0;
};

} // namespace tarvel
