#pragma once
// The class page's port: it admits a connection to Qt's HTTP server only when the peer is
// allowed and its first request line is a GET naming the secret; anything else is refused before
// Qt parses a byte of it. Bounded: connections at once, the request line's length, the time to
// send it, and the bytes a connection may leave unread (Qt's server reads a body whole).
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace tarvel {

class TPageListener : public QTcpServer {
  Q_OBJECT
public:
  using QTcpServer::QTcpServer;

  static constexpr int MaxConnections = 32;
  static constexpr int MaxRequestLine = 8192;
  static constexpr int RequestLineMs = 5000;
  static constexpr qint64 MaxUnread = 64 * 1024; // a page's requests are GETs: no bodies

  std::function<bool(const QHostAddress&)> Allowed;
  // The secret is right for this target.
  std::function<bool(const QByteArray& target)> Admit;

  // Drops every open connection (a new secret: pages with the old one go at once).
  void CloseAll();
  int Open();

  // The refusal every request without the secret gets.
  static QByteArray Refusal(int status, const QByteArray& reason, const QString& text);

protected:
  void incomingConnection(qintptr handle) override;

private:
  void Look(QTcpSocket* socket);
  void Refuse(QTcpSocket* socket, int status, const QByteArray& reason, const QString& text);

  QList<QPointer<QTcpSocket>> open_;
};

} // namespace tarvel
