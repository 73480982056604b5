/*
 * Decides which pupil addresses the print server takes and wires the server's hooks to the printer
 * and the disk. The Allowed hook checks each address against the subnets ParseAllowList made,
 * AcceptFile can refuse a page before it comes, OnStored announces a stored page and may print it,
 * and Reprint reports the printer's result through PagePrinted.
 */
#include "ClassService.h"

#include <QRegularExpression>
#include <QStorageInfo>

namespace tarvel {

namespace {
// Room left on the disk besides a page, so that the teacher's computer does not fill up.
constexpr qint64 DiskReserve = 16 * 1024 * 1024;

QHostAddress Plain(const QHostAddress& a) {
  bool v4 = false;
  const quint32 ip = a.toIPv4Address(&v4);
  return v4 ? QHostAddress(ip) : a;
}
} // namespace

bool ParseAllowList(const QString& text, QList<TSubnet>& subnets, QString& error) {
  subnets.clear();
  for (QString item :
       text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
    if (!item.contains(QLatin1Char('/')))
      item += QHostAddress(item).protocol() == QAbstractSocket::IPv6Protocol ? "/128" : "/32";
    const TSubnet subnet = QHostAddress::parseSubnet(item);
    // Stops at the first bad item; the items read before it stay in Subnets.
    if (subnet.first.isNull()) {
      error = QStringLiteral("Неверный адрес или диапазон в списке разрешённых: %1").arg(item);
      return false;
    }
    subnets << subnet;
  }
  return true;
}

bool AddressAllowed(const QList<TSubnet>& subnets, const QHostAddress& address) {
  // An empty list lets every address in.
  if (subnets.isEmpty()) return true;
  const QHostAddress plain = Plain(address);
  for (const TSubnet& s : subnets)
    if (plain.isInSubnet(s)) return true;
  return false;
}

TClassService::TClassService(const TClassroomServerOptions& options, QList<TSubnet> allow,
                             QObject* parent)
    : QObject(parent), Server(options), allow_(std::move(allow)) {
  Server.Allowed = [this](const QHostAddress& a) { return AddressAllowed(allow_, a); };
  Server.PaperSize = [this] { return Printer.PaperSizeReply(); };
  Server.AcceptFile = [this](uint64_t size) -> QString {
    const QStorageInfo disk(Server.Options().Folder);
    if (disk.isValid() && disk.bytesAvailable() >= 0 &&
        uint64_t(disk.bytesAvailable()) < size + DiskReserve)
      return QStringLiteral("На диске сервера не хватает места для страницы");
    return Printer.CannotPrint();
  };
  Server.OnStored = [this](const QString& path, const QHostAddress& from) {
    emit PageStored(path, Plain(from), QDateTime::currentDateTime());
    if (Printer.PrintAtOnce) Reprint(path);
  };
}

void TClassService::Reprint(const QString& path) {
  // The printer (a member) waits for its jobs before this object goes away.
  Printer.Print(path, [this, path](const QString& error) {
    // Queued, so PagePrinted is emitted in this object's thread whichever thread the printer calls
    // back on.
    QMetaObject::invokeMethod(
        this, [this, path, error] { emit PagePrinted(path, error); }, Qt::QueuedConnection);
  });
}

} // namespace tarvel
