/*
 * Wraps TClassroomServer for tests by changing three steps through a TMisbehaviour. It can refuse
 * every file, swap the reply sent after a stored file, and alter how replies are sent: a broken
 * length, a delay, or one byte at a time. Everything else is handled by the base server.
 */
#include "TestClassroomServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include "ClassroomProtocol.h"

namespace tarvel {

TTestClassroomServer::TTestClassroomServer(TClassroomServerOptions options,
                                           TMisbehaviour misbehaviour, QObject* parent)
    : TClassroomServer(std::move(options), parent), misbehaviour_(std::move(misbehaviour)) {}

QString TTestClassroomServer::FileRefusal(uint64_t size) const {
  // A non-empty RefuseText refuses every file, even one within the size limit.
  if (!misbehaviour_.RefuseText.isEmpty()) return misbehaviour_.RefuseText;
  return TClassroomServer::FileRefusal(size);
}

QByteArray TTestClassroomServer::StoredReply() const {
  return misbehaviour_.SecondReply.isEmpty() ? TClassroomServer::StoredReply()
                                             : misbehaviour_.SecondReply.toUtf8();
}

void TTestClassroomServer::SendReply(QTcpSocket& socket, const QByteArray& text) {
  const TMisbehaviour& m = misbehaviour_;
  QByteArray block;
  if (m.Malformed)
    block = QByteArray::fromStdString(EncodeLength(0x7FFFFFF0u)) + text;
  else
    block = QByteArray::fromStdString(EncodeBlock(text.toStdString()));
  QPointer<QTcpSocket> guarded(&socket);
  if (m.TrickleMs > 0) {
    for (qsizetype i = 0; i < block.size(); ++i)
      QTimer::singleShot(m.ReplyDelayMs + m.TrickleMs * int(i), &socket, [guarded, block, i] {
        if (guarded) guarded->write(block.mid(i, 1));
      });
    return;
  }
  if (m.ReplyDelayMs <= 0) {
    socket.write(block);
    return;
  }
  // The timer's context is the socket, and the QPointer is checked again before the write.
  QTimer::singleShot(m.ReplyDelayMs, &socket, [guarded, block] {
    if (guarded) guarded->write(block);
  });
}

} // namespace tarvel
