#include "ClassroomServer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <sys/resource.h>

#include "ClassroomConnection.h"
#include "ClassroomProtocol.h"

namespace tarvel {

namespace {
// Descriptors the program keeps for itself (libraries, the display, the printer, thumbnails).
constexpr qint64 OwnDescriptors = 48;
constexpr int MaxConnectionsEver = 1000;
constexpr int FirstAcceptPauseMs = 50;
constexpr int LongestAcceptPauseMs = 1000;

// Time, client address, an optional counter: the names this server gives its files.
const QRegularExpression OwnPart(QStringLiteral("^\\d{8}-\\d{6}-\\d{3}-[0-9A-Za-z._]+\\.part$"));

qint64 DescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  return qint64(limit.rlim_cur);
}
} // namespace

QString PageExtension(const QByteArray& head) {
  if (head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return QStringLiteral(".png");
  // "BM", then the size of the header that follows the file header: one of the known ones.
  if (head.size() >= 18 && head.startsWith("BM")) {
    const uint32_t dib = DecodeLength(head.constData() + 14);
    if (dib == 12 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 || dib == 124)
      return QStringLiteral(".bmp");
  }
  return {};
}

int ConnectionsForDescriptorLimit(qint64 limit) {
  return int(std::clamp<qint64>((limit - OwnDescriptors) / 2, 4, MaxConnectionsEver));
}

int RemoveStaleParts(const QString& folder) {
  int removed = 0;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QStringLiteral("*.part")}, QDir::Files))
    if (OwnPart.match(name).hasMatch() && QFile::remove(dir.filePath(name))) ++removed;
  return removed;
}

TClassroomServer::TClassroomServer(TClassroomServerOptions options, QObject* parent)
    : QTcpServer(parent), options_(std::move(options)) {
  QDir().mkpath(options_.Folder);
  RemoveStaleParts(options_.Folder);
  maxConnections_ = options_.MaxConnections > 0 ? options_.MaxConnections
                                                : ConnectionsForDescriptorLimit(DescriptorLimit());
  clock_.start();
  resumeAccepting_.setSingleShot(true);
  connect(&resumeAccepting_, &QTimer::timeout, this, [this] { resumeAccepting(); });
  connect(this, &QTcpServer::acceptError, this, [this] { AcceptFailed(); });
}

TClassroomServer::~TClassroomServer() {
  // The sockets go first, while this object is whole: each connection removes its half file.
  for (QTcpSocket* socket : findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly)) {
    socket->disconnect(); // no "disconnected" handling while it goes
    delete socket;
  }
}

QString TClassroomServer::StoredStem(const QHostAddress& from) const {
  QString address = from.toString();
  address.replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z.]")), QStringLiteral("_"));
  const QString base =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
      QLatin1Char('-') + address;
  const QDir dir(options_.Folder);
  QString stem = base;
  auto taken = [&](const QString& s) {
    for (const char* ext : {".part", ".png", ".bmp"})
      if (QFileInfo::exists(dir.filePath(s + QLatin1String(ext)))) return true;
    return false;
  };
  for (int n = 2; taken(stem); ++n) stem = base + QLatin1Char('_') + QString::number(n);
  return dir.filePath(stem);
}

QString TClassroomServer::FileRefusal(uint64_t size) const {
  if (size > uint64_t(options_.MaxFileSize))
    return QStringLiteral("Файл слишком велик: %1 байт, допускается не более %2")
        .arg(size)
        .arg(options_.MaxFileSize);
  return AcceptFile ? AcceptFile(size) : QString();
}

QByteArray TClassroomServer::StoredReply() const {
  return QByteArray::fromStdString(ClassroomReplyOk);
}

void TClassroomServer::SendReply(QTcpSocket& socket, const QByteArray& text) {
  socket.write(QByteArray::fromStdString(EncodeBlock(text.toStdString())));
  // At once: a client that half-closed its side is dropped as soon as its end is read, and a
  // reply still in Qt's buffer would be lost.
  socket.flush();
}

void TClassroomServer::incomingConnection(qintptr socketDescriptor) {
  acceptPauseMs_ = 0;
  // Room for the newcomer: the connection silent longest goes (a pupil sends at once).
  while (connections_.size() >= maxConnections_) {
    const auto oldest =
        std::min_element(connections_.begin(), connections_.end(),
                         [](auto* a, auto* b) { return a->LastActivity() < b->LastActivity(); });
    (*oldest)->Drop();
  }
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(socketDescriptor)) {
    delete socket;
    return;
  }
  new TClassroomConnection(*this, socket);
}

// Out of descriptors or memory: trying again at once would only spin. Pause, longer each time
// in a row, and meanwhile the connections that end give their descriptors back.
void TClassroomServer::AcceptFailed() {
  pauseAccepting();
  acceptPauseMs_ = std::clamp(acceptPauseMs_ * 2, FirstAcceptPauseMs, LongestAcceptPauseMs);
  resumeAccepting_.start(acceptPauseMs_);
}

QString ListenErrorText(QAbstractSocket::SocketError error) {
  switch (error) {
  case QAbstractSocket::AddressInUseError:
    return QStringLiteral("порт уже занят другой программой");
  case QAbstractSocket::SocketAccessError:
    return QStringLiteral("нет прав на этот порт (порты до 1024 требуют прав администратора)");
  case QAbstractSocket::SocketAddressNotAvailableError:
    return QStringLiteral("у этого компьютера нет такого адреса");
  case QAbstractSocket::SocketResourceError: return QStringLiteral("системе не хватает ресурсов");
  default: return QStringLiteral("ошибка сети (код %1)").arg(int(error));
  }
}

} // namespace tarvel
