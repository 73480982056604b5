#include "PupilNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "lib/FileRead.h"

namespace tarvel {

namespace {
constexpr size_t MaxFileBytes = 1024 * 1024;

// A host name or login as a key field: no tab or line break can split the line.
QString Field(const QString& s) {
  QString out;
  for (const QChar c : s) out += c < QChar(32) ? QChar(' ') : c;
  return out;
}
} // namespace

TPupilNames::TPupilNames(QString path) : path_(std::move(path)) {
  if (path_.isEmpty()) return;
  const QFileInfo info(path_);
  if (!info.exists() && !info.isSymLink()) return;
  // Read as every other file is: a pipe or a device is refused without waiting on it, and a
  // file saved as UTF-16 or Windows-1251 is decoded.
  std::string text;
  const TFileRead read = ReadTextFile(path_.toStdString(), MaxFileBytes, text);
  if (!read.Ok()) {
    // Not read: not written either, so the names in it are not lost to the next name given.
    unread_ = true;
    error_ = QStringLiteral("Не удается прочитать имена учеников из %1: %2. Новые имена не "
                            "сохраняются в этот файл.")
                 .arg(path_, QString::fromStdString(FileReadReason(read, MaxFileBytes)));
    return;
  }
  const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QStringList f = line.split(QLatin1Char('\t'));
    if (f.size() != 3 || names_.size() >= MaxNames) continue;
    const QString name = Clean(f[2]);
    if (!name.isEmpty()) names_.insert(Key(f[0], f[1]), name);
  }
}

QString TPupilNames::Clean(const QString& name) {
  QString out;
  // Tabs and line breaks part words; invisible format marks (a right-to-left override) go.
  for (const QChar c : name)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator)
      out += QLatin1Char(' ');
    else if (c.category() != QChar::Other_Format)
      out += c;
  return out.simplified().left(MaxName).trimmed();
}

QString TPupilNames::Key(const QString& computer, const QString& login) {
  return Field(computer).toLower() + QLatin1Char('\t') + Field(login);
}

QString TPupilNames::Name(const QString& computer, const QString& login) const {
  return names_.value(Key(computer, login));
}

QString TPupilNames::SetName(const QString& computer, const QString& login, const QString& name) {
  const QString clean = Clean(name);
  const QString key = Key(computer, login);
  if (clean.isEmpty())
    names_.remove(key);
  else if (names_.contains(key) || names_.size() < MaxNames)
    names_.insert(key, clean);
  else
    return QStringLiteral("Слишком много имён учеников: не более %1").arg(MaxNames);
  if (path_.isEmpty()) return {};
  if (unread_)
    return QStringLiteral("Имя запомнено до конца работы программы, но не сохранено: файл %1 "
                          "не удалось прочитать при запуске, он остаётся как был")
        .arg(path_);
  QDir().mkpath(QFileInfo(path_).path());
  // Written whole and then put in place: a crash leaves the old names, not half of them.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("Не удается сохранить имена учеников в %1").arg(path_);
  for (auto it = names_.cbegin(); it != names_.cend(); ++it)
    file.write((it.key() + QLatin1Char('\t') + it.value() + QLatin1Char('\n')).toUtf8());
  if (!file.commit()) return QStringLiteral("Не удается сохранить имена учеников в %1").arg(path_);
  return {};
}

} // namespace tarvel
