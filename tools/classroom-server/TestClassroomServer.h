#pragma once
// The classroom server of the test program: the shipped server with switches that make it
// refuse, answer late, trickle, hang up after a command or send a broken reply.
#include "ClassroomServer.h"

namespace tarvel {

struct TMisbehaviour {
  QString RefuseText;      // non-empty: refuse every file with this reply
  QString SecondReply;     // non-empty: the reply after the data instead of "Ok"
  int ReplyDelayMs = 0;    // wait before every reply
  bool CloseEarly = false; // close right after a command, without a reply
  bool Malformed = false;  // reply with a length far beyond any sane reply
  int TrickleMs = 0;       // send replies one byte per this many milliseconds
};

class TTestClassroomServer : public TClassroomServer {
public:
  TTestClassroomServer(TClassroomServerOptions options, TMisbehaviour misbehaviour,
                       QObject* parent = nullptr);

protected:
  QString FileRefusal(uint64_t size) const override;
  bool CloseAfterCommand() const override { return misbehaviour_.CloseEarly; }
  QByteArray StoredReply() const override;
  void SendReply(QTcpSocket& socket, const QByteArray& text) override;

private:
  TMisbehaviour misbehaviour_;
};

} // namespace tarvel
