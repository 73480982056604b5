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
  last_.clear();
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
  bool ok = false;
  const int attempt = Q(m.Get("attempt")).toInt(&ok);
  if (!ok || attempt < 1) return {};
  const QString pupil = SafeFileName(Q(m.Get("login")) + QLatin1Char('@') + Q(m.Get("host")) +
                                     QStringLiteral(" (") + Plain(from) + QLatin1Char(')'));
  const QString key = pupil + QLatin1Char('/') + Q(m.Get("session"));
  const auto it = last_.constFind(key);
  if (it != last_.constEnd() ? attempt <= it.value() : last_.size() >= MaxPupils) return {};
  if (attempt > MaxAttempts) return {};
  last_[key] = attempt;

  const int task = Q(m.Get("verdict-task")).toInt();
  const int kind = Q(m.Get("attempt-kind")).toInt();
  const TTaskKind* row = FindTaskKind(kind);
  const bool accepted = m.Get("verdict") == "accepted";
  const QString verdict = accepted ? QStringLiteral("принято") : QStringLiteral("не принято");
  const QDir dir(QDir(folder_).filePath(pupil));
  if (!QDir().mkpath(dir.path())) return {};
  const QString name = SafeFileName(QStringLiteral("%1 задание %2 %3 %4.asm")
                                        .arg(attempt, 3, 10, QLatin1Char('0'))
                                        .arg(task)
                                        .arg(row ? QString::fromLatin1(row->SettingsKey)
                                                 : QStringLiteral("вид %1").arg(kind))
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
    index.write(QStringList{QString::number(attempt),
                            QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")),
                            QString::number(task),
                            Csv(row ? QString::fromLatin1(row->SettingsKey) : QString()),
                            verdict, Csv(Q(m.Get("reason"))), Csv(name),
                            Csv(Q(m.Get("attempt-spec")))}
                    .join(QLatin1Char(';'))
                    .toUtf8() +
                "\r\n");
    index.close(); // on disk before anyone is told the attempt is kept
  }
  emit Stored(file.fileName());
  return file.fileName();
}

} // namespace tarvel
