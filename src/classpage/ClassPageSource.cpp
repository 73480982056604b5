/*
 * Adapts the roster and lesson archive into the page's view, giving each roster key a small
 * integer id. ids_ and keys_ map keys to ids and back. Ids come from IdOf, both when the roster
 * first loads and on each PupilChanged, and a removal drops the mapping before CardRemoved is
 * emitted. Card, Pupil and FullMonitor resolve an id through keys_ and read the pupil fresh from
 * the roster on every call. Summary refreshes the summary model and turns its rows into counts per
 * task.
 */
#include "ClassPageSource.h"

#include "ClassRoster.h"
#include "LessonArchive.h"
#include "LessonSummary.h"

namespace tarvel {

TClassPageSource::TClassPageSource(const TClassRoster& roster, const TLessonArchive& archive,
                                   QObject* parent)
    : TPageSource(parent), roster_(roster), archive_(archive),
      summary_(std::make_unique<TSummaryModel>(archive)) {
  summary_->NameOf = archive.NameOf;
  connect(&roster, &TClassRoster::PupilChanged, this,
          [this](const QString& key) { emit CardChanged(IdOf(key)); });
  connect(&roster, &TClassRoster::PupilRemoved, this, [this](const QString& key) {
    const auto it = ids_.constFind(key);
    if (it == ids_.constEnd()) return;
    const int id = it.value();
    // A pupil added again later gets a new id, because nextId_ only grows.
    ids_.remove(key);
    keys_.remove(id);
    emit CardRemoved(id);
  });
  connect(&archive, &TLessonArchive::Changed, this, [this] { emit SummaryChanged(); });
  // Gives ids in roster order, starting at 1.
  for (const QString& key : roster.Order()) IdOf(key);
}

TClassPageSource::~TClassPageSource() = default;

int TClassPageSource::IdOf(const QString& key) {
  const auto it = ids_.constFind(key);
  if (it != ids_.constEnd()) return it.value();
  const int id = nextId_++;
  ids_.insert(key, id);
  keys_.insert(id, key);
  return id;
}

QList<int> TClassPageSource::Ids() const {
  QList<int> ids;
  for (const QString& key : roster_.Order())
    if (ids_.contains(key) && roster_.Pupil(key)) ids << ids_.value(key);
  return ids;
}

std::optional<TPageCard> TClassPageSource::Card(int id) const {
  const TPupil* p = roster_.Pupil(keys_.value(id));
  if (!p) return std::nullopt;
  TPageCard c;
  c.Id = id;
  c.Title = p->Title();
  c.Name = p->Name;
  c.Computer = p->Computer();
  c.Address = p->Address;
  c.Task = p->Task;
  // The kind title is given only while a task is set (Task > 0).
  c.Kind = p->Task > 0 ? KindTitle(p->Kind) : QString();
  c.Text = p->Text;
  c.Done = p->Done;
  const auto unconfirmed = p->Unconfirmed();
  c.Unconfirmed = int(unconfirmed.size());
  c.Verdict = p->Verdict;
  c.VerdictTask = p->VerdictTask;
  // The verdict counts as unconfirmed when any unconfirmed history entry is for the verdict's
  // task.
  for (const TTaskHistoryEntry* h : unconfirmed)
    if (h->Task == p->VerdictTask) c.VerdictUnconfirmed = true;
  c.Reason = p->Reason;
  c.LastActivity = p->LastActivity;
  c.Stuck = p->Stuck(roster_.Now(), StuckAfterMs());
  // Stuck time is counted from the last accepted task, or from first sight when nothing has been
  // accepted yet.
  c.StuckSince = p->LastAccepted.isValid() ? p->LastAccepted : p->FirstSeen;
  c.Monitor = p->Monitor;
  return c;
}

std::optional<TPagePupil> TClassPageSource::Pupil(int id) const {
  const TPupil* p = roster_.Pupil(keys_.value(id));
  const std::optional<TPageCard> card = Card(id);
  if (!p || !card) return std::nullopt;
  TPagePupil page;
  page.Card = *card;
  // Joins state and message unless the message is empty or repeats the state. For example, a state
  // of "run" with a message of "x" gives "run: x".
  page.Run = p->Message.isEmpty() || p->Message == p->State
                 ? p->State
                 : p->State + QStringLiteral(": ") + p->Message;
  page.Program = p->Program;
  for (const TTaskHistoryEntry& h : p->History)
    page.Tasks << TPageTask{h.Task, KindTitle(h.Kind), h.Text, h.Started, h.Accepted, h.Check};
  for (const TLessonPupil& l : archive_.Pupils()) {
    // An archive record belongs to this pupil only when host, login and address all match.
    if (l.Host != p->Host || l.Login != p->Login || l.Address != p->Address) continue;
    for (const TAttempt& a : l.Attempts)
      page.Attempts << TPageAttempt{a.Number,          a.Time,     a.Task,
                                    KindTitle(a.Kind), a.Accepted, a.Reason};
  }
  return page;
}

QImage TClassPageSource::FullMonitor(int id) const {
  const TPupil* p = roster_.Pupil(keys_.value(id));
  return p ? p->FullMonitor() : QImage();
}

TPageSummary TClassPageSource::Summary() const {
  summary_->Refresh();
  TPageSummary s;
  s.Started = archive_.Started();
  const QList<int>& tasks = summary_->Tasks();
  for (int task : tasks) {
    TPageSummaryTask t;
    t.Task = task;
    t.Header = summary_->TaskHeader(task);
    s.Tasks << t;
  }
  for (const TSummaryModel::TRow& row : summary_->Rows()) {
    TPageSummaryRow r;
    // The fallback title is the host, or the address when there is no host, followed by " (login)"
    // when a login is known.
    QString computer = row.Pupil.Host.isEmpty() ? row.Pupil.Address : row.Pupil.Host;
    if (!row.Pupil.Login.isEmpty()) computer += QStringLiteral(" (%1)").arg(row.Pupil.Login);
    r.Title = row.Name.isEmpty() ? computer : row.Name;
    r.Accepted = row.Accepted;
    r.Seconds = row.Seconds;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
      const auto cell = row.Cells.constFind(tasks[i]);
      int value = 0;
      if (cell != row.Cells.cend()) {
        ++s.Tasks[i].Tried;
        s.Tasks[i].Refused += cell->Refused;
        if (cell->Accepted.isValid()) ++s.Tasks[i].Accepted;
        // Each cell holds AcceptedAt when the task was accepted, minus the refusal count when it
        // was not, and 0 when the task was never tried. For example, two refusals and no
        // acceptance give -2.
        value = cell->Accepted.isValid() ? cell->AcceptedAt : -cell->Refused;
      }
      r.Cells << value;
    }
    s.Rows << r;
  }
  return s;
}

} // namespace tarvel
