/*
 * Serves one pupil connection on the classroom server as a small state machine. Command blocks are
 * read until one is handled; a send-file command then moves to reading the length header and then
 * the file bytes into a ".part" file, and sDone ignores whatever else arrives. A file is kept only
 * if its first bytes and its header read as a PNG or BMP page; it is then renamed to its final
 * name. Refuse and Drop delete an unfinished file, and an idle timer and an overall lifetime timer
 * drop slow clients.
 */
#include "ClassroomConnection.h"

#include <QImageReader>
#include <QTcpSocket>
#include <climits>

#include "ClassroomServer.h"
#include "PupilProtocol.h"

namespace tarvel {

namespace {
// A command is a short text, a pupil's progress message at most this long; anything longer is
// not one of ours.
constexpr uint32_t MaxCommandLength = MaxPupilCommandLength;
const char* const NotAPage = "Сервер принимает только изображения PNG или BMP, файл не принят";
} // namespace

TClassroomConnection::TClassroomConnection(TClassroomServer& server, QTcpSocket* socket)
    : QObject(socket), server_(server), socket_(socket), reader_(MaxCommandLength) {
  from_ = socket->peerAddress();
  lastActivity_ = server.Now();
  server.connections_.append(this);
  idle_.setSingleShot(true);
  idle_.setInterval(server.options_.TimeoutMs);
  connect(&idle_, &QTimer::timeout, this, [this] { Drop(); });
  // A client that keeps trickling bytes is still dropped in the end.
  lifetime_.setSingleShot(true);
  // Ten times the idle timeout, capped because QTimer takes an int interval.
  lifetime_.setInterval(std::min<qint64>(qint64(server.options_.TimeoutMs) * 10, INT_MAX));
  connect(&lifetime_, &QTimer::timeout, this, [this] { Drop(); });
  lifetime_.start();
  connect(socket, &QTcpSocket::readyRead, this, [this] { OnRead(); });
  connect(socket, &QTcpSocket::disconnected, this, [this] { Drop(); });
  idle_.start();
  // A refused address still gets its reply, and every later byte is read and ignored.
  if (server.Allowed && !server.Allowed(from_)) {
    ++server.refused_;
    state_ = sDone;
    Reply(QStringLiteral("Этот компьютер не входит в список компьютеров класса").toUtf8());
  }
}

TClassroomConnection::~TClassroomConnection() {
  RemovePart();
  server_.connections_.removeOne(this);
}

void TClassroomConnection::OnRead() {
  idle_.start();
  lastActivity_ = server_.Now();
  const QByteArray bytes = socket_->readAll();
  // Bytes are still drained in sDone so that they do not pile up in the socket.
  if (state_ == sDone) return;
  reader_.Feed(bytes.constData(), size_t(bytes.size()));
  Process();
}

void TClassroomConnection::Process() {
  while (state_ != sDone) {
    if (state_ == sCommand) {
      std::string payload;
      const TBlockReader::TState st = reader_.Next(payload);
      if (st == TBlockReader::bsNeedMore) return;
      if (st == TBlockReader::bsTooLong) return Refuse("Слишком длинная команда");
      if (server_.OnCommandBlock)
        server_.OnCommandBlock(QByteArray::fromStdString(EncodeBlock(payload)));
      HandleCommand(QString::fromStdString(payload));
      continue;
    }
    if (state_ == sDataSize) {
      // The whole header must arrive before its length can be read; whatever follows it in the
      // buffer is already file data.
      if (reader_.Buffered() < BlockHeaderSize) return;
      const std::string head = reader_.TakeRest();
      const uint32_t size = DecodeLength(head.data());
      // The block's length must equal the size the command announced.
      if (size != expected_)
        return Refuse("Размер данных не совпадает с объявленным размером файла");
      state_ = sData;
      if (!Take(head.data() + BlockHeaderSize, head.size() - BlockHeaderSize)) return;
      continue;
    }
    if (state_ == sData) {
      const std::string rest = reader_.TakeRest();
      if (!rest.empty() && !Take(rest.data(), rest.size())) return;
      // Only the announced size counts; Take cuts off any bytes after it.
      if (received_ >= expected_) Finish();
      return;
    }
  }
}

void TClassroomConnection::HandleCommand(const QString& payload) {
  std::string command;
  if (!SplitCommandPayload(payload.toStdString(), command))
    return Refuse("Неизвестная версия протокола или команда");
  if (server_.OnCommand) server_.OnCommand(QString::fromStdString(command), from_);
  // The server may hang up without a reply.
  if (server_.CloseAfterCommand()) {
    state_ = sDone;
    socket_->abort();
    return;
  }
  QByteArray reply;
  if (server_.OtherCommand && server_.OtherCommand(command, from_, reply)) {
    state_ = sDone;
    return Reply(reply);
  }
  if (command == GetPrinterPaperSizeCommand) {
    state_ = sDone;
    return Reply(server_.PaperSize ? server_.PaperSize() : server_.options_.PaperSize);
  }
  std::string path; // the client's name for the file: not used, the server names its files
  uint64_t size = 0;
  if (!ParseSendFileCommand(command, path, size)) return Refuse("Неизвестная команда");
  const QString refusal = server_.FileRefusal(size);
  if (!refusal.isEmpty()) return Refuse(refusal.toStdString());
  stem_ = server_.StoredStem(from_);
  file_ = std::make_unique<QFile>(stem_ + QStringLiteral(".part"));
  if (!file_->open(QIODevice::WriteOnly)) {
    file_.reset();
    return Refuse("Сервер не может сохранить файл: " + stem_.toStdString());
  }
  expected_ = size;
  // A zero-byte file goes straight to Finish after the Ok and is refused there, since nothing
  // marked it as an image.
  state_ = size > 0 ? sDataSize : sData;
  Reply(QByteArray::fromStdString(ClassroomReplyOk));
  if (size == 0) Finish();
}

// Keeps the file's bytes; the first ones decide whether it is a page image at all. Anything else
// is read to its end and forgotten, so that the client hears the refusal.
bool TClassroomConnection::Take(const char* data, size_t size) {
  // E.g. 10 bytes arriving with 4 still expected: only 4 are counted and kept.
  if (received_ + size > expected_)
    size = size_t(expected_ - received_); // bytes after the file are not ours to keep
  received_ += size;
  if (content_ == cRefused) return true;
  if (content_ == cImage) return Write(data, qint64(size));
  head_.append(data, qsizetype(size));
  // The first PageSniffBytes bytes, or the whole file when it is shorter, are gathered before any
  // byte is written.
  if (head_.size() < PageSniffBytes && received_ < expected_) return true;
  extension_ = PageExtension(head_);
  if (extension_.isEmpty()) {
    // The rest is still counted, so Finish runs and sends the refusal.
    content_ = cRefused;
    RemovePart();
    head_.clear();
    return true;
  }
  content_ = cImage;
  const QByteArray head = std::exchange(head_, {});
  return Write(head.constData(), head.size());
}

bool TClassroomConnection::Write(const char* data, qint64 size) {
  // A short write refuses, and false stops Process.
  if (file_->write(data, size) != size) {
    Refuse("Сервер не может записать файл (диск заполнен?)");
    return false;
  }
  return true;
}

void TClassroomConnection::Finish() {
  if (content_ != cImage) return Refuse(NotAPage);
  file_->close();
  // The header must read as an image of its kind, not only start like one.
  QImageReader reader(file_->fileName(), extension_.mid(1).toLatin1());
  if (!reader.canRead() || !reader.size().isValid()) return Refuse(NotAPage);
  const QString finalPath = stem_ + extension_;
  // Renamed only after the checks, so a final name never holds a partial or unchecked file.
  const bool renamed = QFile::rename(file_->fileName(), finalPath);
  if (!renamed) return Refuse("Сервер не может сохранить файл: " + finalPath.toStdString());
  file_.reset();
  state_ = sDone;
  ++server_.stored_;
  if (server_.OnStored) server_.OnStored(finalPath, from_);
  Reply(server_.StoredReply());
}

void TClassroomConnection::Refuse(const std::string& text) {
  RemovePart();
  state_ = sDone;
  ++server_.refused_;
  Reply(QByteArray::fromStdString(text));
}

void TClassroomConnection::Reply(const QByteArray& text) { server_.SendReply(*socket_, text); }

// A second call does nothing, because file_ has been reset.
void TClassroomConnection::RemovePart() {
  if (file_) {
    file_->close();
    file_->remove();
    file_.reset();
  }
}

// The client went away, fell silent or made room: a file not yet complete leaves nothing behind.
void TClassroomConnection::Drop() {
  idle_.stop();
  lifetime_.stop();
  RemovePart();
  state_ = sDone;
  server_.connections_.removeOne(this);
  // The socket is aborted only while still connected; deleting it later takes this connection with
  // it.
  if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
  socket_->deleteLater();
}

} // namespace tarvel
