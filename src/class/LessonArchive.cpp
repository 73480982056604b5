#include "LessonArchive.h"

#include <QDir>
#include <QFile>

#include "ClassroomServer.h"
#include "PupilProtocol.h"
#include "tasks/TaskKinds.h"

namespace tarvel {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

QString Plain(const QHostAddress& a) {
  bool v4 = false;
  const quint32 ip = a.toIPv4Address(&v4);
  return (v4 ? QHostAddress(ip) : a).toString();
}

QString Csv(QString field) {
  field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + field + QLatin1Char('"');
}
} // namespace

QString SafeFileName(const QString& name) {
  QString out;
  for (const QChar c : name)
    out += (c < QChar(32) || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QChar('_') : c;
  out = out.trimmed().left(80);
  while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
  return out.isEmpty() ? QStringLiteral("_") : out;
}

TLessonArchive::TLessonArchive(QString root, QObject* parent)
    : QObject(parent), root_(std::move(root)) {
  NewLesson();
}

void TLessonArchive::NewLesson(const QDateTime& start) {
  folder_ = QDir(root_).filePath(start.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
  started_ = start;
  last_.clear();
  pupils_.clear();
  emit Changed();
}

void TLessonArchive::Attach(TClassroomServer& server) {
  auto before = server.OtherCommand;
  server.OtherCommand = [this, before](const std::string& command, const QHostAddress& from,
                                       QByteArray& reply) {
    Look(command, from);
    return before ? before(command, from, reply) : false;
  };
}

QString TLessonArchive::Look(const std::string& command, const QHostAddress& from) {
  TPupilMessage m;
  std::string error;
  if (!DecodePupilMessage(command, m, error) || !error.empty() || m.Head != PupilStatusCommand)
    return {};
  const QString host = Q(m.Get("host")), login = Q(m.Get("login")), address = Plain(from);
  const QString id = SafeFileName(login + QLatin1Char('@') + host + QStringLiteral(" (") + address +
                                  QLatin1Char(')'));
  const QDateTime now = QDateTime::currentDateTime();
  auto pupil = pupils_.find(id);
  if (pupil == pupils_.end()) {
    if (pupils_.size() >= MaxPupils) return {};
    pupil = pupils_.insert(id, {host, login, address, {}, now, now, {}});
    emit Changed();
  }
  pupil->LastSeen = now;
  bool ok = false;
  const int attempt = Q(m.Get("attempt")).toInt(&ok);
  if (!ok || attempt < 1) return {};
  const QString key = id + QLatin1Char('/') + Q(m.Get("session"));
  const auto it = last_.constFind(key);
  if (it != last_.constEnd() && attempt <= it.value()) return {};
  if (attempt > MaxAttempts || pupil->Attempts.size() >= MaxAttempts) return {};
  last_[key] = attempt;

  if (pupil->Folder.isEmpty()) {
    // Named once for the lesson: a name given during the lesson names the next lesson's folder.
    const QString name = NameOf ? NameOf(host.isEmpty() ? address : host, login) : QString();
    pupil->Folder = name.isEmpty() ? id : SafeFileName(name.left(60) + QStringLiteral(", ") + id);
  }
  TAttempt a;
  a.Number = attempt;
  a.Time = now;
  a.Task = Q(m.Get("verdict-task")).toInt();
  a.Kind = Q(m.Get("attempt-kind")).toInt();
  a.Accepted = m.Get("verdict") == "accepted";
  a.Reason = Q(m.Get("reason"));
  a.Spec = Q(m.Get("attempt-spec"));
  pupil->Attempts << a;
  const QString kind = KindTitle(a.Kind);
  const QString verdict = a.Accepted ? QStringLiteral("принято") : QStringLiteral("не принято");
  const QDir dir(QDir(folder_).filePath(pupil->Folder));
  if (!QDir().mkpath(dir.path())) return {};
  const QString name = SafeFileName(QStringLiteral("%1 задание %2 %3 %4.asm")
                                        .arg(attempt, 3, 10, QLatin1Char('0'))
                                        .arg(a.Task)
                                        .arg(kind)
                                        .arg(verdict));
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(QByteArray::fromStdString(m.Get("program")));
  file.close();

  // The attempts of the pupil with their reasons, as a Russian spreadsheet opens it.
  QFile index(dir.filePath(QStringLiteral("попытки.csv")));
  const bool fresh = !index.exists();
  if (index.open(QIODevice::Append)) {
    if (fresh)
      index.write("\xEF\xBB\xBF" + QStringLiteral("Попытка;Время;Задание;Вид;Проверка;Причина;"
                                                  "Файл;--task\r\n")
                                       .toUtf8());
    index.write(QStringList{QString::number(attempt), now.toString(QStringLiteral("HH:mm:ss")),
                            QString::number(a.Task), Csv(kind), verdict, Csv(a.Reason), Csv(name),
                            Csv(a.Spec)}
                    .join(QLatin1Char(';'))
                    .toUtf8() +
                "\r\n");
    index.close(); // on disk before anyone is told the attempt is kept
  }
  emit Stored(file.fileName());
  emit Changed();
  return file.fileName();
}

QString KindTitle(int kind) {
  const TTaskKind* row = FindTaskKind(kind);
  return row ? QString::fromUtf8(row->Title) : QStringLiteral("вид %1").arg(kind);
}

} // namespace tarvel
