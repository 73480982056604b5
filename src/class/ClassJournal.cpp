/*
 * Keeps a semicolon-separated journal file of solved tasks, plus an in-memory map from each
 * entry's key to its check text, so the same task is written once. The constructor first repairs
 * an unterminated last line, then reads the keys, then rewrites a comma-separated journal with ";"
 * and keeps the old file beside it. error_ and repair_ hold the latest failure and repair
 * messages. Add appends a header to a new file and then the line, and records the key only after
 * the write is flushed. Export copies the file elsewhere.
 */
#include "ClassJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "LessonArchive.h"

namespace tarvel {

namespace {

// Titles in the order Line writes fields; the column constants index into this list, and its 13
// entries are the width of a current line.
const QStringList Columns = {QStringLiteral("Время"),   QStringLiteral("Компьютер"),
                             QStringLiteral("Адрес"),   QStringLiteral("Логин"),
                             QStringLiteral("Задание"), QStringLiteral("Тип"),
                             QStringLiteral("Текст"),   QStringLiteral("Сеанс"),
                             QStringLiteral("Ученик"),  QStringLiteral("Проверка"),
                             QStringLiteral("Урок"),    QStringLiteral("Рабочее место"),
                             QStringLiteral("Подтверждено в")};
constexpr int TaskColumn = 4;
constexpr int SessionColumn = 7;
constexpr int CheckColumn = 9;
constexpr int LessonColumn = 10;
constexpr int TokenColumn = 11;
// A journal of an earlier version has only the columns up to the session, or the check.
constexpr int OldColumns = SessionColumn + 1;
constexpr int OldCheckColumns = CheckColumn + 1;
constexpr qint64 MaxLineBytes = 64 * 1024;
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A named lesson keys by lesson, token and task, e.g. "L;t;3"; an own plan or empty lesson keys by
// session and task, e.g. "s;3". Line writes an empty lesson as OwnPlanText, so Read rebuilds the
// same session key.
QString Key(const QString& lesson, const QString& token, const QString& session, int task) {
  if (!lesson.isEmpty() && lesson != TClassJournal::OwnPlanText())
    return lesson + QLatin1Char(';') + token + QLatin1Char(';') + QString::number(task);
  return session + QLatin1Char(';') + QString::number(task);
}

// Current lines have 13 fields, and lines of earlier versions have 8 or 10.
bool WholeLine(int fields) {
  return fields == Columns.size() || fields == OldColumns || fields == OldCheckColumns;
}

// The separator of the journal's header line: ";", or "," for an earlier version's.
QChar SeparatorOf(const QByteArray& head) {
  // Only a header with the first title followed by a comma counts as comma-separated; anything
  // else, an empty header included, means ";".
  return head.contains(QStringLiteral("Время,").toUtf8()) ? QLatin1Char(',') : QLatin1Char(';');
}

// One field: quoted when it needs to be; a leading sign that a spreadsheet would take for a
// formula is kept as text.
QString Field(QString value) {
  // Line breaks inside a value would split an entry over two journal lines.
  value.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
  // For example, "-5" is written as "'-5".
  if (!value.isEmpty() && QStringLiteral("=+-@\t").contains(value[0]))
    value.prepend(QLatin1Char('\''));
  // A comma is quoted too, so the field stays one field under either separator.
  if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char(',')) ||
      value.contains(QLatin1Char('"')))
    return QLatin1Char('"') + value.replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
  return value;
}

// Qt's own texts are English: the reasons a teacher may meet, in Russian.
QString FileErrorText(const QFile& file) {
  switch (file.error()) {
  case QFileDevice::PermissionsError: return QStringLiteral("нет прав на файл");
  case QFileDevice::ResourceError: return QStringLiteral("нет места на диске или других ресурсов");
  case QFileDevice::OpenError: return QStringLiteral("файл не открывается");
  case QFileDevice::ReadError: return QStringLiteral("ошибка чтения");
  case QFileDevice::WriteError: return QStringLiteral("ошибка записи (диск заполнен?)");
  default: return QStringLiteral("ошибка файла (код %1)").arg(int(file.error()));
  }
}

} // namespace

TClassJournal::TClassJournal(QString path) : path_(std::move(path)) {
  QFile file(path_);
  // A missing file is no error: nothing is read, and the first Add creates it.
  if (!file.exists()) return; // created with the first entry: a print server keeps its folder
  // ReadWrite because RepairEnd may append a line break or truncate the file.
  if (!file.open(QIODevice::ReadWrite)) {
    error_ = QStringLiteral("Не удается открыть журнал %1: %2").arg(path_, FileErrorText(file));
    return;
  }
  RepairEnd(file);
  file.close();
  Read();
  // Read has already taken the keys from the comma-separated original, since it picks the
  // separator from the file's own header.
  if (error_.isEmpty()) Convert();
}

QString TClassJournal::OwnPlanText() { return QStringLiteral("свой план"); }

QString TClassJournal::KeyOf(const TJournalEntry& e) {
  return Key(e.Lesson, e.Token, e.Session, e.Task);
}

void TClassJournal::Convert() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray all = file.readAll();
  file.close();
  // A ";" journal is left as it is; with no line break at all, left(-1) tests the whole file.
  if (SeparatorOf(all.left(all.indexOf('\n'))) != QLatin1Char(',')) return;
  QString text;
  QStringList fields;
  bool first = true;
  for (const QByteArray& raw : all.split('\n')) {
    QString line = QString::fromUtf8(raw).trimmed();
    if (first && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
    if (line.isEmpty()) continue;
    if (first) {
      // The header is replaced by the current one even when the old lines have 8 or 10 fields;
      // WholeLine and Read accept those counts.
      text = QStringLiteral("\uFEFF") + Header() + QLatin1Char('\n');
      first = false;
      continue;
    }
    // A line with an open quote is left out of the rewrite; it remains in the kept copy.
    if (!SplitLine(line, fields, QLatin1Char(','))) continue;
    QStringList out;
    for (const QString& f : fields) {
      // Fields were guarded when first written: only quoted again for the new separator.
      QString v = f;
      out << (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"'))
                  ? QLatin1Char('"') + v.replace(QLatin1String("\""), QLatin1String("\"\"")) +
                        QLatin1Char('"')
                  : v);
    }
    text += out.join(QLatin1Char(';')) + QLatin1Char('\n');
  }
  // The earlier file stays beside, as it was.
  QFile::remove(path_ + QStringLiteral(".запятые"));
  // If the copy fails, the journal stays comma-separated and no message is set.
  if (!QFile::copy(path_, path_ + QStringLiteral(".запятые"))) return;
  // QSaveFile replaces the journal only on commit, so a failed write leaves the original in place.
  QSaveFile save(path_);
  if (!save.open(QIODevice::WriteOnly) || save.write(text.toUtf8()) < 0 || !save.commit())
    error_ = QStringLiteral("Не удается переписать журнал %1 с \";\"").arg(path_);
  else
    repair_ = QStringLiteral("Журнал %1 переписан с \";\" (прежний: %2)")
                  .arg(path_, path_ + QStringLiteral(".запятые"));
}

// A line without its line break was cut while being written: closed when its fields are whole,
// else moved to "<journal>.broken" so that the next line is not glued to it and an open quote
// does not swallow the rest of the file in a spreadsheet.
void TClassJournal::RepairEnd(QFile& file) {
  const qint64 size = file.size();
  if (size == 0) return;
  // Only the last 64 KiB are read.
  constexpr qint64 Tail = 64 * 1024; // longer than any line the journal writes
  const qint64 from = std::max<qint64>(0, size - Tail);
  file.seek(from);
  const QByteArray tail = file.read(size - from);
  if (tail.endsWith('\n')) return;
  // If the tail has no break, lastBreak is -1 and the whole tail counts as the broken line.
  const qsizetype lastBreak = tail.lastIndexOf('\n');
  const QByteArray broken = tail.mid(lastBreak + 1);
  QStringList fields;
  const QString line = QString::fromUtf8(broken);
  file.seek(0);
  // The separator comes from the file's first line, not from the tail.
  const QChar separator = SeparatorOf(file.readLine(MaxLineBytes));
  // For example, a ";" journal whose unterminated last line has 13 fields and no open quote just
  // gets "\n" appended. Without a break in the tail, the line always goes aside.
  if (lastBreak >= 0 && SplitLine(line, fields, separator) && WholeLine(int(fields.size()))) {
    file.seek(size);
    if (file.write("\n") == 1 && file.flush())
      repair_ =
          QStringLiteral("Журнал %1: последняя строка была без конца строки, закрыта").arg(path_);
    return;
  }
  QFile aside(path_ + QStringLiteral(".broken"));
  // The piece is written and flushed to .broken before the journal is cut, so a failed copy leaves
  // the journal untouched.
  if (!aside.open(QIODevice::Append) || aside.write(broken + '\n') < 0 || !aside.flush() ||
      !file.resize(from + lastBreak + 1)) {
    error_ =
        QStringLiteral("Не удается исправить оборванную последнюю строку журнала %1").arg(path_);
    return;
  }
  repair_ = QStringLiteral("Журнал %1: оборванная последняя строка убрана в %2")
                .arg(path_, aside.fileName());
}

void TClassJournal::Read() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("Не удается прочитать журнал %1: %2").arg(path_, FileErrorText(file));
    return;
  }
  // Line by line however large the file: only the keys are kept.
  QStringList fields;
  QChar separator = QLatin1Char(';');
  bool first = true;
  while (!file.atEnd()) {
    const QByteArray raw = file.readLine(MaxLineBytes);
    if (first) separator = SeparatorOf(raw);
    first = false;
    const QString line = QString::fromUtf8(raw);
    // Lines with an open quote or fewer than 8 fields are skipped; trimmed() drops the line break
    // first.
    if (!SplitLine(line.trimmed(), fields, separator) || fields.size() <= SessionColumn) continue;
    bool ok = false;
    // The header's task title fails toInt, so the header never becomes a key.
    const int task = fields[TaskColumn].toInt(&ok);
    // value() gives empty text for columns an 8-field line lacks, so such lines fall back to the
    // session key.
    if (ok)
      seen_.insert(Key(fields.value(LessonColumn), fields.value(TokenColumn),
                       fields[SessionColumn], task),
                   fields.value(CheckColumn));
  }
}

bool TClassJournal::Has(const TJournalEntry& entry) const {
  return seen_.contains(KeyOf(entry));
}

QString TClassJournal::CheckOf(const TJournalEntry& entry) const {
  return seen_.value(KeyOf(entry));
}

QString TClassJournal::Header() { return Columns.join(QLatin1Char(';')); }

QString TClassJournal::Line(const TJournalEntry& e) {
  return QStringList{Field(e.Time.toString(TimeFormat)),
                     Field(e.Computer),
                     Field(e.Address),
                     Field(e.Login),
                     QString::number(e.Task),
                     Field(KindTitle(e.Kind)), // a person reads the column: the kind's name
                     Field(e.Text),
                     Field(e.Session),
                     Field(e.Name),
                     Field(e.Check),
                     Field(e.Lesson.isEmpty() ? OwnPlanText() : e.Lesson),
                     Field(e.Token),
                     Field(e.Confirmed.isValid() ? e.Confirmed.toString(TimeFormat) : QString())}
      .join(QLatin1Char(';'));
}

// A quote opens or closes quoting anywhere in a field, and "" inside quotes stands for one quote.
// For example, a;"b;""c""" splits into a and b;"c". The result is false while a quote is still
// open.
bool TClassJournal::SplitLine(const QString& line, QStringList& fields, QChar separator) {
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
    } else if (c == separator) {
      fields << field;
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field is always added, so an empty line gives one empty field.
  fields << field;
  return !quoted;
}

bool TClassJournal::Add(const TJournalEntry& entry) {
  const QString key = KeyOf(entry);
  // A duplicate returns false and leaves both the file and error_ untouched.
  if (seen_.contains(key)) return false;
  QFile file(path_);
  // A new file starts with the mark that tells spreadsheets the text is UTF-8, and the header.
  const QByteArray head = file.exists() && file.size() > 0
                              ? QByteArray()
                              : "\xEF\xBB\xBF" + (Header() + QLatin1Char('\n')).toUtf8();
  // Append mode creates a missing file.
  if (!file.open(QIODevice::Append) ||
      file.write(head + (Line(entry) + QLatin1Char('\n')).toUtf8()) < 0 || !file.flush()) {
    error_ = QStringLiteral("Не удается дописать журнал %1: %2").arg(path_, FileErrorText(file));
    return false;
  }
  // Success also clears an error left by the constructor or by an earlier Add.
  error_.clear();
  // The key is recorded only after the flush, so an entry that failed to write can be added again.
  seen_.insert(key, entry.Check);
  return true;
}

QString TClassJournal::Export(const QString& target) const {
  if (!QFile::exists(path_)) return QStringLiteral("В журнале ещё нет решённых заданий");
  // The same file as the journal needs no copy; an empty result means success.
  if (QFileInfo(target).absoluteFilePath() == QFileInfo(path_).absoluteFilePath()) return {};
  // QFile::copy does not overwrite an existing file, so the old target is removed first.
  if (QFile::exists(target) && !QFile::remove(target))
    return QStringLiteral("Не удается заменить файл %1").arg(target);
  if (!QFile::copy(path_, target))
    return QStringLiteral("Не удается сохранить журнал в %1").arg(target);
  return {};
}

} // namespace tarvel
