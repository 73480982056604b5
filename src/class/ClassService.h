#pragma once
// The teacher's print service: the classroom server, the allow list, the checks before a file is
// taken (disk space, printer) and the printing of every stored page.
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>

#include "ClassPrinter.h"
#include "ClassroomServer.h"

namespace tarvel {

using TSubnet = QPair<QHostAddress, int>;

// "10.0.0.0/24,192.168.1.7": ranges and single addresses separated by commas or blanks.
bool ParseAllowList(const QString& text, QList<TSubnet>& subnets, QString& error);
bool AddressAllowed(const QList<TSubnet>& subnets, const QHostAddress& address);

class TClassService : public QObject {
  Q_OBJECT
public:
  TClassService(const TClassroomServerOptions& options, QList<TSubnet> allow,
                QObject* parent = nullptr);

  TClassroomServer Server;
  TClassPrinter Printer;

signals:
  void PageStored(const QString& path, const QHostAddress& from, const QDateTime& time);
  // Error is empty when the page was printed.
  void PagePrinted(const QString& path, const QString& error);

public:
  void Reprint(const QString& path);

private:
  QList<TSubnet> allow_;
};

} // namespace tarvel
