/*
 * Starts a headless chromium on a throwaway profile, reads its DevTools WebSocket address from
 * stderr, then creates a blank page target, attaches to it and enables its event domains. Every
 * command carries a fresh id; Received files each reply under that id for Call to take, and turns
 * events into the load flag and Errors. Replies and events are handled only while some WaitUntil
 * pumps the event loop. Start must return empty before the other calls are used.
 */
#pragma once
// A tiny client of the browser's DevTools protocol over QtWebSockets: headless chromium started
// with a fresh profile, one page attached, JavaScript evaluated in it, its console errors kept.
// Every call has a deadline.
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "PageTalk.h"

namespace tarvel {

class TBrowser : public QObject {
public:
  static constexpr const char* Chromium = "/usr/bin/chromium";

  // Empty, or why the browser could not be started.
  QString Start(const QString& tmp) {
    // The profile directory lives as long as this object and is removed with it.
    profile_ = std::make_unique<QTemporaryDir>(tmp + QStringLiteral("/chromium-XXXXXX"));
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(
        QString::fromLatin1(Chromium),
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + profile_->path(), "--remote-debugging-port=0", "about:blank"});
    QString url;
    QByteArray err;
    const QRegularExpression listening(QStringLiteral("DevTools listening on (ws://\\S+)"));
    WaitUntil(
        [&] {
          // Stderr is accumulated because the announcing line may arrive split across reads; the
          // wait also ends if the process exits, leaving url empty.
          err += process_.readAllStandardError();
          const auto m = listening.match(QString::fromUtf8(err));
          if (m.hasMatch()) url = m.captured(1);
          return !url.isEmpty() || process_.state() == QProcess::NotRunning;
        },
        30000);
    if (url.isEmpty())
      return QStringLiteral("chromium did not start: ") + QString::fromUtf8(err.right(500));
    connect(&socket_, &QWebSocket::textMessageReceived, this, &TBrowser::Received);
    socket_.open(QUrl(url));
    if (!WaitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, 10000))
      return QStringLiteral("no DevTools connection");
    // Target calls are browser-level, so they go without a sessionId; flatten lets the page's
    // messages share this socket, tagged with the session.
    const QJsonObject target = Call("Target.createTarget", {{"url", "about:blank"}}, false);
    const QJsonObject attached =
        Call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
    session_ = attached["sessionId"].toString();
    if (session_.isEmpty()) return QStringLiteral("no page to attach to");
    // Enabling these domains is what produces the exception, console, log and load events that
    // Received handles.
    for (const char* domain : {"Runtime.enable", "Log.enable", "Page.enable"}) Call(domain);
    return {};
  }
  ~TBrowser() override {
    // Closed as asked, the browser ends its helper processes and leaves its profile alone.
    if (socket_.state() == QAbstractSocket::ConnectedState) {
      // Not waited on: the process exit below stands for the answer.
      const QJsonObject close{{"id", ++next_}, {"method", "Browser.close"}};
      socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(close).toJson()));
      socket_.flush();
    }
    // Up to 5 s for a clean exit, then a kill and another wait.
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }

  // A method's result; on the page's session unless Browser.
  QJsonObject Call(const QString& method, const QJsonObject& params = {}, bool onPage = true) {
    const int id = ++next_;
    QJsonObject call{{"id", id}, {"method", method}, {"params", params}};
    if (onPage) call.insert("sessionId", session_);
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
    // On timeout take returns an empty object, so callers see missing fields rather than an error.
    WaitUntil([&] { return results_.contains(id); }, 15000);
    return results_.take(id);
  }
  // An expression's value in the page.
  QJsonValue Eval(const QString& expression) {
    // returnByValue brings the value back as JSON; a thrown or undefined result gives an undefined
    // value, which reads as false.
    return Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}})["result"]
        .toObject()["value"];
  }
  bool EvalUntil(const QString& expression, int ms) {
    return WaitUntil([&] { return Eval(expression).toBool(); }, ms);
  }
  void Navigate(const QString& url) {
    // Cleared first so an earlier page's load event cannot end the wait.
    loaded_ = false;
    Call("Page.navigate", {{"url", url}});
    WaitUntil([&] { return loaded_; }, 15000);
  }
  void Viewport(int width, int height, bool mobile) {
    Call("Emulation.setDeviceMetricsOverride", {{"width", width},
                                                {"height", height},
                                                {"deviceScaleFactor", mobile ? 2 : 1},
                                                {"mobile", mobile}});
  }
  QByteArray Screenshot() {
    return QByteArray::fromBase64(
        Call("Page.captureScreenshot", {{"format", "png"}})["data"].toString().toLatin1());
  }

  QStringList Errors; // console errors, uncaught exceptions, failed loads

private:
  void Received(const QString& text) {
    const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
    // Replies carry an id; events carry a method instead.
    if (m.contains("id")) {
      results_.insert(m["id"].toInt(), m["result"].toObject());
      return;
    }
    const QString method = m["method"].toString();
    const QJsonObject p = m["params"].toObject();
    if (method == "Page.loadEventFired") loaded_ = true;
    if (method == "Runtime.exceptionThrown")
      Errors
          << "exception: " + p["exceptionDetails"].toObject()["text"].toString() + " " +
                 p["exceptionDetails"].toObject()["exception"].toObject()["description"].toString();
    if (method == "Runtime.consoleAPICalled" && p["type"].toString() == "error")
      Errors << "console: " + QString::fromUtf8(QJsonDocument(p["args"].toArray()).toJson());
    if (method == "Log.entryAdded" && p["entry"].toObject()["level"].toString() == "error")
      Errors << "log: " + p["entry"].toObject()["text"].toString() + " " +
                    p["entry"].toObject()["url"].toString();
  }

  QProcess process_;
  std::unique_ptr<QTemporaryDir> profile_;
  QWebSocket socket_;
  QString session_;
  // Shared by Call and the destructor, so ids never repeat.
  int next_ = 0;
  QHash<int, QJsonObject> results_;
  bool loaded_ = false;
};

} // namespace tarvel
