#include "PupilNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarvel {

namespace {
constexpr qint64 MaxFileBytes = 1024 * 1024;

// A host name or login as a key field: no tab or line break can split the line.
QString Field(const QString& s) {
  QString out;
  for (const QChar c : s) out += c < QChar(32) ? QChar(' ') : c;
  return out;
}
} // namespace

TPupilNames::TPupilNames(QString path) : path_(std::move(path)) {
  if (path_.isEmpty()) return;
  QFile file(path_);
  if (!file.exists()) return;
  if (file.size() > MaxFileBytes || !file.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("Не удается прочитать имена учеников из %1").arg(path_);
    return;
  }
  const QStringList lines = QString::fromUtf8(file.read(MaxFileBytes)).split(QLatin1Char('\n'));
  for (const QString& line : lines) {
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
