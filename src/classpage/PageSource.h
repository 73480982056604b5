#pragma once
// What the class page shows, as plain values: the cards, a pupil's own page and the lesson's
// summary. The page reads the class only through this; the adapter over the teacher's records
// is one file (ClassPageSource).
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace tarvel {

struct TPageCard {
  int Id = 0;
  QString Title; // the teacher's name for the pupil, else the computer
  QString Name;
  QString Computer;
  QString Address;
  int Task = 0;
  QString Kind;
  QString Text;
  int Done = 0;
  int Unconfirmed = 0; // accepted tasks the server's check did not confirm
  QString Verdict;     // "", "accepted", "refused"
  int VerdictTask = 0;
  bool VerdictUnconfirmed = false;
  QString Reason;
  QDateTime LastActivity;
  bool Stuck = false;
  QDateTime StuckSince; // the last accepted task, else the first message
  QImage Monitor;       // no larger than a card shows it
};

struct TPageTask {
  int Task = 0;
  QString Kind;
  QString Text;
  QDateTime Started;
  QDateTime Accepted;
  QString Check;
};

struct TPageAttempt {
  int Number = 0;
  QDateTime Time;
  int Task = 0;
  QString Kind;
  bool Accepted = false;
  QString Reason;
};

struct TPagePupil {
  TPageCard Card;
  QString Run; // the program's state and its last message
  QString Program;
  QList<TPageTask> Tasks;
  QList<TPageAttempt> Attempts; // of the current lesson
};

struct TPageSummaryTask {
  int Task = 0;
  QString Header;   // "1. Сложение"
  int Accepted = 0; // pupils
  int Tried = 0;    // pupils with a judged run of it
  int Refused = 0;  // refused runs
};

struct TPageSummaryRow {
  QString Title;
  int Accepted = 0;
  qint64 Seconds = 0;
  // Per task of the lesson, in its order: 0 not tried, > 0 accepted at that attempt, < 0 the
  // refused runs.
  QList<int> Cells;
};

struct TPageSummary {
  QDateTime Started;
  QList<TPageSummaryTask> Tasks;
  QList<TPageSummaryRow> Rows;
};

class TPageSource : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual QList<int> Ids() const = 0;
  virtual std::optional<TPageCard> Card(int id) const = 0;
  virtual std::optional<TPagePupil> Pupil(int id) const = 0;
  // The whole monitor picture as the pupil sent it (decoded), or null.
  virtual QImage FullMonitor(int id) const = 0;
  virtual TPageSummary Summary() const = 0;

signals:
  void CardChanged(int id);
  void CardRemoved(int id);
  void SummaryChanged();
};

} // namespace tarvel
