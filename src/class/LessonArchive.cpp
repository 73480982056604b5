/*
 * Keeps every judged run a workbench reports: Look decodes a pupil status command taken from the
 * classroom server, picks or creates the pupil's record, drops repeats and refused runs, then
 * writes the program to its own file and appends a row to the pupil's "попытки.csv". Records live
 * in pupils_ keyed by token or by a login, host and address name, with per-address counts, last
 * attempt numbers per session and cached free disk space as shared state. Begin resets that state,
 * and NewLesson or SetLesson must run before Look so that folder_ names the lesson. ReadBack
 * rebuilds pupils and counters from the folders and tables written earlier.
 */
#include "LessonArchive.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QSettings>
#include <QStorageInfo>

#include "ClassJournal.h"
#include "ClassroomServer.h"
#include "Lesson.h"
#include "PupilProtocol.h"
#include "tasks/TaskKinds.h"

namespace tarvel {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// An IPv4-mapped IPv6 address is reduced to its dotted IPv4 form, so one computer gets one text
// whichever socket family it reached the server on.
QString Plain(const QHostAddress& a) {
  bool v4 = false;
  const quint32 ip = a.toIPv4Address(&v4);
  return (v4 ? QHostAddress(ip) : a).toString();
}

const QString IndexFile = QStringLiteral("попытки.csv");
const QString PupilFile = QStringLiteral("ученик.ini");
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Columns of "попытки.csv": the first eight as earlier versions wrote them.
enum { ixNumber, ixTime, ixTask, ixKindTitle, ixVerdict, ixReason, ixFile, ixSpec, ixSession,
       // ixColumns is the column count of a full row; ReadBack skips shorter rows, so rows with
       // only the first eight columns are not read back.
       ixWorkbenchAttempt, ixKind, ixDateTime, ixColumns };
} // namespace

// For example "=A1;b" first gets a leading apostrophe and then, holding ';', is quoted whole:
// "'=A1;b" wrapped in double quotes, with any inner double quote doubled.
QString CsvField(QString value) {
  if (!value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value[0]))
    value.prepend(QLatin1Char('\''));
  if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) ||
      value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
    return QLatin1Char('"') + value.replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
  return value;
}

// Control characters and the listed reserved characters become '_', the result is trimmed and cut
// to 80 characters, and leading dots are removed; for example "a/b: c" becomes "a_b_ c", and a
// name left empty becomes "_".
QString SafeFileName(const QString& name) {
  QString out;
  for (const QChar c : name)
    out += (c < QChar(32) || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QChar('_') : c;
  out = out.trimmed().left(80);
  while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
  return out.isEmpty() ? QStringLiteral("_") : out;
}

// Starting a lesson here gives the archive a dated folder before any attempt arrives; the folder
// itself is only created by the first kept attempt.
TLessonArchive::TLessonArchive(QString root, QObject* parent)
    : QObject(parent), root_(std::move(root)) {
  NewLesson();
}

// Every per-lesson counter is cleared together, so duplicate detection, address limits and the
// once-per-reason notices start over with the new folder.
void TLessonArchive::Begin(const QString& folder, const QDateTime& start, const QString& lesson) {
  folder_ = folder;
  started_ = start;
  lesson_ = lesson;
  last_.clear();
  pupils_.clear();
  perAddress_.clear();
  told_.clear();
}

QList<TKeptLesson> TLessonArchive::KeptLessons(const QString& root) {
  QList<TKeptLesson> lessons;
  const QDir dir(root);
  // Names are sorted as text, and since the folder format runs from year to second, that order is
  // also oldest first; names that do not parse as such a time are skipped.
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QDateTime start = QDateTime::fromString(name, QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    if (!start.isValid()) continue;
    const QString folder = dir.filePath(name);
    // A published lesson keeps its own files; a folder without them was a workbench's own plan.
    const bool published = QFile::exists(QDir(folder).filePath(QStringLiteral("урок/lesson.ini")));
    // The identity is rebuilt from the folder's start time in the form the lesson service uses for
    // ids, and only when the lesson's own files are present.
    lessons << TKeptLesson{folder, start,
                           published ? start.toString(QStringLiteral("yyyyMMdd-HHmmss")) : QString(),
                           QStringLiteral("Урок %1").arg(start.toString(QStringLiteral("dd.MM HH:mm")))};
  }
  return lessons;
}

void TLessonArchive::NewLesson(const QDateTime& start) {
  Begin(QDir(root_).filePath(start.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"))), start, {});
  emit Changed();
}

void TLessonArchive::SetLesson(const QString& id, const QString& folder, const QDateTime& start) {
  // Asking again for the lesson already shown keeps the in-memory state instead of reading the
  // disk again.
  if (id == lesson_ && folder == folder_) return;
  Begin(folder, start, id);
  ReadBack();
  emit Changed();
}

// A restarted server goes on with the lesson: its pupils, attempts and numbers as kept.
void TLessonArchive::ReadBack() {
  const QDir lesson(folder_);
  for (const QString& name : lesson.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QDir dir(lesson.filePath(name));
    if (!QFile::exists(dir.filePath(PupilFile))) continue;
    // Only subfolders holding the pupil file count as pupils; its id is the key the pupil had when
    // the attempts were stored.
    QSettings who(dir.filePath(PupilFile), QSettings::IniFormat);
    TLessonPupil pupil;
    pupil.Host = who.value("host").toString();
    pupil.Login = who.value("login").toString();
    pupil.Address = who.value("address").toString();
    pupil.Token = who.value("token").toString();
    pupil.FirstSeen = QDateTime::fromString(who.value("first").toString(), TimeFormat);
    pupil.Folder = name;
    const QString id = who.value("id").toString();
    // A missing id, an id already read or a full roster skips the whole folder, including its
    // attempts.
    if (id.isEmpty() || pupils_.contains(id) || pupils_.size() >= MaxPupils) continue;
    QFile index(dir.filePath(IndexFile));
    if (index.open(QIODevice::ReadOnly)) {
      // The first line is the header written when the table was made; each line is read with a 64
      // KiB limit.
      index.readLine(64 * 1024); // the header
      QStringList f;
      while (!index.atEnd()) {
        const QString line = QString::fromUtf8(index.readLine(64 * 1024)).trimmed();
        if (!TClassJournal::SplitLine(line, f, QLatin1Char(';')) || f.size() < ixColumns) continue;
        TAttempt a;
        a.Number = f[ixNumber].toInt();
        // The date is taken from the last column because the time column holds only the clock
        // time.
        a.Time = QDateTime::fromString(f[ixDateTime], TimeFormat);
        a.Task = f[ixTask].toInt();
        a.Kind = f[ixKind].toInt();
        a.Accepted = f[ixVerdict] == QStringLiteral("принято");
        a.Reason = f[ixReason];
        a.Spec = f[ixSpec];
        if (a.Task < 1) continue;
        // Add rebuilds the task cells and counters exactly as Look built them when the attempt was
        // first kept.
        Add(pupil, a);
        const QString key = id + QLatin1Char('/') + f[ixSession];
        // Restoring the highest workbench attempt per session makes Look ignore runs the workbench
        // sends again after a server restart.
        last_[key] = std::max(last_.value(key), f[ixWorkbenchAttempt].toInt());
        // The size of each listed file counts again toward MaxPupilBytes; a missing file adds
        // nothing.
        pupil.Bytes += QFileInfo(dir.filePath(f[ixFile])).size();
      }
    }
    // A pupil with no readable attempt is last seen at its first appearance.
    pupil.LastSeen = pupil.LastAttempt.isValid() ? pupil.LastAttempt : pupil.FirstSeen;
    ++perAddress_[pupil.Address];
    pupils_.insert(id, pupil);
  }
}

// The previous handler is kept and called after Look, and its answer is returned, so this archive
// only watches commands and never consumes one.
void TLessonArchive::Attach(TClassroomServer& server) {
  auto before = server.OtherCommand;
  server.OtherCommand = [this, before](const std::string& command, const QHostAddress& from,
                                       QByteArray& reply) {
    Look(command, from);
    return before ? before(command, from, reply) : false;
  };
}

// Every attempt is counted in Attempts and PerTask, while a task's cell stops changing once it has
// an accepted time.
void TLessonArchive::Add(TLessonPupil& pupil, const TAttempt& a) {
  pupil.Attempts << a;
  ++pupil.PerTask[a.Task];
  // Rows are not guaranteed to arrive in time order, so the latest time is kept rather than the
  // last one seen.
  if (!pupil.LastAttempt.isValid() || pupil.LastAttempt < a.Time) pupil.LastAttempt = a.Time;
  TTaskCell& cell = pupil.Cells[a.Task];
  if (cell.Accepted.isValid()) return; // a run after acceptance changes nothing
  cell.Kind = a.Kind;
  ++cell.Attempts;
  cell.Spec = a.Spec;
  if (a.Accepted) {
    cell.Accepted = a.Time;
    // With a refusal and then an acceptance, Attempts becomes 2, Refused 1 and AcceptedAt 2.
    cell.AcceptedAt = cell.Attempts;
    ++pupil.AcceptedTasks;
  } else {
    ++cell.Refused;
  }
}

void TLessonArchive::Refuse(const QString& pupil, const QString& reason) {
  // Only the last reason per key is kept, so the same reason is told once, while alternating
  // reasons are told each time.
  if (told_.value(pupil) == reason) return;
  told_[pupil] = reason;
  emit NotKept(pupil, reason);
}

// Every early return yields an empty string, which callers read as nothing stored.
QString TLessonArchive::Look(const std::string& command, const QHostAddress& from) {
  TPupilMessage m;
  std::string error;
  // Anything that is not a pupil status command, or decodes with an error, is ignored.
  if (!DecodePupilMessage(command, m, error) || !error.empty() || m.Head != PupilStatusCommand)
    return {};
  const QString host = Q(m.Get("host")), login = Q(m.Get("login")), address = Plain(from);
  const std::string tokenText = m.Get("token");
  const QString token = ValidLessonToken(tokenText) ? Q(tokenText) : QString();
  // A workbench of another lesson (or of its own plan) is not this lesson's pupil.
  const QString lesson = Q(m.Get("lesson"));
  // A status naming a lesson must name the current one and carry a valid token; a status naming no
  // lesson is kept under the login and host name.
  if ((!lesson.isEmpty() && lesson != lesson_) || (!lesson.isEmpty() && token.isEmpty()))
    return {};
  // The address stays whole in the name: two computers with one long login keep apart.
  const QString suffix = QStringLiteral(" (") + SafeFileName(address) + QLatin1Char(')');
  // The head is cut so that head, number and suffix together stay within 80 characters, keeping
  // the whole address suffix; the head keeps at least one character.
  auto folderName = [&suffix](const QString& head, const QString& number = {}) {
    return SafeFileName(head).left(std::max<qsizetype>(1, 80 - suffix.size() - number.size())) +
           number + suffix;
  };
  const QString base = folderName(login + QLatin1Char('@') + host);
  const QString id = token.isEmpty() ? base : token;
  const QDateTime now = QDateTime::currentDateTime();
  auto pupil = pupils_.find(id);
  if (pupil == pupils_.end()) {
    // Both bounds apply only to a new pupil, so a known pupil keeps being stored after the address
    // fills up.
    if (pupils_.size() >= MaxPupils || perAddress_.value(address) >= PupilsPerAddress) {
      Refuse(address, QStringLiteral("слишком много учеников"));
      return {};
    }
    pupil = pupils_.insert(id, {host, login, address, {}, now, now, {}});
    pupil->Token = token;
    ++perAddress_[address];
    emit Changed();
  }
  // LastSeen moves even when the run itself is later dropped.
  pupil->LastSeen = now;
  bool ok = false;
  const int attempt = Q(m.Get("attempt")).toInt(&ok);
  if (!ok || attempt < 1) return {};
  const QString key = id + QLatin1Char('/') + Q(m.Get("session"));
  const auto it = last_.constFind(key);
  // Attempt numbers must grow within one session: if the last stored was 3, a repeated 3 or a 2 is
  // dropped, and a 4 is kept.
  if (it != last_.constEnd() && attempt <= it.value()) return {};
  // The attempt is recorded as seen before the later checks, so a run refused below is not taken
  // again if resent.
  last_[key] = attempt;

  const QString who = pupil->Login + QLatin1Char('@') + pupil->Host + QStringLiteral(" (") +
                      pupil->Address + QLatin1Char(')');
  TAttempt a;
  a.Time = now;
  a.Task = Q(m.Get("verdict-task")).toInt();
  a.Kind = Q(m.Get("attempt-kind")).toInt();
  a.Accepted = m.Get("verdict") == "accepted";
  a.Reason = Q(m.Get("reason"));
  a.Spec = Q(m.Get("attempt-spec"));
  if (a.Task < 1) return {};
  if (!lesson_.isEmpty() && PlanOf) {
    const QList<int> plan = PlanOf(lesson_, Q(m.Get("address")));
    // With a plan of five places, task 6 is refused; an empty plan or no PlanOf allows any task.
    if (!plan.isEmpty() && a.Task > plan.size()) {
      Refuse(who, QStringLiteral("задания %1 нет в плане урока").arg(a.Task));
      return {};
    }
  }
  const std::string program = m.Get("program");
  if (pupil->Attempts.size() >= MaxAttempts ||
      pupil->Bytes + qint64(program.size()) > MaxPupilBytes) {
    Refuse(who, QStringLiteral("попыток больше, чем хранится за урок (%1 или %2 МБ)")
                    .arg(MaxAttempts)
                    .arg(MaxPupilBytes / (1024 * 1024)));
    return {};
  }
  // The free space looked at once a second (reading it parses the mount table), less what was
  // written since.
  const QDateTime checked = QDateTime::currentDateTimeUtc();
  // A null freeAt_ forces the first reading.
  if (!freeAt_.isValid() || freeAt_.msecsTo(checked) >= 1000) {
    const QStorageInfo disk(root_);
    // An unknown or invalid volume gives -1, which turns the disk check off until the next
    // reading.
    free_ = disk.isValid() && disk.bytesAvailable() >= 0 ? disk.bytesAvailable() : -1;
    freeAt_ = checked;
  }
  if (free_ >= 0 && free_ < qint64(program.size()) + DiskReserve) {
    Refuse(who, QStringLiteral("на диске сервера не хватает места"));
    return {};
  }

  if (pupil->Folder.isEmpty()) {
    // Named once for the lesson: a name given during the lesson names the next lesson's folder.
    const QString name = NameOf ? NameOf(host.isEmpty() ? address : host, login) : QString();
    const QString head = (name.isEmpty() ? QString() : name.left(40) + QStringLiteral(", ")) +
                         login + QLatin1Char('@') + host;
    QString folder = folderName(head);
    // A second workbench with the same computer and login has a folder of its own.
    for (int n = 2; QDir(QDir(folder_).filePath(folder)).exists(); ++n)
      folder = folderName(head, QStringLiteral(" %1").arg(n));
    pupil->Folder = folder;
  }
  // The number continues the count of kept attempts for this task, so the third kept run of task 2
  // gets number 3.
  a.Number = pupil->PerTask.value(a.Task) + 1;
  const QString kind = KindTitle(a.Kind);
  const QString verdict = a.Accepted ? QStringLiteral("принято") : QStringLiteral("не принято");
  const QDir dir(QDir(folder_).filePath(pupil->Folder));
  // The lesson and pupil folders are created here, on the first kept attempt, not when the lesson
  // begins.
  if (!QDir().mkpath(dir.path())) return {};
  // The pupil file is written once and never updated, so ReadBack gets the id and first time from
  // the first attempt.
  if (!QFile::exists(dir.filePath(PupilFile))) {
    QSettings whoFile(dir.filePath(PupilFile), QSettings::IniFormat);
    whoFile.setValue("id", id);
    whoFile.setValue("host", host);
    whoFile.setValue("login", login);
    whoFile.setValue("address", address);
    whoFile.setValue("token", token);
    whoFile.setValue("first", pupil->FirstSeen.toString(TimeFormat));
  }
  // Never written over: a name taken (by a run kept before a restart) moves the number on.
  QString name;
  QFile file;
  // NewOnly fails on an existing file, and each existing name moves the number on by one, up to
  // MaxAttempts * 2; any other open failure stores nothing.
  for (;; ++a.Number) {
    name = SafeFileName(QStringLiteral("задание %1 попытка %2 %3 %4.asm")
                            .arg(a.Task)
                            .arg(a.Number)
                            .arg(kind)
                            .arg(verdict));
    file.setFileName(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
    if (file.exists() && a.Number < MaxAttempts * 2) continue;
    return {};
  }
  file.write(QByteArray::fromStdString(program));
  file.close();
  // Bytes and the cached free space grow only after the file is written, so a failed open leaves
  // both unchanged.
  pupil->Bytes += qint64(program.size());
  if (free_ >= 0) free_ -= qint64(program.size()) + 512; // with the line in "попытки.csv"
  Add(*pupil, a);

  // The attempts of the pupil with their reasons, as a Russian spreadsheet opens it.
  QFile index(dir.filePath(IndexFile));
  // The header is written only when the table is new; it starts with the UTF-8 byte order mark.
  const bool fresh = !index.exists();
  if (index.open(QIODevice::Append)) {
    if (fresh)
      index.write("\xEF\xBB\xBF" + QStringLiteral("Попытка;Время;Задание;Вид;Проверка;Причина;"
                                                  "Файл;--task;Сеанс;Попытка на рабочем месте;"
                                                  "Номер вида;Дата и время\r\n")
                                       .toUtf8());
    // The column order here must match the ix enumeration, since ReadBack reads the fields by
    // those positions.
    index.write(QStringList{QString::number(a.Number), now.toString(QStringLiteral("HH:mm:ss")),
                            QString::number(a.Task), CsvField(kind), verdict, CsvField(a.Reason),
                            CsvField(name), CsvField(a.Spec), CsvField(Q(m.Get("session"))),
                            QString::number(attempt), QString::number(a.Kind),
                            now.toString(TimeFormat)}
                    .join(QLatin1Char(';'))
                    .toUtf8() +
                "\r\n");
    index.close(); // on disk before anyone is told the attempt is kept
  }
  // The path is returned and signalled even if the index could not be opened.
  emit Stored(file.fileName());
  emit Changed();
  return file.fileName();
}

QString KindTitle(int kind) {
  const TTaskKind* row = FindTaskKind(kind);
  // The title comes from the task kind table as UTF-8; an unknown number gets "вид N".
  return row ? QString::fromUtf8(row->Title) : QStringLiteral("вид %1").arg(kind);
}

} // namespace tarvel
