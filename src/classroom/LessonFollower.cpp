#include "LessonFollower.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include "ClassroomProtocol.h"
#include "Lesson.h"
#include "app/Startup.h"
#include "lib/LogFile.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarvel {

namespace {
constexpr int LogLevelServer = 2;
}

TLessonFollower::TLessonFollower(const TNetworkSettings& settings,
                                 std::function<std::string(const std::string&)> findDataFile,
                                 TLogger* logger, QObject* parent)
    : QObject(parent), settings_(settings), find_(std::move(findDataFile)), logger_(logger) {
  RemoveOrphanLessonFolders(QDir::tempPath());
  QFile owner(QDir(folder_.path()).filePath(LessonFolderOwnerFile));
  if (owner.open(QIODevice::WriteOnly)) owner.write(QByteArray::number(qint64(::getpid())));
  poll_.setInterval(PollMs);
  connect(&poll_, &QTimer::timeout, this, &TLessonFollower::Ask);
  deadline_.setSingleShot(true);
  deadline_.setInterval(ExchangeTimeoutMs);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    if (socket_) socket_->abort();
  });
}

TLessonFollower::~TLessonFollower() = default;

namespace {
// A process that has ended but is not yet reaped still answers kill.
bool Zombie(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype end = text.lastIndexOf(')'); // the name may hold spaces and brackets
  return end >= 0 && text.mid(end + 1).trimmed().startsWith('Z');
}
} // namespace

int RemoveOrphanLessonFolders(const QString& temp) {
  int removed = 0;
  const QFileInfoList folders = QDir(temp).entryInfoList({LessonFolderPrefix + QStringLiteral("*")},
                                                         QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QFileInfo& folder : folders) {
    if (folder.isSymLink() || folder.ownerId() != ::getuid()) continue;
    QFile owner(QDir(folder.filePath()).filePath(LessonFolderOwnerFile));
    if (!owner.open(QIODevice::ReadOnly)) continue;
    bool number = false;
    const qint64 pid = owner.read(32).trimmed().toLongLong(&number);
    owner.close();
    // Only a process that surely does not exist: kill answers EPERM for another user's.
    if (!number || pid <= 0 || pid > INT32_MAX) continue;
    if (::kill(pid_t(pid), 0) != 0 ? errno != ESRCH : !Zombie(pid)) continue;
    if (QDir(folder.filePath()).removeRecursively()) ++removed;
  }
  return removed;
}

void TLessonFollower::Log(const std::string& line) {
  if (logger_) logger_->WriteToLog(LogLevelServer, line);
}

void TLessonFollower::Start() {
  if (settings_.MentorixServerAddress.empty()) return;
  poll_.start();
  Ask();
}

void TLessonFollower::Stop() {
  poll_.stop();
  deadline_.stop();
  if (socket_) socket_->abort();
  socket_.reset();
}

void TLessonFollower::Ask() {
  if (socket_ || settings_.MentorixServerAddress.empty()) return; // one request at a time
  bool portOk = false;
  const uint port = QString::fromStdString(settings_.MentorixPort).toUInt(&portOk);
  if (!portOk || port > 65535) return;
  socket_ = std::make_unique<QTcpSocket>();
  buffer_.clear();
  const QByteArray block = QByteArray::fromStdString(
      EncodeCommandBlock(EncodeLessonRequest(version_, refused_, Token, true)));
  QTcpSocket* s = socket_.get();
  connect(s, &QTcpSocket::connected, this, [s, block] { s->write(block); });
  connect(s, &QTcpSocket::readyRead, this, [this, s] {
    const QByteArray part = s->readAll();
    buffer_.append(part.constData(), size_t(part.size()));
    TBlockReader reader(MaxReplyLength);
    reader.Feed(buffer_.data(), buffer_.size());
    std::string reply;
    const TBlockReader::TState state = reader.Next(reply);
    if (state == TBlockReader::bsNeedMore) return;
    deadline_.stop();
    socket_.release()->deleteLater(); // before the abort, whose signals find no request then
    s->abort();
    if (state == TBlockReader::bsBlock) Replied(reply);
  });
  // A server that is down, or one that does not know lessons, is asked again at the next turn.
  auto drop = [this, s] {
    if (socket_.get() != s) return;
    deadline_.stop();
    socket_.release()->deleteLater();
  };
  connect(s, &QTcpSocket::errorOccurred, this, drop);
  connect(s, &QTcpSocket::disconnected, this, drop);
  deadline_.start();
  s->connectToHost(QString::fromStdString(settings_.MentorixServerAddress), quint16(port));
}

void TLessonFollower::Replied(const std::string& reply) {
  if (reply == NoLessonReply || reply == SameLessonReply ||
      reply.starts_with(SameLessonReply + "\n") || IsOk(reply))
    return Settle();
  if (!reply.starts_with(LessonReplyHead + "\n")) return; // a server that only prints
  std::string named;
  if (const size_t at = reply.find("\nversion="); at != std::string::npos)
    named = reply.substr(at + 9, std::min<size_t>(16, reply.find('\n', at + 9) - (at + 9)));
  // A lesson is looked at once: sent whole again, it neither restarts the plan in force nor is
  // refused again (and the pause of a refusal goes on).
  if (!named.empty() && named == taken_) {
    version_ = named;
    return Settle();
  }
  if (!named.empty() && named == version_) return Pause();
  TLesson lesson;
  TLessonGrant grant;
  Status s = DecodeLessonReply(reply, lesson, &grant);
  version_ = IsOk(s) ? lesson.Version() : named;
  if (!IsOk(s)) return Refuse(s);
  const QString folder = folder_.path() + QLatin1Char('/') + QString::fromStdString(version_);
  std::string path;
  QDir(folder).removeRecursively();
  s = WriteLessonFolder(lesson, folder.toStdString(), path);
  TTaskCatalogue catalogue;
  if (IsOk(s)) {
    if (Prepare) Prepare(catalogue);
    const std::string dir = folder.toStdString();
    std::string outside;
    auto find = [this, &dir, &outside](const std::string& name) {
      return PupilLessonFile(name, dir, find_, outside);
    };
    s = ReadLessonPlan(path, find, catalogue, nullptr, Monitor);
    if (!outside.empty()) s = outside;
  }
  if (!IsOk(s)) {
    QDir(folder).removeRecursively(); // nothing of a refused lesson stays
    return Refuse(s);
  }
  if (!previous_.isEmpty() && previous_ != folder) QDir(previous_).removeRecursively();
  previous_ = current_;
  current_ = folder;
  taken_ = version_;
  refused_.clear();
  grant_ = grant;
  if (!grant.Token.empty()) Token = grant.Token;
  Settle();
  Log("Lesson taken: " + version_ + (grant.Empty() ? "" : " as " + grant.Lesson));
  emit LessonArrived(catalogue);
}

void TLessonFollower::Refuse(const std::string& reason) {
  refused_ = reason;
  Log("Lesson refused: " + reason);
  emit LessonRefused(QString::fromStdString(reason));
  Pause();
}

void TLessonFollower::Pause() {
  // The teacher hears of a refusal with the next request, which waits longer while a server
  // goes on sending lessons to refuse.
  poll_.setInterval(pause_);
  pause_ = std::min(pause_ * 2, LongestPauseMs);
}

void TLessonFollower::Settle() {
  pause_ = FirstPauseMs;
  if (poll_.interval() != PollMs) poll_.setInterval(PollMs);
}

} // namespace tarvel
