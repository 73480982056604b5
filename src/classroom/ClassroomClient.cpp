/*
 * Implements the pupil's blocking client for the classroom print server. Each public operation
 * connects, exchanges length-prefixed blocks through SendCommandToServer and GetDataFromServer,
 * and disconnects on success and on failure alike. WriteAll and ReadExact wait on the socket with
 * the settings' time-out, and SocketReason turns socket errors into Russian text for the pupil.
 * Printing saves the image in the pupil's print folder under a free name, sends it with
 * SendFileToServer and deletes it afterwards, with lock_ guarding the folder against other
 * threads.
 */
#include "ClassroomClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <cerrno>

#include "ClassroomProtocol.h"
#include "lib/FileErrors.h"
#include "lib/FileLock.h"
#include "app/Startup.h"
#include "lib/LogFile.h"

namespace tarvel {

namespace {

constexpr int LogLevelServer = 2;
constexpr qint64 FileChunk = 64 * 1024;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A time-out of zero or below would wait for ever; the default applies instead.
int WaitMs(const TNetworkSettings& s) {
  return s.MentorixTCPTimeout > 0 ? s.MentorixTCPTimeout : TNetworkSettings{}.MentorixTCPTimeout;
}

} // namespace

std::string DefaultPupilsDir() {
#ifdef Q_OS_WIN
  return "D:\\Ученик\\";
#else
  return (QDir::homePath() + QStringLiteral("/Ученик/")).toStdString();
#endif
}

std::string LocalPathInPupilsDir(const std::string& pupilsDir, const std::string& relative) {
  QString rel = Q(relative);
  // Protocol backslashes become forward slashes, which QDir accepts everywhere: "Для
  // печати\Файлы\Printing1.png" ends as PupilsDir + "Для печати/Файлы/Printing1.png", cleanPath
  // collapsing any doubled separator.
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QDir::cleanPath(QDir(Q(pupilsDir)).filePath(rel)).toStdString();
}

TClassroomClient::TClassroomClient(const TNetworkSettings& settings, TFileLock& lock,
                                   TLogger* logger)
    : settings_(settings), lock_(lock), logger_(logger) {}

TClassroomClient::~TClassroomClient() = default;

void TClassroomClient::Log(const std::string& s) {
  // The logger may be null: the clients made by PaperSizeQuery have none.
  if (logger_) logger_->WriteToLog(LogLevelServer, s);
}

// Meant for right after a failed call, while TCPClient still holds the error; callers that reset
// the socket take the reason first.
std::string TClassroomClient::SocketReason() const {
  if (!TCPClient) return "нет соединения";
  switch (TCPClient->error()) {
  case QAbstractSocket::ConnectionRefusedError: return "Сервер отказал в соединении";
  case QAbstractSocket::RemoteHostClosedError: return "Сервер закрыл соединение";
  case QAbstractSocket::HostNotFoundError: return "Сервер не найден";
  case QAbstractSocket::SocketTimeoutError:
    return "Сервер не ответил за " + std::to_string(WaitMs(settings_)) + " мс";
  case QAbstractSocket::NetworkError: return "Ошибка сети";
  case QAbstractSocket::SocketAccessError: return "Нет прав на соединение";
  case QAbstractSocket::SocketResourceError: return "Не хватает ресурсов системы для соединения";
  case QAbstractSocket::ProxyConnectionRefusedError:
  case QAbstractSocket::ProxyConnectionClosedError:
  case QAbstractSocket::ProxyConnectionTimeoutError:
  case QAbstractSocket::ProxyNotFoundError:
  case QAbstractSocket::ProxyProtocolError:
  case QAbstractSocket::ProxyAuthenticationRequiredError: return "Ошибка прокси-сервера";
  case QAbstractSocket::AddressInUseError:
  case QAbstractSocket::SocketAddressNotAvailableError:
    return "Адрес этого компьютера недоступен для соединения";
  // Qt's own texts are English: only the code reaches the pupil.
  default: return "Ошибка соединения (код " + std::to_string(int(TCPClient->error())) + ")";
  }
}

Status TClassroomClient::ConnectToServer() {
  Log("Connecting to " + settings_.MentorixServerAddress + ":" + settings_.MentorixPort);
  // Checked before connecting, so an empty address gets its own message instead of a host lookup
  // error.
  if (settings_.MentorixServerAddress.empty())
    return "Не указан адрес сервера Mentorix (MentorixServerAddress)";
  const std::string prefix = "Не удается подключиться к серверу Mentorix. ";
  bool portOk = false;
  // The port is text; it must parse as an unsigned number in 1..65535, so "0", "70000" or "abc"
  // are refused before any connect.
  const uint port = Q(settings_.MentorixPort).toUInt(&portOk);
  if (!portOk || port == 0 || port > 65535)
    return prefix + "Неверный номер порта: " + settings_.MentorixPort;
  // Each connect makes a new socket; assigning destroys any previous one.
  TCPClient = std::make_unique<QTcpSocket>();
  TCPClient->connectToHost(Q(settings_.MentorixServerAddress), static_cast<quint16>(port));
  // A silent address must not freeze the window for the system's long connect time-out.
  if (!TCPClient->waitForConnected(WaitMs(settings_))) {
    const std::string reason = SocketReason();
    // The reason is taken before reset, since SocketReason reads the error from the socket.
    TCPClient.reset();
    return prefix + reason;
  }
  return kOk;
}

Status TClassroomClient::DisconnectFromServer() {
  if (!TCPClient) return "DisconnectFromMentorix: TCP Client not connected";
  // abort drops any unsent data at once rather than waiting for it.
  TCPClient->abort();
  TCPClient.reset();
  return kOk;
}

bool TClassroomClient::WriteAll(const char* data, qint64 size, std::string& reason) {
  if (!TCPClient) {
    reason = "нет соединения";
    return false;
  }
  qint64 done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop goes on until all are queued; a negative
    // return is a socket error.
    const qint64 n = TCPClient->write(data + done, size - done);
    if (n < 0) {
      reason = SocketReason();
      return false;
    }
    done += n;
  }
  // The queued bytes are then flushed, each wait bounded by the time-out, so a stalled peer fails
  // instead of blocking.
  while (TCPClient->bytesToWrite() > 0) {
    if (!TCPClient->waitForBytesWritten(WaitMs(settings_))) {
      reason = SocketReason();
      return false;
    }
  }
  return true;
}

bool TClassroomClient::ReadExact(qint64 size, std::string& out, std::string& reason,
                                 const QDeadlineTimer& deadline) {
  out.clear();
  out.reserve(static_cast<size_t>(size));
  while (static_cast<qint64>(out.size()) < size) {
    if (TCPClient->bytesAvailable() == 0) {
      // One deadline spans the whole reply, so each wait gets only what remains of it.
      const qint64 left = deadline.remainingTime();
      if (left <= 0) {
        reason = "Сервер не ответил за " + std::to_string(WaitMs(settings_)) + " мс";
        return false;
      }
      // waitForReadyRead is also false when the connection closes or fails, and SocketReason then
      // names that.
      if (!TCPClient->waitForReadyRead(int(left))) {
        reason = SocketReason();
        return false;
      }
    }
    // Asks only for what is still missing, so bytes of a following block stay in the socket.
    const QByteArray part = TCPClient->read(size - static_cast<qint64>(out.size()));
    out.append(part.constData(), static_cast<size_t>(part.size()));
  }
  return true;
}

Status TClassroomClient::SendCommandToServer(const std::string& cmd) {
  Log("Sending command " + cmd);
  const std::string block = EncodeCommandBlock(cmd);
  std::string reason;
  if (!WriteAll(block.data(), static_cast<qint64>(block.size()), reason))
    return "Не удается отправить команду " + cmd + ". " + reason;
  return kOk;
}

Status TClassroomClient::GetDataFromServer(std::string& data) {
  Log("Gettting data from Mentorix");
  const std::string prefix = "Error recieving data from Mentorix ";
  if (!TCPClient) return prefix + "нет соединения";
  // The whole reply within the time-out: a server that trickles bytes cannot hold the window.
  const QDeadlineTimer deadline(WaitMs(settings_));
  std::string header, reason;
  // First the fixed-size header with the reply's length, then exactly that many bytes.
  if (!ReadExact(static_cast<qint64>(BlockHeaderSize), header, reason, deadline))
    return prefix + reason;
  const uint32_t n = DecodeLength(header.data());
  // A declared length above MaxReplyLength is refused before ReadExact reserves room for it.
  if (n > MaxReplyLength)
    return prefix + "Сервер объявил ответ длиной " + std::to_string(n) +
           " байт, больше допустимых " + std::to_string(MaxReplyLength);
  if (!ReadExact(n, data, reason, deadline)) return prefix + reason;
  return kOk;
}

Status TClassroomClient::SendFileToServer(const std::string& filePath) {
  Status status = ConnectToServer();
  if (!IsOk(status)) return status;
  QFile file(Q(LocalPathInPupilsDir(PupilsDir, filePath)));
  if (!file.open(QIODevice::ReadOnly)) {
    DisconnectFromServer();
    return "Не удается открыть файл " + filePath + ". " + FileErrorReason(errno);
  }
  const qint64 size = file.size();
  // Every failure after the connection opened goes through here, closing both the file and the
  // connection.
  auto fail = [&](const Status& s) {
    file.close();
    DisconnectFromServer();
    return s;
  };
  // The data block carries a 32-bit size.
  if (size > qint64(UINT32_MAX))
    return fail("Не удается отправить файл " + filePath + ". Файл слишком велик");

  status = SendCommandToServer(SendFileCommandText(filePath, static_cast<uint64_t>(size)));
  if (!IsOk(status)) return fail(status);
  std::string answer;
  status = GetDataFromServer(answer);
  if (!IsOk(status)) return fail(status);
  // The server answers the announced file first; a refusal stops before any data is sent, and
  // ShownReply makes it the shown message.
  if (!IsOk(answer)) return fail(ShownReply(answer));

  // An empty file sends no data block; the server is still asked for its final answer.
  if (size > 0) {
    std::string reason;
    const std::string header = EncodeLength(static_cast<uint32_t>(size));
    bool sent = WriteAll(header.data(), qint64(header.size()), reason);
    // After the 32-bit length header the file goes in 64 KiB chunks, so a large file never sits
    // whole in memory.
    while (sent && !file.atEnd()) {
      const QByteArray chunk = file.read(FileChunk);
      // An empty read before atEnd is a read error, not the end of the file.
      if (chunk.isEmpty()) {
        reason = "Ошибка чтения файла: " + FileErrorReason(errno);
        sent = false;
        break;
      }
      sent = WriteAll(chunk.constData(), chunk.size(), reason);
    }
    if (!sent) return fail("Не удается отправить файл " + filePath + ". " + reason);
  }
  file.close();
  // The final answer says whether the server took the file; the connection closes whatever it
  // says.
  status = GetDataFromServer(answer);
  DisconnectFromServer();
  if (!IsOk(status)) return status;
  if (!IsOk(answer)) return ShownReply(answer);
  return kOk;
}

Status TClassroomClient::GetPrinterPaperSizeFromServer(int32_t& width, int32_t& height) {
  Status status = ConnectToServer();
  if (!IsOk(status)) return status;
  status = SendCommandToServer(GetPrinterPaperSizeCommand);
  if (!IsOk(status)) {
    DisconnectFromServer();
    return status;
  }
  std::string reply;
  status = GetDataFromServer(reply);
  // The socket is closed before parsing; ParsePaperSizeReply fills width and height from the
  // reply.
  DisconnectFromServer();
  if (!IsOk(status)) return status;
  return ParsePaperSizeReply(reply, width, height);
}

std::function<Status(int32_t&, int32_t&)> TClassroomClient::PaperSizeQuery() const {
  // The settings are copied into a shared pointer so the query outlives this client; the lock is
  // kept only by address and must outlive every call.
  auto settings = std::make_shared<const TNetworkSettings>(settings_);
  TFileLock* lock = &lock_;
  return [settings, lock](int32_t& width, int32_t& height) {
    // A fresh client per call, with no logger, so the query never touches this client's socket.
    TClassroomClient own(*settings, *lock, nullptr);
    return own.GetPrinterPaperSizeFromServer(width, height);
  };
}

std::string TClassroomClient::CreatePrintingFileName(const std::string& ext) {
  TFileLockGuard guard(lock_);
  const QDir dir(Q(LocalPathInPupilsDir(PupilsDir, PrintingFileDirInPupilsDir)));
  // Tries Printing1, Printing2 and so on, returning the first name with no file, e.g.
  // Printing3.png when the first two exist.
  for (uint64_t n = 1;; ++n) {
    const std::string name = "Printing" + std::to_string(n) + ext;
    if (!QFileInfo::exists(dir.filePath(Q(name)))) return name;
  }
}

Status TClassroomClient::SendImage(const QImage& image, const char* ext, const char* format) {
  const QString dir = Q(LocalPathInPupilsDir(PupilsDir, PrintingFileDirInPupilsDir));
  std::string name;
  {
    // The folder, the name and the save happen under one hold of the lock, so two threads cannot
    // pick and write the same file.
    TFileLockGuard guard(lock_);
    if (!QDir().mkpath(dir)) return "Не удается создать папку " + dir.toStdString();
    name = CreatePrintingFileName(ext);
    const QString path = QDir(dir).filePath(Q(name));
    if (!image.save(path, format)) {
      // A failed save may leave a partial file; it is deleted so the name is free again.
      ThreadSafeDeleteFile(lock_, path.toStdString());
      return "Не удается сохранить файл " + path.toStdString();
    }
  }
  // The server is told the path relative to the pupil's folder, with the protocol's backslash.
  const Status status = SendFileToServer(PrintingFileDirInPupilsDir + "\\" + name);
  // The local copy is deleted whether or not sending succeeded; the send's status is what returns.
  ThreadSafeDeleteFile(lock_, QDir(dir).filePath(Q(name)).toStdString());
  return status;
}

Status TClassroomClient::SendBMPToClassPrinter(const QImage& image) {
  Log("SendBMPToMentorixPrinter");
  return SendImage(image, ".bmp", "BMP");
}

Status TClassroomClient::SendPNGToClassPrinter(const QImage& image) {
  Log("SendImageToMentorixPrinter");
  return SendImage(image, ".png", "PNG");
}

} // namespace tarvel
