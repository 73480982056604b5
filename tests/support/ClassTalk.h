#pragma once
// Talking to tarvel-class as the tests do: starting it headless, raw command blocks, replies, and
// page images to send.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTcpSocket>
#include <string>

#include "ClassroomProtocol.h"
#include "TestServer.h"

namespace tarvel {

inline TTestServer* StartClass(const QStringList& args) {
  return new TTestServer(QStringList{"--headless"} + args, QStringLiteral(TARVEL_CLASS));
}

// The stored path of a "STORED <path> FROM <address>" line.
inline QString StoredPath(const QString& line) {
  return line.mid(7).section(QStringLiteral(" FROM "), 0, 0);
}

// Sends Bytes on a fresh connection and collects reply payloads until Replies have come, the
// server closes, or a second passes without data.
inline QStringList Talk(quint16 port, const QByteArray& bytes, int replies,
                        bool closeAfterSend = false) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  if (!s.waitForConnected(3000)) return {"no connection"};
  s.write(bytes);
  s.waitForBytesWritten(3000);
  QStringList got;
  if (closeAfterSend) {
    s.abort();
    return got;
  }
  TBlockReader reader(MaxReplyLength);
  while (got.size() < replies && s.waitForReadyRead(1000)) {
    const QByteArray part = s.readAll();
    reader.Feed(part.constData(), size_t(part.size()));
    std::string payload;
    while (reader.Next(payload) == TBlockReader::bsBlock) got << QString::fromStdString(payload);
  }
  return got;
}

inline QByteArray Command(const std::string& text) {
  return QByteArray::fromStdString(EncodeCommandBlock(text));
}

inline QImage Page(int w, int h, int seed) {
  QImage page(w, h, QImage::Format_RGB32);
  page.fill(Qt::white);
  for (int i = 0; i < 20; ++i)
    page.setPixel((seed * 37 + i * 11) % w, (seed * 53 + i * 7) % h, qRgb(0, 128, 0));
  return page;
}

inline QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files); }

// A file command with its data block, as a client sends it.
inline QByteArray FileTransfer(const std::string& path, const QByteArray& data) {
  return Command(SendFileCommandText(path, uint64_t(data.size()))) +
         QByteArray::fromStdString(EncodeLength(uint32_t(data.size()))) + data;
}

// The bytes of an image file in the given format.
inline QByteArray ImageBytes(const char* format, int w = 40, int h = 30) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Page(w, h, 1).save(&buffer, format);
  return bytes;
}

} // namespace tarvel
