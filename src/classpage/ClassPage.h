#pragma once
// The class on the teacher's phone: a read-only page served on its own port of the classroom
// network, its address carrying a secret made at start. The page's files are built into the
// program; a WebSocket pushes the changed cards (a picture only when it changed) and the
// lesson's summary, and a pupil's page fetches his program and attempts. Nothing a browser sends
// changes anything: only GET is answered and WebSocket messages are not read.
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "PageListener.h"

class QWebSocket;
class QHttpServerRequest;

namespace tarvel {

class TPageHttp;
class TPageSource;

class TClassPage : public QObject {
  Q_OBJECT
public:
  explicit TClassPage(TPageSource& source, QObject* parent = nullptr);
  ~TClassPage() override;

  // Page viewers at once: a phone and a tablet or two; more are refused politely.
  int MaxViewers = 4;
  // A viewer that leaves this much unsent (a phone gone out of reach) is dropped; its page
  // connects again and gets the class afresh.
  qint64 MaxUnsent = 2 * 1024 * 1024;
  // The peers allowed, as for the pupils (--allow); null allows everyone.
  std::function<bool(const QHostAddress&)> Allowed;

  // Listens on Host:Port; empty, or why not (in Russian).
  QString Listen(const QHostAddress& host, quint16 port);
  bool Listening() const;
  quint16 Port() const;
  QString Secret() const { return secret_; }
  // The addresses a phone may open, best first.
  QList<QHostAddress> Hosts() const;
  QString Address(const QHostAddress& host) const;
  QString Address() const;
  // A new secret: the old address stops working at once and every open page is closed.
  void NewSecret();
  int Viewers() const { return int(viewers_.size()); }

  // Close codes the page explains to the teacher.
  static constexpr int CloseTooManyViewers = 4001;
  static constexpr int CloseNotAllowed = 4003;

signals:
  void SecretChanged();
  void ViewersChanged(int viewers);

private:
  friend class TPageHttp;
  // False for a WebSocket upgrade refused (its refusal written).
  bool Answer(const QHttpServerRequest& request, class QTcpSocket* socket);
  void NewViewers();
  void Send(QWebSocket* viewer, const QByteArray& message);
  void Flush();
  void LookStuck();
  QByteArray Hello();
  QJsonObject CardMessage(const QList<int>& ids, bool allPictures);
  void Remember(int id); // a card's change: its version, and its picture when it changed

  struct TCardState {
    int Version = 0;
    int PictureVersion = 0;
    QByteArray Png;
    bool Stuck = false;
    bool PictureChanged = false;
  };

  TPageSource& source_;
  QString secret_;
  QHostAddress host_;
  TPageListener* listener_; // owned by the HTTP server, as Qt makes it when bound
  std::unique_ptr<TPageHttp> http_;
  std::vector<std::unique_ptr<QWebSocket>> viewers_;
  QHash<int, TCardState> cards_;
  QSet<int> changed_;
  QSet<int> gone_;
  bool summaryChanged_ = false;
  QTimer flush_;
  QTimer summaryFlush_;
  QTimer stuckTick_;
};

} // namespace tarvel
