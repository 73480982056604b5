/*
 * Serves each accepted socket with a TClassroomConnection whose state moves from a command block
 * to an optional data block and then to done. A command is either answered directly, such as the
 * paper size, or it announces a file. In that case a ".part" file is opened, the data block's
 * length is checked against the announced size, and the bytes are written and then renamed to a
 * name the server chooses. Every refusal removes any part file, counts in refused_, and sends one
 * text block. Each connection drops itself when it is idle too long, when its lifetime runs out,
 * or when the client disconnects.
 */
#include "ClassroomServer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <climits>
#include <memory>

#include "ClassroomProtocol.h"
#include "PupilProtocol.h"

namespace tarvel {

namespace {
// A command is a short text, a pupil's progress message at most this long; anything longer is
// not one of ours.
constexpr uint32_t MaxCommandLength = MaxPupilCommandLength;
} // namespace

// One client: command, optional file data, replies. Lives until the socket closes.
class TClassroomConnection : public QObject {
public:
  // The connection is a child of its socket, so the deleteLater in Drop also destroys the
  // connection and its timers.
  TClassroomConnection(TClassroomServer& server, QTcpSocket* socket)
      : QObject(socket), server_(server), socket_(socket), reader_(MaxCommandLength) {
    from_ = socket->peerAddress();
    idle_.setSingleShot(true);
    idle_.setInterval(server.options_.TimeoutMs);
    connect(&idle_, &QTimer::timeout, this, [this] { Drop(); });
    // A client that keeps trickling bytes is still dropped in the end.
    lifetime_.setSingleShot(true);
    // With TimeoutMs 10000 this gives 100000 ms. The result is capped at INT_MAX because QTimer
    // takes an int interval.
    lifetime_.setInterval(std::min<qint64>(qint64(server.options_.TimeoutMs) * 10, INT_MAX));
    connect(&lifetime_, &QTimer::timeout, this, [this] { Drop(); });
    lifetime_.start();
    connect(socket, &QTcpSocket::readyRead, this, [this] { OnRead(); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { Drop(); });
    idle_.start();
    // A refused address gets its reply, and state_ is set to sDone so nothing it sends later is
    // read as a command.
    if (server.Allowed && !server.Allowed(from_)) {
      ++server.refused_;
      state_ = sDone;
      Reply(QStringLiteral("Этот компьютер не входит в список компьютеров класса").toUtf8());
    }
  }

private:
  enum TState { sCommand, sDataSize, sData, sDone };

  void OnRead() {
    // The idle timer is restarted before the sDone check, so even a finished connection whose
    // client keeps sending lasts until the lifetime timer fires.
    idle_.start();
    const QByteArray bytes = socket_->readAll();
    if (state_ == sDone) return;
    reader_.Feed(bytes.constData(), size_t(bytes.size()));
    Process();
  }

  // The loop lets one buffer carry a command and the start of its data. It returns as soon as more
  // bytes are needed.
  void Process() {
    while (state_ != sDone) {
      if (state_ == sCommand) {
        std::string payload;
        const TBlockReader::TState st = reader_.Next(payload);
        if (st == TBlockReader::bsNeedMore) return;
        if (st == TBlockReader::bsTooLong) return Refuse("Слишком длинная команда");
        // The hook gets the block rebuilt from the payload with EncodeBlock.
        if (server_.OnCommandBlock)
          server_.OnCommandBlock(QByteArray::fromStdString(EncodeBlock(payload)));
        HandleCommand(QString::fromStdString(payload));
        continue;
      }
      if (state_ == sDataSize) {
        // TakeRest hands over the length header together with everything buffered after it, and
        // those extra bytes are already file data.
        if (reader_.Buffered() < BlockHeaderSize) return;
        const std::string head = reader_.TakeRest();
        const uint32_t size = DecodeLength(head.data());
        // With an announced 5000 bytes, a block declaring 4999 is refused.
        if (size != expected_)
          return Refuse("Размер данных не совпадает с объявленным размером файла");
        state_ = sData;
        if (!Write(head.data() + BlockHeaderSize, head.size() - BlockHeaderSize)) return;
        continue;
      }
      if (state_ == sData) {
        const std::string rest = reader_.TakeRest();
        if (!rest.empty() && !Write(rest.data(), rest.size())) return;
        // Once the file is complete, any surplus bytes have already been cut off by Write.
        if (received_ >= expected_) Finish();
        return;
      }
    }
  }

  void HandleCommand(const QString& payload) {
    std::string command;
    if (!SplitCommandPayload(payload.toStdString(), command))
      return Refuse("Неизвестная версия протокола или команда");
    if (server_.OnCommand) server_.OnCommand(QString::fromStdString(command), from_);
    // This test switch closes the connection without any reply.
    if (server_.CloseAfterCommand()) {
      state_ = sDone;
      socket_->abort();
      return;
    }
    QByteArray reply;
    // The hook may answer any command first. Returning true ends the connection after its reply.
    if (server_.OtherCommand && server_.OtherCommand(command, from_, reply)) {
      state_ = sDone;
      return Reply(reply);
    }
    if (command == GetPrinterPaperSizeCommand) {
      state_ = sDone;
      return Reply(server_.PaperSize ? server_.PaperSize() : server_.options_.PaperSize);
    }
    std::string path;
    uint64_t size = 0;
    if (!ParseSendFileCommand(command, path, size)) return Refuse("Неизвестная команда");
    const QString refusal = server_.FileRefusal(size);
    if (!refusal.isEmpty()) return Refuse(refusal.toStdString());
    finalPath_ = server_.StoredName(QString::fromStdString(path), from_);
    file_ = std::make_unique<QFile>(finalPath_ + QStringLiteral(".part"));
    if (!file_->open(QIODevice::WriteOnly)) {
      file_.reset();
      return Refuse("Сервер не может сохранить файл: " + finalPath_.toStdString());
    }
    expected_ = size;
    // A size of 0 expects no data block, so the file is finished at once and the Ok is followed
    // directly by the stored reply.
    state_ = size > 0 ? sDataSize : sData;
    Reply(QByteArray::fromStdString(MentorixReplyOk));
    if (size == 0) Finish();
  }

  bool Write(const char* data, size_t size) {
    // For example, with 100 bytes expected, 90 received and a 20-byte chunk, only 10 bytes are
    // written.
    if (received_ + size > expected_)
      size = size_t(expected_ - received_); // bytes after the file are not ours to keep
    if (file_->write(data, qint64(size)) != qint64(size)) {
      Refuse("Сервер не может записать файл (диск заполнен?)");
      return false;
    }
    received_ += size;
    return true;
  }

  void Finish() {
    file_->close();
    // Any file already at the final name is removed first, because QFile::rename does not
    // overwrite.
    QFile::remove(finalPath_);
    const bool renamed = QFile::rename(file_->fileName(), finalPath_);
    file_.reset();
    state_ = sDone;
    if (!renamed) return Refuse("Сервер не может сохранить файл: " + finalPath_.toStdString());
    ++server_.stored_;
    if (server_.OnStored) server_.OnStored(finalPath_, from_);
    Reply(server_.StoredReply());
  }

  void Refuse(const std::string& text) {
    RemovePart();
    state_ = sDone;
    ++server_.refused_;
    Reply(QByteArray::fromStdString(text));
  }

  void Reply(const QByteArray& text) { server_.SendReply(*socket_, text); }

  // This does something only while a part file is open. After Finish has reset file_, nothing is
  // removed.
  void RemovePart() {
    if (file_) {
      file_->close();
      file_->remove();
      file_.reset();
    }
  }

  // The client went away or fell silent: a file not yet complete leaves nothing behind.
  void Drop() {
    idle_.stop();
    RemovePart();
    state_ = sDone;
    // The abort happens only while the socket is still connected.
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
    socket_->deleteLater();
  }

  TClassroomServer& server_;
  QTcpSocket* socket_;
  QHostAddress from_;
  TBlockReader reader_;
  TState state_ = sCommand;
  QTimer idle_;
  QTimer lifetime_;
  std::unique_ptr<QFile> file_;
  QString finalPath_;
  uint64_t expected_ = 0;
  uint64_t received_ = 0;
};

TClassroomServer::TClassroomServer(TClassroomServerOptions options, QObject* parent)
    : QTcpServer(parent), options_(std::move(options)) {
  // The folder is created up front so the ".part" files have somewhere to open.
  QDir().mkpath(options_.Folder);
}

QString TClassroomServer::StoredName(const QString& clientPath, const QHostAddress& from) const {
  // Only the text after the last slash or backslash is kept, so "../.hidden" gives ".hidden",
  // which becomes "hidden" once the leading dots are stripped.
  QString base = clientPath.section(QRegularExpression(QStringLiteral("[\\\\/]")), -1);
  base.replace(QRegularExpression(QStringLiteral("[^\\w.-]")), QStringLiteral("_"));
  while (base.startsWith(QLatin1Char('.'))) base.remove(0, 1);
  if (base.isEmpty()) base = QStringLiteral("page");
  QString address = from.toString();
  // Characters such as IPv6 colons become "_".
  address.replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z.]")), QStringLiteral("_"));
  const QString stem =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
      QLatin1Char('-') + address + QLatin1Char('-');
  const QDir dir(options_.Folder);
  QString name = stem + base;
  // If either the name or its ".part" already exists, a counter goes between the stem and the
  // base, for example stem + "2-" + base.
  for (int n = 2; QFileInfo::exists(dir.filePath(name)) ||
                  QFileInfo::exists(dir.filePath(name + QStringLiteral(".part")));
       ++n)
    name = stem + QString::number(n) + QLatin1Char('-') + base;
  return dir.filePath(name);
}

QString TClassroomServer::FileRefusal(uint64_t size) const {
  // The size limit is checked before the AcceptFile hook, so the hook never sees oversized files.
  if (size > uint64_t(options_.MaxFileSize))
    return QStringLiteral("Файл слишком велик: %1 байт, допускается не более %2")
        .arg(size)
        .arg(options_.MaxFileSize);
  return AcceptFile ? AcceptFile(size) : QString();
}

QByteArray TClassroomServer::StoredReply() const {
  return QByteArray::fromStdString(MentorixReplyOk);
}

void TClassroomServer::SendReply(QTcpSocket& socket, const QByteArray& text) {
  // Every reply goes out as a single block.
  socket.write(QByteArray::fromStdString(EncodeBlock(text.toStdString())));
}

void TClassroomServer::incomingConnection(qintptr socketDescriptor) {
  auto* socket = new QTcpSocket(this);
  // A descriptor the socket cannot take is dropped without any reply.
  if (!socket->setSocketDescriptor(socketDescriptor)) {
    delete socket;
    return;
  }
  new TClassroomConnection(*this, socket);
}

} // namespace tarvel
