#pragma once
// Who may open the class page: the address carries a secret made at start (128 random bits,
// URL-safe), and every request's path must begin with it. The teacher's screen is often
// projected, so the secret is the only thing that keeps the page to the teacher.
#include <QHostAddress>
#include <QList>
#include <QString>

namespace tarvel {

// 22 characters of the URL-safe base64 alphabet: 128 bits from the system's random source.
QString MakePageSecret();
// Equal strings, in a time that does not depend on where they differ.
bool SameSecret(const QByteArray& given, const QByteArray& secret);

// A request's target ("/SECRET/pupil/7?x") split into what follows the secret ("pupil/7"):
// Ok only when the first path segment is the secret and a slash follows it.
struct TPageTarget {
  bool Ok = false;
  QString Rest;
};
TPageTarget SplitPageTarget(const QByteArray& target, const QByteArray& secret);

// The first line of an HTTP request ("GET /x HTTP/1.1"): the method and the target, or empty
// when the line is not one.
bool SplitRequestLine(const QByteArray& line, QByteArray& method, QByteArray& target);

// The page's address on the classroom network: "http://HOST:PORT/SECRET/".
QString PageAddress(const QHostAddress& host, quint16 port, const QString& secret);

// The addresses a phone on the classroom network can reach the page at, best first: the one the
// server listens on when it is a single address; else this computer's own IPv4 addresses, the
// private ranges of a school network before others, loopback last (only when nothing else).
QList<QHostAddress> PageHosts(const QHostAddress& listening, const QList<QHostAddress>& own);

} // namespace tarvel
