/*
 * Keeps one card per pupil's workbench from the messages the classroom server passes on, and turns
 * the tasks each workbench says it solved into class journal lines. Attach routes unknown server
 * commands to Take. Take keys the message by address, login and lesson token, enforces the card
 * limits and calls Apply, which updates the monitor picture, the program or the status. For each
 * accepted task in a status, Apply finds or makes a history entry, asks Given for the task at that
 * place, and either journals a refusal or hands the program to Confirm; the checker's answer comes
 * back through Checked and Journal. The counters perAddress_, checksPer_, checkingKeys_ and
 * checking_ must change together with the cards and checks they count.
 */
#include "ClassRoster.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <map>

#include "ClassroomServer.h"
#include "PupilCard.h"
#include "Lesson.h"
#include "PupilProtocol.h"
#include "tasks/TaskKinds.h"

namespace tarvel {

namespace {

// The largest monitor the workbench has (its settings allow 1024 × 1024).
constexpr int MaxMonitorSide = 1024;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// An absent key succeeds and leaves the value as it was. Text that is not a number, or is
// negative, fails: "task=-3" gives false, and the caller then refuses the whole message.
bool ReadInt(const TPupilMessage& m, const char* key, int& value) {
  const std::string text = m.Get(key);
  if (text.empty()) return true; // absent: unchanged
  bool ok = false;
  const int n = Q(text).toInt(&ok);
  if (!ok || n < 0) return false;
  value = n;
  return true;
}

QHostAddress Plain(const QHostAddress& a) {
  bool v4 = false;
  const quint32 ip = a.toIPv4Address(&v4);
  return v4 ? QHostAddress(ip) : a;
}

} // namespace

QString TPupil::Title() const { return Name.isEmpty() ? Computer() : Name; }

// The host, or the address when no host was reported, then the login and, from the second
// workbench on, its number: for example "pc7 (ivanov), рабочее место 2".
QString TPupil::Computer() const {
  QString name = Host.isEmpty() ? Address : Host;
  if (!Login.isEmpty()) name += QStringLiteral(" (%1)").arg(Login);
  if (Workbench > 1) name += QStringLiteral(", рабочее место %1").arg(Workbench);
  return name;
}

// Decodes the stored PNG on every call. The image is null when there is no picture or it does not
// decode.
QImage TPupil::FullMonitor() const {
  QImage image;
  image.loadFromData(MonitorPng, "PNG");
  return image;
}

// Time is counted from the last accepted task, or from first contact when none was accepted; when
// neither is set the pupil is never stuck. With the last task at 10:00, now 10:05 and 300000 ms,
// the result is true, because the test is >=.
bool TPupil::Stuck(const QDateTime& now, qint64 stuckAfterMs) const {
  const QDateTime since = LastAccepted.isValid() ? LastAccepted : FirstSeen;
  return since.isValid() && since.msecsTo(now) >= stuckAfterMs;
}

// The pointers point into History and stay valid only until History is changed, for example by
// HistoryOf.
QList<const TTaskHistoryEntry*> TPupil::Unconfirmed() const {
  QList<const TTaskHistoryEntry*> tasks;
  for (const TTaskHistoryEntry& h : History)
    if (h.Accepted.isValid() && h.Check.startsWith(NotConfirmedText)) tasks << &h;
  return tasks;
}

// Uses the first entry for this task in the card's current lesson whose check has ended. The text
// begins with a comma so it can be appended to another text.
QString TPupil::CheckNote(int task) const {
  for (const TTaskHistoryEntry& h : History)
    if (h.Task == task && h.Lesson == Lesson && h.Confirmed.isValid())
      return (h.Check == ConfirmedText ? QStringLiteral(", сервер подтвердил в %1")
                                       : QStringLiteral(", сервер не подтвердил в %1"))
          .arg(h.Confirmed.toString(QStringLiteral("HH:mm:ss")));
  return {};
}

// The checker is prepared with this program's own path, and its results arrive in Checked.
TClassRoster::TClassRoster(const QString& journal, const QString& names, QObject* parent)
    : QObject(parent), journal_(journal), names_(names) {
  checker_.Prepare(QCoreApplication::applicationFilePath().toStdString());
  connect(&checker_, &TProgramChecker::Checked, this, &TClassRoster::Checked);
}

// An unknown key does nothing and returns empty. The name is read back from the store even when
// setting fails, so the card always shows what is stored.
QString TClassRoster::SetName(const QString& key, const QString& name) {
  const auto it = pupils_.find(key);
  if (it == pupils_.end()) return {};
  TPupil& pupil = **it;
  const QString error = names_.SetName(pupil.NameHost(), pupil.Login, name);
  pupil.Name = names_.Name(pupil.NameHost(), pupil.Login);
  emit PupilChanged(key);
  return error;
}

// The lambda keeps this, so the roster must outlive the server's use of OtherCommand.
void TClassRoster::Attach(TClassroomServer& server) {
  server.OtherCommand = [this](const std::string& command, const QHostAddress& from,
                               QByteArray& reply) { return Take(command, from, reply); };
}

// The card stays owned by the roster; null for an unknown key.
const TPupil* TClassRoster::Pupil(const QString& key) const {
  const auto it = pupils_.constFind(key);
  return it == pupils_.constEnd() ? nullptr : it.value().get();
}

// The signal goes out before the card is erased, so listeners can still read it with Pupil(key).
// An address's count is dropped from the hash when it reaches zero.
void TClassRoster::Remove(const QString& key) {
  const auto it = pupils_.find(key);
  if (it == pupils_.end()) return;
  emit PupilRemoved(key);
  if (--perAddress_[it.value()->Address] <= 0) perAddress_.remove(it.value()->Address);
  pupils_.erase(it);
  order_.removeOne(key);
}

// Keys are collected first, because Remove erases from pupils_ and would break the loop over it.
void TClassRoster::Lapse() {
  const QDateTime now = Now();
  QStringList silent;
  for (const auto& p : std::as_const(pupils_))
    if (p->LastActivity.msecsTo(now) >= LapseAfterMs) silent << p->Key;
  for (const QString& key : silent) Remove(key);
}

// A sliding minute per address: times older than 60 s are dropped first. With a limit of 30 and 30
// lines in the last minute, the result is false and nothing is recorded.
bool TClassRoster::JournalAllowed(const QString& address, const QDateTime& now) {
  QList<QDateTime>& times = journaledAt_[address];
  while (!times.isEmpty() && times.first().msecsTo(now) >= 60 * 1000) times.removeFirst();
  if (times.size() >= JournalPerAddressMinute) return false;
  times << now;
  return true;
}

// Returns false only when the command is not a pupil message, leaving it to the server. A decoding
// error is sent back as the reply.
bool TClassRoster::Take(const std::string& command, const QHostAddress& from, QByteArray& reply) {
  TPupilMessage message;
  std::string error;
  if (!DecodePupilMessage(command, message, error)) return false;
  if (!error.empty()) {
    reply = QByteArray::fromStdString(error);
    return true;
  }
  const QString address = Plain(from).toString();
  const QString login = Q(message.Get("login"));
  // A token the server did not make is none.
  const std::string tokenText = message.Get("token");
  const QString token = ValidLessonToken(tokenText) ? Q(tokenText) : QString();
  const QString key = address + QLatin1Char('/') + login +
                      (token.isEmpty() ? QString() : QLatin1Char('/') + token);
  // Silent cards go first, so their slots and per-address counts are free before the limits below
  // are checked.
  Lapse();
  const QDateTime now = Now();
  std::shared_ptr<TPupil> pupil = pupils_.value(key);
  const bool known = pupil != nullptr;
  if (!known) {
    // The limits apply only to a card not yet known; a known card always gets through.
    if (perAddress_.value(address) >= CardsPerAddress) {
      reply = QStringLiteral("Слишком много учеников с адреса %1: не более %2")
                  .arg(address)
                  .arg(CardsPerAddress)
                  .toUtf8();
      return true;
    }
    if (pupils_.size() >= MaxPupils) {
      reply = QStringLiteral("Слишком много учеников: сервер показывает не более %1 компьютеров")
                  .arg(MaxPupils)
                  .toUtf8();
      return true;
    }
    pupil = std::make_shared<TPupil>();
    pupil->Key = key;
    pupil->Address = address;
    pupil->Login = login;
    pupil->Token = token;
    // Another workbench with the same address and login is shown as such, never merged.
    for (const auto& other : std::as_const(pupils_))
      if (other->Address == address && other->Login == login)
        pupil->Workbench = std::max(pupil->Workbench, other->Workbench + 1);
    pupil->FirstSeen = now;
    // The workbench tells how long it has been running: a restarted server keeps the stuck time.
    bool ok = false;
    // Seconds since the workbench started, capped at MaxAcceptedAgeSeconds. A missing, non-numeric
    // or zero value leaves FirstSeen at now.
    const qint64 running = Q(message.Get("running")).toLongLong(&ok);
    if (ok && running > 0)
      pupil->FirstSeen = now.addSecs(-std::min(running, MaxAcceptedAgeSeconds));
  }
  // A refused message leaves no trace, not even a new card.
  const QString refusal = Apply(message, *pupil, now);
  if (!refusal.isEmpty()) {
    reply = refusal.toUtf8();
    return true;
  }
  // The card is stored only after Apply accepted the message.
  if (!known) {
    pupils_.insert(key, pupil);
    order_ << key;
    ++perAddress_[address];
  }
  ++messages_;
  reply = "Ok";
  emit Received(Q(message.Head), key);
  emit PupilChanged(key);
  return true;
}

// Returns empty on success or the refusal text. Nothing on the card changes before all of a
// status's fields are validated.
QString TClassRoster::Apply(const TPupilMessage& m, TPupil& pupil, const QDateTime& now) {
  const QString bad = QStringLiteral("Неверное поле в сообщении ученика");
  if (m.Head == PupilMonitorCommand) {
    std::string png;
    if (!Base64Decode(m.Get("png"), png)) return bad;
    QByteArray bytes = QByteArray::fromStdString(png);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size(); // read from the header, before any pixel is decoded
    // The size from the header is checked before decoding, so an oversized picture is never
    // decoded.
    if (!size.isValid() || size.width() > MaxMonitorSide || size.height() > MaxMonitorSide)
      return QStringLiteral("Неверная картинка монитора в сообщении ученика");
    const QImage image = reader.read();
    if (image.isNull()) return QStringLiteral("Неверная картинка монитора в сообщении ученика");
    // Kept as sent and as small as a card shows it: a whole decoded picture is 4 MB.
    pupil.MonitorPng = bytes;
    // Only a picture larger than the card's box is reduced with SharpMonitor.
    pupil.Monitor = image.width() <= TPupilCard::MonitorBox.width() &&
                            image.height() <= TPupilCard::MonitorBox.height()
                        ? image
                        : SharpMonitor(image, TPupilCard::MonitorBox);
  } else if (m.Head == PupilProgramCommand) {
    pupil.Program = Q(m.Get("program"));
  } else {
    // Numbers are parsed into a copy, so a bad field leaves the card untouched.
    TPupil next = pupil;
    if (!ReadInt(m, "task", next.Task) || !ReadInt(m, "kind", next.Kind) ||
        !ReadInt(m, "done", next.Done) || !ReadInt(m, "verdict-task", next.VerdictTask))
      return bad;
    // Keyed by task number; one number may have several claims.
    std::multimap<int32_t, TAcceptedCheck> checks;
    for (const std::string& c : m.All(AcceptedCheckKey)) {
      TAcceptedCheck check;
      if (!DecodeAcceptedCheck(c, check)) return bad;
      checks.emplace(check.Number, std::move(check));
    }
    const QString lesson = Q(m.Get("lesson"));
    if (!lesson.isEmpty() && !ValidLessonId(lesson.toStdString())) return bad;
    // Each accepted task's lesson, in their order (a workbench repeats the previous lesson's
    // tasks for a while after a change); none: the status's.
    const std::vector<std::string> lessons = m.All("accepted-lesson");
    std::vector<TAcceptedTask> accepted;
    std::vector<QString> acceptedIn;
    for (const std::string& a : m.All("accepted")) {
      TAcceptedTask task;
      if (!DecodeAcceptedTask(a, task)) return bad;
      if (task.AgeSeconds > MaxAcceptedAgeSeconds)
        return QStringLiteral("Решённое задание старше 12 часов в сообщении ученика");
      if (task.Number <= 0 || !FindTaskKind(task.Kind))
        return QStringLiteral("Неверное решённое задание в сообщении ученика");
      // Accepted tasks and accepted-lesson values pair up by position. With two tasks and one
      // lesson value, the second task takes the status's lesson.
      const QString in = accepted.size() < lessons.size() ? Q(lessons[accepted.size()]) : lesson;
      if (!in.isEmpty() && !ValidLessonId(in.toStdString())) return bad;
      accepted.push_back(task);
      acceptedIn.push_back(in);
    }
    pupil.Task = next.Task;
    pupil.Kind = next.Kind;
    pupil.Done = next.Done;
    pupil.VerdictTask = next.VerdictTask;
    pupil.Text = Q(m.Get("text"));
    pupil.Verdict = Q(m.Get("verdict"));
    pupil.Reason = Q(m.Get("reason"));
    pupil.State = Q(m.Get("state"));
    pupil.Message = Q(m.Get("message"));
    pupil.Lesson = lesson;
    // Records the current task as started now, unless a matching entry already exists.
    if (pupil.Task > 0) HistoryOf(pupil, lesson, pupil.Task, pupil.Kind, pupil.Text, now);
    // This message's host and address, or the card's when the message leaves them out.
    const QString host = m.Get("host").empty() ? pupil.Host : Q(m.Get("host"));
    const QString reported =
        m.Get("address").empty() ? pupil.ReportedAddress : Q(m.Get("address"));
    pupil.Name = names_.Name(host.isEmpty() ? pupil.Address : host, pupil.Login);
    for (size_t i = 0; i < accepted.size(); ++i) {
      const TAcceptedTask& a = accepted[i];
      TJournalEntry entry{now.addSecs(-a.AgeSeconds),
                          host,
                          pupil.Address,
                          Q(m.Get("login")),
                          pupil.Name,
                          a.Number,
                          a.Kind,
                          Q(a.Text),
                          Q(m.Get("session")),
                          {},
                          acceptedIn[i],
                          pupil.Token,
                          {}};
      // A lesson's claim without the workbench's token names no pupil's task.
      if (!entry.Lesson.isEmpty() && entry.Token.isEmpty()) continue;
      // Finds or makes the history entry, started at the acceptance time. Accepted is set once,
      // and LastAccepted only moves forward.
      auto accept = [&]() -> TTaskHistoryEntry& {
        TTaskHistoryEntry& h =
            HistoryOf(pupil, entry.Lesson, a.Number, a.Kind, entry.Text, entry.Time);
        if (!h.Accepted.isValid()) h.Accepted = entry.Time;
        if (!pupil.LastAccepted.isValid() || pupil.LastAccepted < entry.Time)
          pupil.LastAccepted = entry.Time;
        return h;
      };
      // Already journaled: shown as accepted with the journal's check, and never checked again.
      if (journal_.Has(entry)) {
        TTaskHistoryEntry& h = accept();
        if (h.Check.isEmpty()) h.Check = journal_.CheckOf(entry);
        continue;
      }
      // A check for this key is still running, so a repeated status must not submit it twice.
      if (checkingKeys_.contains(TClassJournal::KeyOf(entry))) continue;
      // The task at the place the server gave; a place beyond the plan is no task at all.
      TLessonPlace given;
      std::string spec; // what the program is judged against
      QString refusal;
      auto [from, to] = checks.equal_range(a.Number);
      // The first claim for this number, or null when none was sent.
      const TAcceptedCheck* check = from == to ? nullptr : &from->second;
      if (!entry.Lesson.isEmpty() && Given) {
        // Made once per lesson, workbench and place: a status repeats its claims.
        const QString givenKey = TClassJournal::KeyOf(entry) + QLatin1Char(';') + reported;
        Status s;
        if (const auto cached = given_.constFind(givenKey); cached != given_.constEnd()) {
          given = cached->first;
          s = cached->second;
        } else {
          s = Given(entry.Lesson, entry.Token, reported, a.Number, given);
          if (given_.size() >= MaxGiven) given_.clear(); // made again when asked
          given_.insert(givenKey, {given, s});
        }
        // Such a claim is dropped before accept, so it leaves no history entry either.
        if (s == AllTasksCompleteMessage) continue;
        if (!IsOk(s)) {
          refusal = Q(s);
        } else {
          // The claim's own SPEC is only a pointer to the program: the given one is judged.
          for (auto c = from; c != to; ++c)
            if (c->second.Spec == given.Spec) check = &c->second;
          spec = given.Spec;
          // After the loop, check is the last claim with the given SPEC. When none matches it
          // stays the first claim, and its other SPEC refuses the task unless the program was too
          // long.
          if (a.Kind != given.Kind || (check && !check->TooLong && check->Spec != given.Spec))
            refusal = QStringLiteral("не то задание, что выдано");
        }
      } else if (check) {
        spec = check->Spec;
      }
      // The card shows the task as accepted even when the journal line must wait for room.
      accept();
      // A check with no room waits for a later status before it counts against the flood bound.
      const bool run = refusal.isEmpty() && check && !check->TooLong;
      // Because of ||, the flood window is consumed only when the check has room; otherwise the
      // task waits for a later claim.
      if ((run && !CheckRoom(pupil.Key)) || !JournalAllowed(pupil.Address, now)) continue;
      if (!refusal.isEmpty()) {
        entry.Check = NotConfirmedText + refusal;
        entry.Confirmed = now;
        Journal(entry, pupil.Key);
        continue;
      }
      Confirm(std::move(entry), check, pupil.Key, spec);
    }
  }
  // Every message names its computer; one that leaves a name out does not erase it.
  for (auto [field, key] : {std::pair{&pupil.ReportedAddress, "address"},
                            std::pair{&pupil.Host, "host"}, std::pair{&pupil.Session, "session"}})
    if (const std::string v = m.Get(key); !v.empty()) *field = Q(v);
  // Read again because this message may have changed the host.
  pupil.Name = names_.Name(pupil.NameHost(), pupil.Login);
  pupil.LastActivity = now;
  return {};
}

// Without a program, or with one too long, the line is journaled at once as not confirmed. When
// Submit fails nothing is recorded, so the next claim of the task is tried again.
void TClassRoster::Confirm(TJournalEntry entry, const TAcceptedCheck* check, const QString& key,
                           const std::string& spec) {
  if (!check || check->TooLong) {
    entry.Check = NotConfirmedText +
                  (check ? QStringLiteral("программа длиннее %1 КБ").arg(MaxPupilProgram / 1024)
                         : QStringLiteral("нет программы"));
    entry.Confirmed = Now();
    Journal(entry, key);
    return;
  }
  // The line waits for its check, in the pupil's own turn.
  const quint64 id = ++nextCheck_;
  if (!checker_.Submit(id, spec, check->Program, key)) return;
  ++checksPer_[key];
  checkingKeys_.insert(TClassJournal::KeyOf(entry));
  checking_.insert(id, {std::move(entry), key});
}

// A full queue leaves the task to a later status, which repeats it (as the flood bound does).
bool TClassRoster::CheckRoom(const QString& key) const {
  // The first bound counts running checks per card key, the second counts the checker's whole
  // queue.
  return checksPer_.value(key) < ChecksPerAddress &&
         checker_.Queued() < TProgramChecker::MaxQueued;
}

// An unknown id is ignored. The counters are released before journaling, so the key is free again
// even if Add does not write.
void TClassRoster::Checked(quint64 id, const QString& result) {
  const auto it = checking_.find(id);
  if (it == checking_.end()) return;
  TPendingCheck pending = std::move(it.value());
  checking_.erase(it);
  checkingKeys_.remove(TClassJournal::KeyOf(pending.Entry));
  if (--checksPer_[pending.Key] <= 0) checksPer_.remove(pending.Key);
  pending.Entry.Check = result;
  pending.Entry.Confirmed = Now();
  Journal(pending.Entry, pending.Key);
}

// Journaled is emitted only for a newly written line. Every accepted history entry of the task and
// lesson takes the result.
void TClassRoster::Journal(const TJournalEntry& entry, const QString& key) {
  if (journal_.Add(entry)) emit Journaled(entry);
  // The card may have gone meanwhile; the journal keeps the check all the same.
  const auto pupil = pupils_.value(key);
  if (!pupil) return;
  for (TTaskHistoryEntry& h : pupil->History)
    if (h.Task == entry.Task && h.Lesson == entry.Lesson && h.Accepted.isValid()) {
      h.Check = entry.Check;
      h.Confirmed = entry.Confirmed;
    }
  emit PupilChanged(key);
}

// Matches task and lesson, and on the workbench's own plan also the text, so a new text under the
// same number makes a new entry. At MaxHistory the oldest entry is dropped first.
TTaskHistoryEntry& TClassRoster::HistoryOf(TPupil& pupil, const QString& lesson, int task,
                                           int kind, const QString& text, const QDateTime& now) {
  for (TTaskHistoryEntry& h : pupil.History)
    if (h.Task == task && h.Lesson == lesson && (h.Text == text || !lesson.isEmpty())) return h;
  if (pupil.History.size() >= MaxHistory) pupil.History.removeFirst();
  // In the order the tasks were given: after a restart the accepted ones come after the current.
  qsizetype at = pupil.History.size();
  while (at > 0 && pupil.History[at - 1].Started > now) --at;
  pupil.History.insert(at, {task, kind, text, now, {}, {}, {}, lesson});
  return pupil.History[at];
}

} // namespace tarvel
