#include "ClassJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace tarvel {

namespace {

const QStringList Columns = {QStringLiteral("Время"),   QStringLiteral("Компьютер"),
                             QStringLiteral("Адрес"),   QStringLiteral("Логин"),
                             QStringLiteral("Задание"), QStringLiteral("Тип"),
                             QStringLiteral("Текст"),   QStringLiteral("Сеанс")};
constexpr int TaskColumn = 4;
constexpr int SessionColumn = 7;

QString Key(const QString& session, int task) {
  return session + QLatin1Char(';') + QString::number(task);
}

// One field: quoted when it needs to be; a leading sign that a spreadsheet would take for a
// formula is kept as text.
QString Field(QString value) {
  value.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
  if (!value.isEmpty() && QStringLiteral("=+-@").contains(value[0]))
    value.prepend(QLatin1Char('\''));
  if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')))
    return QLatin1Char('"') + value.replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
  return value;
}

} // namespace

TClassJournal::TClassJournal(QString path) : path_(std::move(path)) {
  QFile file(path_);
  if (!file.exists()) return; // created with the first entry: a print server keeps its folder
  if (file.size() > MaxReadBack) {
    error_ = QStringLiteral("Журнал %1 больше %2 МБ: решённые задания из него не прочитаны, "
                            "начните новый журнал (--journal)")
                 .arg(path_)
                 .arg(MaxReadBack / (1024 * 1024));
    return;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("Не удается прочитать журнал %1: %2").arg(path_, file.errorString());
    return;
  }
  QTextStream in(&file);
  QStringList fields;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (!SplitLine(line, fields) || fields.size() <= SessionColumn) continue;
    bool ok = false;
    const int task = fields[TaskColumn].toInt(&ok);
    if (ok) seen_.insert(Key(fields[SessionColumn], task));
  }
}

QString TClassJournal::Header() { return Columns.join(QLatin1Char(',')); }

QString TClassJournal::Line(const TJournalEntry& e) {
  return QStringList{Field(e.Time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                     Field(e.Computer),
                     Field(e.Address),
                     Field(e.Login),
                     QString::number(e.Task),
                     QString::number(e.Kind),
                     Field(e.Text),
                     Field(e.Session)}
      .join(QLatin1Char(','));
}

bool TClassJournal::SplitLine(const QString& line, QStringList& fields) {
  fields.clear();
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted) {
      if (c != QLatin1Char('"'))
        field += c;
      else if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
        field += line[++i];
      else
        quoted = false;
    } else if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char(',')) {
      fields << field;
      field.clear();
    } else {
      field += c;
    }
  }
  fields << field;
  return !quoted;
}

bool TClassJournal::Add(const TJournalEntry& entry) {
  const QString key = Key(entry.Session, entry.Task);
  if (seen_.contains(key)) return false;
  QFile file(path_);
  // A new file starts with the mark that tells spreadsheets the text is UTF-8, and the header.
  const QByteArray head =
      file.exists() ? QByteArray() : "\xEF\xBB\xBF" + (Header() + QLatin1Char('\n')).toUtf8();
  if (!file.open(QIODevice::Append) ||
      file.write(head + (Line(entry) + QLatin1Char('\n')).toUtf8()) < 0 || !file.flush()) {
    error_ = QStringLiteral("Не удается дописать журнал %1: %2").arg(path_, file.errorString());
    return false;
  }
  error_.clear();
  seen_.insert(key);
  return true;
}

QString TClassJournal::Export(const QString& target) const {
  if (!QFile::exists(path_)) return QStringLiteral("В журнале ещё нет решённых заданий");
  if (QFileInfo(target).absoluteFilePath() == QFileInfo(path_).absoluteFilePath()) return {};
  if (QFile::exists(target) && !QFile::remove(target))
    return QStringLiteral("Не удается заменить файл %1").arg(target);
  if (!QFile::copy(path_, target))
    return QStringLiteral("Не удается сохранить журнал в %1").arg(target);
  return {};
}

} // namespace tarvel
