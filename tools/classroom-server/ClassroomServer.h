#pragma once
// A classroom print server over the shared block format: answers the paper size, receives page
// files into a folder. Connections are served concurrently on the event loop; a client silent
// for longer than the time-out, or connected for ten times as long, is dropped, and a
// half-received file is removed.
// Test switches make it refuse, answer late, close early or send a broken reply.
#include <QByteArray>
#include <QDir>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <functional>

namespace tarvel {

struct TClassroomServerOptions {
  QString Folder;                     // where received files are stored
  QByteArray PaperSize = "2480;3508"; // the paper-size reply, sent as given
  qint64 MaxFileSize = 20 * 1024 * 1024;
  int TimeoutMs = 10000; // a client silent this long is dropped
  // Test switches.
  QString RefuseText;      // non-empty: refuse every file with this reply
  QString SecondReply;     // non-empty: the reply after the data instead of "Ok"
  int ReplyDelayMs = 0;    // wait before every reply
  bool CloseEarly = false; // close right after a command, without a reply
  bool Malformed = false;  // reply with a length far beyond any sane reply
  int TrickleMs = 0;       // send replies one byte per this many milliseconds
};

class TClassroomServer : public QTcpServer {
  Q_OBJECT
public:
  explicit TClassroomServer(TClassroomServerOptions options, QObject* parent = nullptr);

  // Called for every stored file (full path) and every command received.
  std::function<void(const QString& path, const QHostAddress& from)> OnStored;
  std::function<void(const QString& command, const QHostAddress& from)> OnCommand;
  // Every command block exactly as it arrived, length prefix included.
  std::function<void(const QByteArray& block)> OnCommandBlock;
  // Null: every address is served; an address it refuses gets a refusal and nothing is stored.
  std::function<bool(const QHostAddress&)> Allowed;
  // The paper-size reply; null: the one of the options.
  std::function<QByteArray()> PaperSize;
  // Asked before a file's data is read: empty to take it, else the refusal text.
  std::function<QString(uint64_t size)> AcceptFile;

  const TClassroomServerOptions& Options() const { return options_; }
  int Stored() const { return stored_; }
  int Refused() const { return refused_; }

  // A name of our own inside the folder: the client's path only lends its base name.
  QString StoredName(const QString& clientPath, const QHostAddress& from) const;

protected:
  void incomingConnection(qintptr socketDescriptor) override;

private:
  friend class TClassroomConnection;
  TClassroomServerOptions options_;
  int stored_ = 0;
  int refused_ = 0;
};

} // namespace tarvel
