#include "LessonService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "ClassroomServer.h"
#include "app/DataFiles.h"

namespace tarvel {

namespace {
// An editor saves in several writes, or by replacing the file: read it once it has settled.
constexpr int SettleMs = 300;

QString Plain(const QHostAddress& a) {
  bool v4 = false;
  const quint32 ip = a.toIPv4Address(&v4);
  return (v4 ? QHostAddress(ip) : a).toString();
}
} // namespace

TLessonService::TLessonService(QObject* parent) : QObject(parent) {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
    QTimer::singleShot(SettleMs, this, [this, path] {
      if (path != path_) return;
      if (!watcher_.files().contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
      const Status s = Publish(path);
      if (!IsOk(s)) emit PublishFailed(QString::fromStdString(s));
    });
  });
}

void TLessonService::Attach(TClassroomServer& server) {
  auto before = server.OtherCommand;
  server.OtherCommand = [this, before](const std::string& command, const QHostAddress& from,
                                       QByteArray& reply) {
    if (Take(command, from, reply)) return true;
    return before ? before(command, from, reply) : false;
  };
}

Status TLessonService::Publish(const QString& path) {
  TLesson lesson;
  // The workbench's files as an installed tarvel-class finds them (the same data folder).
  const TDataFiles installed(QDir::currentPath().toStdString(),
                             QCoreApplication::applicationFilePath().toStdString());
  const Status s = LoadLesson(QFileInfo(path).absoluteFilePath().toStdString(), lesson,
                              [&installed](const std::string& n) { return installed.Find(n); });
  if (!IsOk(s)) return s;
  const bool changed = lesson.Version() != lesson_.Version();
  lesson_ = std::move(lesson);
  reply_ = QByteArray::fromStdString(EncodeLessonReply(lesson_));
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (absolute != path_) {
    if (!path_.isEmpty()) watcher_.removePath(path_);
    path_ = absolute;
    watcher_.addPath(path_);
  }
  if (changed) emit Published(path_, Version());
  return kOk;
}

void TLessonService::Withdraw() {
  if (!path_.isEmpty()) watcher_.removePath(path_);
  path_.clear();
  lesson_ = {};
  reply_.clear();
  emit Published({}, {});
}

int TLessonService::TakenBy() const {
  int n = 0;
  const QString version = Version();
  for (const TPupilLesson& p : pupils_)
    if (!version.isEmpty() && p.Version == version && p.Refused.isEmpty()) ++n;
  return n;
}

bool TLessonService::Take(const std::string& command, const QHostAddress& from,
                          QByteArray& reply) {
  std::string have, refused;
  if (!DecodeLessonRequest(command, have, refused)) return false;
  const QString address = Plain(from);
  TPupilLesson& pupil = pupils_[address];
  const TPupilLesson was = pupil;
  pupil.Version = QString::fromStdString(have);
  pupil.Refused = QString::fromStdString(refused);
  pupil.At = QDateTime::currentDateTime();
  if (lesson_.Empty())
    reply = QByteArray::fromStdString(NoLessonReply);
  else if (have == lesson_.Version())
    reply = QByteArray::fromStdString(SameLessonReply);
  else
    reply = reply_;
  if (pupil.Version != was.Version || pupil.Refused != was.Refused) {
    emit PupilChanged(address);
    if (!pupil.Refused.isEmpty()) emit PupilRefused(address, pupil.Refused);
  }
  return true;
}

} // namespace tarvel
