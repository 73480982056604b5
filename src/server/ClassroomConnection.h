#pragma once
// One client of the classroom server: command, optional file data, replies. Lives until its
// socket closes; a file not received whole leaves nothing behind.
#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "ClassroomProtocol.h"

class QTcpSocket;

namespace tarvel {

class TClassroomServer;

class TClassroomConnection : public QObject {
public:
  TClassroomConnection(TClassroomServer& server, QTcpSocket* socket);
  ~TClassroomConnection() override;

  // When this client last sent anything, on the server's clock.
  qint64 LastActivity() const { return lastActivity_; }
  // Hangs up at once; a half-received file is removed.
  void Drop();

private:
  enum TState { sCommand, sDataSize, sData, sDone };
  enum TContent { cUnknown, cImage, cRefused };

  void OnRead();
  void Process();
  void HandleCommand(const QString& payload);
  bool Take(const char* data, size_t size);
  bool Write(const char* data, qint64 size);
  void Finish();
  void Refuse(const std::string& text);
  void Reply(const QByteArray& text);
  void RemovePart();

  TClassroomServer& server_;
  QTcpSocket* socket_;
  QHostAddress from_;
  TBlockReader reader_;
  TState state_ = sCommand;
  QTimer idle_;
  QTimer lifetime_;
  qint64 lastActivity_ = 0;
  std::unique_ptr<QFile> file_;
  QString stem_;
  TContent content_ = cUnknown;
  QByteArray head_; // the first bytes, until the kind of file is known
  QString extension_;
  uint64_t expected_ = 0;
  uint64_t received_ = 0;
};

} // namespace tarvel
