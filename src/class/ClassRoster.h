#pragma once
// The pupils as the teacher's server knows them from their progress messages: one record per
// computer (the address a message came from and the host name it gives), the latest status,
// monitor and program, and the history of its tasks. Accepted tasks go to the class journal.
#include <QDateTime>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "ClassJournal.h"

namespace tarvel {

class TClassroomServer;
struct TPupilMessage;

struct TTaskHistoryEntry {
  int Task = 0;
  int Kind = 0;
  QString Text;
  QDateTime Started;  // first reported
  QDateTime Accepted; // null while not accepted
};

struct TPupil {
  QString Key;
  QString Address;         // where the messages come from
  QString ReportedAddress; // the address the workbench learnt for itself
  QString Host;
  QString Login;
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
  QImage Monitor;
  QString Program;
  QDateTime FirstSeen;
  QDateTime LastActivity;
  QDateTime LastAccepted; // null: none yet
  QList<TTaskHistoryEntry> History;

  // The name a card shows: the host name, else the address; the login after it.
  QString Title() const;
  // No accepted task for StuckAfter (counted from the first message when none was accepted).
  bool Stuck(const QDateTime& now, qint64 stuckAfterMs) const;
};

class TClassRoster : public QObject {
  Q_OBJECT
public:
  // Journal: the CSV file of accepted tasks.
  explicit TClassRoster(const QString& journal, QObject* parent = nullptr);

  // Handles a pupil's message: "Ok", or the refusal sent back. False when Command is not one.
  bool Take(const std::string& command, const QHostAddress& from, QByteArray& reply);
  // Hands the server's pupil commands to Take.
  void Attach(TClassroomServer& server);

  const QList<QString>& Order() const { return order_; } // keys, in order of first message
  const TPupil* Pupil(const QString& key) const;
  TClassJournal& Journal() { return journal_; }
  int Messages() const { return messages_; }

  // Computers the roster keeps at most, and tasks kept in a pupil's history.
  static constexpr int MaxPupils = 200;
  static constexpr int MaxHistory = 200;
  // Test seam: the server's clock.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

signals:
  void PupilChanged(const QString& key);
  void Journaled(const TJournalEntry& entry);
  // Every message taken, with its head ("PupilStatus", …).
  void Received(const QString& head, const QString& key);

private:
  QString Apply(const TPupilMessage& message, TPupil& pupil, const QDateTime& now);
  void ApplyStatus(const TPupilMessage& message, TPupil& pupil, const QDateTime& now);
  TTaskHistoryEntry& HistoryOf(TPupil& pupil, int task, int kind, const QString& text,
                               const QDateTime& now);

  QMap<QString, std::shared_ptr<TPupil>> pupils_;
  QList<QString> order_;
  TClassJournal journal_;
  int messages_ = 0;
};

} // namespace tarvel
