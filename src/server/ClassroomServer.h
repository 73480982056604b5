#pragma once
// A classroom print server over the shared block format: answers the paper size, receives page
// images (PNG or BMP, recognised by their content) into a folder under names of its own.
// Connections are served concurrently on the event loop; a client silent for longer than the
// time-out, or connected for ten times as long, is dropped, and a half-received file is removed.
// The number of open connections stays well below the descriptor limit: the one idle longest
// makes room for a new one. The test server derives from it to misbehave on purpose.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

class QTcpSocket;

namespace tarvel {

class TClassroomConnection;

struct TClassroomServerOptions {
  QString Folder;                     // where received files are stored
  QByteArray PaperSize = "2480;3508"; // the paper-size reply, sent as given
  qint64 MaxFileSize = 20 * 1024 * 1024;
  int TimeoutMs = 10000;  // a client silent this long is dropped
  int MaxConnections = 0; // 0: from the process's descriptor limit
};

// The bytes a page is recognised by, and its extension (".png", ".bmp") or empty for anything
// that is not a page image.
constexpr int PageSniffBytes = 18;
QString PageExtension(const QByteArray& head);
// Open connections allowed under a descriptor limit: each may hold a socket and a file, and the
// program keeps descriptors of its own.
int ConnectionsForDescriptorLimit(qint64 limit);
// Removes half-received files of the server's own naming that an earlier run left behind.
int RemoveStaleParts(const QString& folder);

class TClassroomServer : public QTcpServer {
  Q_OBJECT
public:
  explicit TClassroomServer(TClassroomServerOptions options, QObject* parent = nullptr);
  ~TClassroomServer() override;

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
  // A command beyond printing (the pupils' progress): true when it is one, with its reply set.
  std::function<bool(const std::string& command, const QHostAddress& from, QByteArray& reply)>
      OtherCommand;

  const TClassroomServerOptions& Options() const { return options_; }
  int Stored() const { return stored_; }
  int Refused() const { return refused_; }
  int Connections() const { return int(connections_.size()); }
  int MaxConnections() const { return maxConnections_; }

  // A name of our own inside the folder, without extension: the time and the client's address.
  QString StoredStem(const QHostAddress& from) const;

protected:
  void incomingConnection(qintptr socketDescriptor) override;

  // Why a file of this size is not taken, or empty to take it: the size limit, then AcceptFile.
  virtual QString FileRefusal(uint64_t size) const;
  // True to hang up right after a command, without a reply.
  virtual bool CloseAfterCommand() const { return false; }
  // The reply once a file is stored.
  virtual QByteArray StoredReply() const;
  // Sends one reply block.
  virtual void SendReply(QTcpSocket& socket, const QByteArray& text);

private:
  friend class TClassroomConnection;
  void AcceptFailed();
  qint64 Now() const { return clock_.elapsed(); }

  TClassroomServerOptions options_;
  int stored_ = 0;
  int refused_ = 0;
  int maxConnections_ = 0;
  QList<TClassroomConnection*> connections_;
  QElapsedTimer clock_;
  // After a failed accept (descriptors or memory used up) accepting pauses, longer each time.
  int acceptPauseMs_ = 0;
  QTimer resumeAccepting_;
};

// Why a port could not be listened on, in Russian (Qt's own texts are English).
QString ListenErrorText(QAbstractSocket::SocketError error);

} // namespace tarvel
