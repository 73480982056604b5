/*
 * Serves a read-only class page over HTTP and WebSocket, with every path prefixed by the secret.
 * Requests reach Answer through TPageHttp, which writes plain replies and accepts only a WebSocket
 * upgrade to "ws". Accepted sockets become viewers in NewViewers and get a full "hello". After
 * that, the source's CardChanged and CardRemoved signals fill changed_ and gone_, and the flush_
 * timer batches them into one "cards" message for every viewer. cards_ keeps each card's version
 * and last PNG, so a picture is resent only when its bytes differ. Separate timers recount the
 * summary and watch for the stuck mark changing with time.
 */
#include "ClassPage.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QWebSocket>

#include "ClassroomServer.h"
#include "PageAccess.h"
#include "PageJson.h"
#include "PageSource.h"

// Resources of a static library are registered by name, outside any namespace.
static void InitPageResources() { Q_INIT_RESOURCE(classpage); }

namespace tarvel {

namespace {
// A burst of card signals within 200 ms goes out as one message, because the single-shot timer is
// started only when it is idle.
constexpr int FlushMs = 200;         // changes within this go out together
constexpr int SummaryFlushMs = 1000; // the summary is recounted at most this often
constexpr int StuckLookMs = 5000;    // the stuck mark comes with time, not with a message

// Maps a path after the secret to a compiled-in resource and its Content-Type.
struct TFile {
  const char* Name;
  const char* Resource;
  const char* Type;
};
// The page's own files, as the browser asks for them after the secret.
constexpr TFile Files[] = {
    {"", ":/classpage/index.html", "text/html; charset=utf-8"},
    {"page.js", ":/classpage/page.js", "text/javascript; charset=utf-8"},
    {"page.css", ":/classpage/page.css", "text/css; charset=utf-8"},
};

// A missing or unreadable resource gives an empty body, which is still sent with the entry's type
// and status 200.
QByteArray Resource(const char* path) {
  QFile f(QString::fromLatin1(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Defaults to 200, and Answer overwrites all three fields case by case.
struct TReply {
  int Status = 200;
  QByteArray Type;
  QByteArray Body;
};
} // namespace

// Qt's HTTP server over the page's listener: parses requests and upgrades WebSockets.
class TPageHttp : public QAbstractHttpServer {
public:
  // Holds a reference, so the page must outlive this server; TClassPage owns it through http_.
  explicit TPageHttp(TClassPage& page) : page_(page) {}

protected:
  // Qt upgrades a WebSocket request only when this accepts it, and writes nothing for it then.
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    // Returning true for a WebSocket upgrade lets Qt take the socket over and later emit
    // newWebSocketConnection.
    return page_.Answer(request, socket);
  }
  // Left empty because Answer writes a reply for every request it does not hand to Qt.
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

public:
  // Every reply forbids caching, referrers and MIME sniffing, and only the HTML page gets framing
  // and content-security limits as well.
  static void Write(const QHttpServerRequest& request, QTcpSocket* socket, const TReply& reply,
                    bool html) {
    QHttpServerResponder r = makeResponder(request, socket);
    r.writeStatusLine(QHttpServerResponder::StatusCode(reply.Status));
    r.writeHeader("Content-Type", reply.Type);
    r.writeHeader("Content-Length", QByteArray::number(reply.Body.size()));
    // The address is the key: nothing of the page is kept or passed on.
    r.writeHeader("Cache-Control", "no-store");
    r.writeHeader("Referrer-Policy", "no-referrer");
    r.writeHeader("X-Content-Type-Options", "nosniff");
    if (html) {
      r.writeHeader("X-Frame-Options", "DENY");
      r.writeHeader("Content-Security-Policy",
                    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' "
                    "data:; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                    "frame-ancestors 'none'");
    }
    r.writeBody(reply.Body);
  }

private:
  TClassPage& page_;
};

// The listener is created raw and then parented to http_, so it is deleted together with the HTTP
// server.
TClassPage::TClassPage(TPageSource& source, QObject* parent)
    : QObject(parent), source_(source), secret_(MakePageSecret()), listener_(new TPageListener),
      http_(std::make_unique<TPageHttp>(*this)) {
  InitPageResources();
  listener_->setParent(http_.get());
  // A null Allowed lets every peer connect, and the public member is read on each call, so it can
  // be set after construction.
  listener_->Allowed = [this](const QHostAddress& a) { return !Allowed || Allowed(a); };
  listener_->Admit = [this](const QByteArray& target) {
    // Hands the listener the same secret check that Answer uses, against whatever secret_ holds at
    // that moment.
    return SplitPageTarget(target, secret_.toLatin1()).Ok;
  };
  connect(http_.get(), &QAbstractHttpServer::newWebSocketConnection, this, &TClassPage::NewViewers);
  flush_.setSingleShot(true);
  flush_.setInterval(FlushMs);
  connect(&flush_, &QTimer::timeout, this, &TClassPage::Flush);
  summaryFlush_.setSingleShot(true);
  summaryFlush_.setInterval(SummaryFlushMs);
  // Sends only the summary, at most once a second. Nothing is queued while no viewer is connected,
  // since a new viewer's hello carries the summary anyway.
  connect(&summaryFlush_, &QTimer::timeout, this, [this] {
    if (viewers_.empty()) return;
    const QByteArray message = Json({{"t", "summary"},
                                     {"now", QDateTime::currentMSecsSinceEpoch()},
                                     {"summary", SummaryJson(source_.Summary())}});
    for (const auto& v : viewers_) Send(v.get(), message);
  });
  // A repeating timer, started only by a successful Listen.
  stuckTick_.setInterval(StuckLookMs);
  connect(&stuckTick_, &QTimer::timeout, this, &TClassPage::LookStuck);

  // A change undoes an earlier removal of the same id within the batch, so the card is sent and
  // not listed as gone.
  connect(&source_, &TPageSource::CardChanged, this, [this](int id) {
    gone_.remove(id);
    changed_.insert(id);
    if (!flush_.isActive()) flush_.start();
  });
  // Forgets the remembered state, so a card that comes back is remembered afresh with versions
  // starting from zero.
  connect(&source_, &TPageSource::CardRemoved, this, [this](int id) {
    changed_.remove(id);
    cards_.remove(id);
    gone_.insert(id);
    if (!flush_.isActive()) flush_.start();
  });
  connect(&source_, &TPageSource::SummaryChanged, this, [this] {
    if (!summaryFlush_.isActive()) summaryFlush_.start();
  });
}

TClassPage::~TClassPage() {
  // Disconnecting first keeps each socket's disconnected handler from walking viewers_ while it is
  // being cleared.
  for (const auto& v : viewers_) disconnect(v.get(), nullptr, this, nullptr);
  viewers_.clear();
}

QString TClassPage::Listen(const QHostAddress& host, quint16 port) {
  // On failure nothing is bound and the stuck timer stays off, and the returned text explains the
  // error.
  if (!listener_->listen(host, port)) return ListenErrorText(listener_->serverError());
  host_ = host;
  http_->bind(listener_);
  stuckTick_.start();
  return {};
}

bool TClassPage::Listening() const { return listener_->isListening(); }
quint16 TClassPage::Port() const { return listener_->serverPort(); }

QList<QHostAddress> TClassPage::Hosts() const {
  return PageHosts(host_, QNetworkInterface::allAddresses());
}

QString TClassPage::Address(const QHostAddress& host) const {
  return PageAddress(host, Port(), secret_);
}

// Uses the best-ranked host. Hosts never returns an empty list, so value(0) always gives an
// address.
QString TClassPage::Address() const { return Address(Hosts().value(0)); }

// The viewers are moved out first, and their handlers are disconnected before abort, so nothing
// erases from the list being walked. The sockets are deleted later instead of at once.
void TClassPage::NewSecret() {
  secret_ = MakePageSecret();
  auto viewers = std::move(viewers_);
  viewers_.clear();
  for (auto& v : viewers) {
    disconnect(v.get(), nullptr, this, nullptr);
    v->abort();
    v.release()->deleteLater();
  }
  listener_->CloseAll();
  emit SecretChanged();
  emit ViewersChanged(0);
}

// Returns false only for a refused upgrade. Every non-upgrade request gets a written reply and
// returns true, and an accepted upgrade writes nothing.
bool TClassPage::Answer(const QHttpServerRequest& request, QTcpSocket* socket) {
  // A kept-alive connection may outlive its secret: every request shows it again.
  const TPageTarget target =
      SplitPageTarget(request.url().path(QUrl::FullyEncoded).toLatin1(), secret_.toLatin1());
  // Upgrade is accepted only for a GET to "<secret>/ws". Any other upgrade falls through and gets
  // an error reply.
  const bool upgrade = request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
  if (upgrade && target.Ok && target.Rest == QLatin1String("ws") &&
      request.method() == QHttpServerRequest::Method::Get)
    return true;
  // Default for any path that matches no branch below, or whose pupil or monitor lookup finds
  // nothing.
  TReply reply{404, "text/plain; charset=utf-8", "Нет такой страницы.\n"};
  bool html = false;
  if (!target.Ok) {
    reply = {403, "text/plain; charset=utf-8",
             QStringLiteral("Нет доступа: адрес страницы сменился.\n").toUtf8()};
  } else if (request.method() != QHttpServerRequest::Method::Get) {
    reply = {405, "text/plain; charset=utf-8",
             QStringLiteral("Страница класса только показывает.\n").toUtf8()};
  } else if (target.Rest == QLatin1String("alive")) {
    reply = {200, "text/plain; charset=utf-8", "ok\n"};
  } else if (target.Rest.startsWith(QLatin1String("pupil/"))) {
    bool ok = false;
    // mid(6) drops "pupil/". A non-numeric id leaves ok false, and the reply stays 404.
    const std::optional<TPagePupil> p = source_.Pupil(target.Rest.mid(6).toInt(&ok));
    if (ok && p) reply = {200, "application/json", Json(PupilJson(*p))};
  } else if (target.Rest.startsWith(QLatin1String("monitor/")) &&
             target.Rest.endsWith(QLatin1String(".png"))) {
    bool ok = false;
    // Takes what lies between "monitor/" and ".png". For "monitor/12.png" (size 14) that is mid(8,
    // 2), which gives "12".
    const int id = target.Rest.mid(8, target.Rest.size() - 12).toInt(&ok);
    // An image that yields no PNG bytes keeps the 404 reply.
    const QByteArray png = ok ? PngOf(source_.FullMonitor(id)) : QByteArray();
    if (!png.isEmpty()) reply = {200, "image/png", png};
  } else if (target.Rest == QLatin1String("ws")) {
    reply = {400, "text/plain; charset=utf-8",
             QStringLiteral("Здесь только WebSocket.\n").toUtf8()};
  } else {
    for (const TFile& f : Files)
      if (target.Rest == QLatin1String(f.Name)) {
        reply = {200, f.Type, Resource(f.Resource)};
        // Only the empty path, the index page, gets the HTML security headers.
        html = target.Rest.isEmpty();
      }
  }
  TPageHttp::Write(request, socket, reply, html);
  return !upgrade; // a refused upgrade: Qt closes the connection after the answer
}

void TClassPage::NewViewers() {
  while (http_->hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> ws = http_->nextPendingWebSocketConnection();
    // Each accepted socket is checked again, because the secret may have changed since the upgrade
    // was accepted.
    if (!ws) continue;
    // The browser is not listened to: its messages could only be mistakes or mischief.
    ws->setMaxAllowedIncomingFrameSize(1024);
    ws->setMaxAllowedIncomingMessageSize(1024);
    const TPageTarget target =
        SplitPageTarget(ws->requestUrl().path(QUrl::FullyEncoded).toLatin1(), secret_.toLatin1());
    int refusal = 0;
    if (!target.Ok || target.Rest != QLatin1String("ws") ||
        (Allowed && !Allowed(ws->peerAddress())))
      refusal = CloseNotAllowed;
    else if (Viewers() >= MaxViewers)
      refusal = CloseTooManyViewers;
    // A refused socket closes itself with the code the page explains, and deletes itself on
    // disconnect. The 5 s timer aborts a peer that never completes the close handshake.
    if (refusal) {
      QWebSocket* raw = ws.release();
      connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
      raw->close(QWebSocketProtocol::CloseCode(refusal), refusal == CloseTooManyViewers
                                                             ? QStringLiteral("too many viewers")
                                                             : QStringLiteral("not allowed"));
      QTimer::singleShot(5000, raw, [raw] { raw->abort(); });
      continue;
    }
    QWebSocket* viewer = ws.get();
    // Removes and deletes only the viewer that disconnected, then reports the new count.
    connect(viewer, &QWebSocket::disconnected, this, [this, viewer] {
      for (auto it = viewers_.begin(); it != viewers_.end(); ++it)
        if (it->get() == viewer) {
          it->release()->deleteLater();
          viewers_.erase(it);
          emit ViewersChanged(Viewers());
          return;
        }
    });
    viewers_.push_back(std::move(ws));
    emit ViewersChanged(Viewers());
    // The new viewer gets every current card with its picture, plus the summary.
    Send(viewer, Hello());
  }
}

void TClassPage::Send(QWebSocket* viewer, const QByteArray& message) {
  // An abort called here would emit disconnected, whose handler erases from viewers_ while Flush
  // or the summary lambda may still be iterating it, so the abort is queued.
  if (viewer->bytesToWrite() > MaxUnsent) {
    // Later: the list of viewers may be walked now.
    QMetaObject::invokeMethod(viewer, &QWebSocket::abort, Qt::QueuedConnection);
    return;
  }
  viewer->sendTextMessage(QString::fromUtf8(message));
}

void TClassPage::Remember(int id) {
  // operator[] creates the state on first use. Version rises on every call, even when the card is
  // gone from the source.
  TCardState& state = cards_[id];
  ++state.Version;
  state.PictureChanged = false;
  if (const std::optional<TPageCard> card = source_.Card(id)) {
    QByteArray png = PngOf(card->Monitor);
    // Comparing the encoded bytes means that a monitor image which re-encodes to the same PNG is
    // not sent again.
    if (png != state.Png) {
      state.Png = std::move(png);
      ++state.PictureVersion;
      state.PictureChanged = true;
    }
    state.Stuck = card->Stuck;
  }
}

// With allPictures every listed card carries its PNG and gone is left empty, which forms a hello.
// Otherwise a card carries its PNG only when its last Remember changed it.
QJsonObject TClassPage::CardMessage(const QList<int>& ids, bool allPictures) {
  QJsonArray cards;
  for (int id : ids) {
    const std::optional<TPageCard> card = source_.Card(id);
    if (!card) continue;
    // Non-const lookup, so a listed id with no remembered state is sent with zero versions and no
    // picture.
    const TCardState& s = cards_[id];
    cards.append(CardJson(*card, s.Version, s.PictureVersion,
                          allPictures || s.PictureChanged ? s.Png : QByteArray()));
  }
  QJsonArray gone;
  if (!allPictures)
    for (int id : gone_) gone.append(id);
  return {{"t", allPictures ? "hello" : "cards"},
          {"now", QDateTime::currentMSecsSinceEpoch()},
          {"max", MaxViewers},
          {"cards", cards},
          {"gone", gone}};
}

QByteArray TClassPage::Hello() {
  const QList<int> ids = source_.Ids();
  // Cards already remembered keep their versions, so a later viewer sees the same numbers as the
  // others.
  for (int id : ids)
    if (!cards_.contains(id)) Remember(id);
  QJsonObject hello = CardMessage(ids, true);
  hello.insert("summary", SummaryJson(source_.Summary()));
  return Json(hello);
}

void TClassPage::Flush() {
  // Ids are copied out before Remember, which cannot change changed_ but does insert into cards_.
  const QList<int> ids(changed_.begin(), changed_.end());
  for (int id : ids) Remember(id);
  // With no viewers the batch is still remembered and dropped, so a hello later starts from
  // current state.
  if (!viewers_.empty() && (!ids.isEmpty() || !gone_.isEmpty())) {
    const QByteArray message = Json(CardMessage(ids, false));
    // An index loop is used because Send may queue an abort, and the erase from viewers_ happens
    // only after this loop.
    for (size_t i = 0; i < viewers_.size(); ++i) Send(viewers_[i].get(), message);
  }
  changed_.clear();
  gone_.clear();
}

void TClassPage::LookStuck() {
  for (int id : source_.Ids()) {
    const auto card = source_.Card(id);
    const auto it = cards_.constFind(id);
    // Only cards already in cards_ are compared. A mismatch goes through the normal flush, where
    // Remember stores the new Stuck.
    if (card && it != cards_.cend() && card->Stuck != it->Stuck) changed_.insert(id);
  }
  if (!changed_.isEmpty() && !flush_.isActive()) flush_.start();
}

} // namespace tarvel
