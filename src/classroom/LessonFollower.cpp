#include "LessonFollower.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>

#include "ClassroomProtocol.h"
#include "Lesson.h"
#include "app/Startup.h"
#include "lib/LogFile.h"

namespace tarvel {

namespace {
constexpr int LogLevelServer = 2;
}

TLessonFollower::TLessonFollower(const TNetworkSettings& settings,
                                 std::function<std::string(const std::string&)> findDataFile,
                                 TLogger* logger, QObject* parent)
    : QObject(parent), settings_(settings), find_(std::move(findDataFile)), logger_(logger) {
  poll_.setInterval(PollMs);
  connect(&poll_, &QTimer::timeout, this, &TLessonFollower::Ask);
  deadline_.setSingleShot(true);
  deadline_.setInterval(ExchangeTimeoutMs);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    if (socket_) socket_->abort();
  });
}

TLessonFollower::~TLessonFollower() = default;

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
    return;
  if (!reply.starts_with(LessonReplyHead + "\n")) return; // a server that only prints
  TLesson lesson;
  TLessonGrant grant;
  Status s = DecodeLessonReply(reply, lesson, &grant);
  std::string path;
  const QString folder = folder_.path() + QStringLiteral("/%1").arg(++taken_);
  if (IsOk(s)) s = WriteLessonFolder(lesson, folder.toStdString(), path);
  TTaskCatalogue catalogue;
  if (IsOk(s)) {
    if (Prepare) Prepare(catalogue);
    const std::string dir = folder.toStdString();
    auto find = [this, &dir](const std::string& name) {
      const QString carried =
          QDir(QString::fromStdString(dir))
              .filePath(QFileInfo(QString::fromStdString(name)).fileName());
      return QFileInfo::exists(carried) ? carried.toStdString() : find_(name);
    };
    s = ReadLessonPlan(path, find, catalogue);
  }
  // A lesson is looked at once: the same version is not taken or refused again.
  std::string version = lesson.Version();
  if (version.empty()) {
    const size_t at = reply.find("\nversion=");
    if (at != std::string::npos) version = reply.substr(at + 9, 16);
  }
  version_ = version;
  if (!IsOk(s)) {
    refused_ = s;
    Log("Lesson refused: " + s);
    emit LessonRefused(QString::fromStdString(s));
    Ask(); // the teacher hears of it at once
    return;
  }
  refused_.clear();
  grant_ = grant;
  if (!grant.Token.empty()) Token = grant.Token;
  Log("Lesson taken: " + version + (grant.Empty() ? "" : " as " + grant.Lesson));
  emit LessonArrived(catalogue);
}

} // namespace tarvel
