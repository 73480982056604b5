/*
 * Screens raw TCP connections before they reach Qt's HTTP server. incomingConnection checks the
 * peer against Allowed and the connection cap. Look then peeks at the first request line without
 * consuming it, checks it and the secret through Admit, and only then marks the socket admitted
 * and queues it with addPendingConnection. The AdmittedProperty flag decides whether the listener
 * deletes a socket and whether the request-line timer may abort it. open_ holds guarded pointers,
 * so deleted sockets drop out and CloseAll can cut every connection when the secret changes.
 */
#include "PageListener.h"

#include <QTimer>

#include "PageAccess.h"

namespace tarvel {

namespace {
// Set once a socket is handed to the HTTP server; sockets without it are the listener's to delete
// and to time out.
const char* AdmittedProperty = "tarvelAdmitted";
const QString NoAccessText = QStringLiteral(
    "Нет доступа. Страницу класса открывают по адресу из окна «Открыть на телефоне» в "
    "tarvel-class.");
} // namespace

QByteArray TPageListener::Refusal(int status, const QByteArray& reason, const QString& text) {
  // Content-Length counts the UTF-8 bytes of the body with its trailing newline, not QString
  // characters: each Cyrillic letter takes two bytes.
  const QByteArray body = text.toUtf8() + '\n';
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) +
         "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: "
         "close\r\n\r\n" +
         body;
}

int TPageListener::Open() {
  // Deleted sockets have become null QPointers; removing them first makes the count the live
  // connections only.
  open_.removeAll(nullptr);
  return int(open_.size());
}

void TPageListener::CloseAll() {
  // Works on a copy and clears open_ first, so a handler reached while aborting sees an empty
  // list.
  const auto sockets = open_;
  open_.clear();
  for (const QPointer<QTcpSocket>& s : sockets)
    if (s) s->abort();
}

void TPageListener::Refuse(QTcpSocket* socket, int status, const QByteArray& reason,
                           const QString& text) {
  // Cuts the Look and deleteLater handlers from incomingConnection, so a refused socket is not
  // inspected again and only the connection below deletes it.
  disconnect(socket, nullptr, this, nullptr);
  socket->write(Refusal(status, reason, text));
  socket->disconnectFromHost();
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // A peer that never reads its refusal is not waited for.
  QTimer::singleShot(RequestLineMs, socket, [socket] { socket->abort(); });
}

void TPageListener::incomingConnection(qintptr handle) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(handle)) {
    delete socket;
    return;
  }
  // The peer check comes first, so a refused computer never counts toward MaxConnections.
  if (Allowed && !Allowed(socket->peerAddress()))
    return Refuse(socket, 403, "Forbidden",
                  QStringLiteral("Этому компьютеру страница класса не разрешена (--allow)."));
  if (Open() >= MaxConnections)
    return Refuse(socket, 503, "Service Unavailable",
                  QStringLiteral("Слишком много соединений со страницей класса."));
  open_ << socket;
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Look(socket); });
  // After addPendingConnection the HTTP server handles the socket, so only unadmitted ones are
  // deleted here.
  connect(socket, &QTcpSocket::disconnected, this, [socket] {
    if (!socket->property(AdmittedProperty).toBool()) socket->deleteLater();
  });
  // The timer is parented to the socket and dies with it; a peer that has not sent a whole valid
  // line within RequestLineMs is aborted.
  QTimer::singleShot(RequestLineMs, socket, [socket] {
    if (!socket->property(AdmittedProperty).toBool()) socket->abort();
  });
}

void TPageListener::Look(QTcpSocket* socket) {
  // peek leaves the bytes in the socket, so the HTTP server later reads the request from its first
  // byte; each readyRead peeks again from the start.
  QByteArray head = socket->peek(MaxRequestLine);
  const qsizetype end = head.indexOf('\n');
  if (end < 0) {
    // No newline within 8192 bytes means the line can never fit; a shorter partial line waits for
    // more data.
    if (head.size() >= MaxRequestLine)
      Refuse(socket, 414, "URI Too Long", QStringLiteral("Слишком длинный запрос."));
    return;
  }
  QByteArray method, target;
  if (!SplitRequestLine(head.left(end), method, target))
    return Refuse(socket, 400, "Bad Request", QStringLiteral("Неверный запрос."));
  // The secret is checked before the method, so a request without it is not told that only GET is
  // accepted.
  if (!Admit || !Admit(target)) return Refuse(socket, 403, "Forbidden", NoAccessText);
  if (method != "GET")
    return Refuse(socket, 405, "Method Not Allowed",
                  QStringLiteral("Страница класса только показывает: запросы, кроме GET, не "
                                 "принимаются."));
  disconnect(socket, nullptr, this, nullptr);
  socket->setProperty(AdmittedProperty, true);
  // The HTTP server reads what is buffered once it is told there is something to read.
  connect(socket, &QTcpSocket::readyRead, this, [socket] {
    // More than 64 KiB unread can only come from a peer sending beyond its GET requests, so such a
    // connection is aborted.
    if (socket->bytesAvailable() > MaxUnread) socket->abort();
  });
  addPendingConnection(socket);
  emit newConnection();
  // Look already used the readyRead for the buffered line; a queued re-emit lets the HTTP server,
  // connected during newConnection, see the bytes still waiting.
  QMetaObject::invokeMethod(
      socket, [socket] { emit socket->readyRead(); }, Qt::QueuedConnection);
}

} // namespace tarvel
