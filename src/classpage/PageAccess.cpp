/*
 * Holds the pure helpers for the page's address: making and checking the secret, splitting a
 * request target into secret and rest, building the URL a phone opens, and ranking this machine's
 * IPv4 addresses for it. SplitPageTarget relies on SameSecret, and PageHosts feeds PageAddress
 * through the class page.
 */
#include "PageAccess.h"

#include <QRandomGenerator>
#include <algorithm>

namespace tarvel {

QString MakePageSecret() {
  quint32 words[4];
  // 16 bytes from the system generator become 22 URL-safe base64 characters, because the padding
  // is left out.
  QRandomGenerator::system()->fillRange(words);
  const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
  return QString::fromLatin1(
      bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool SameSecret(const QByteArray& given, const QByteArray& secret) {
  // The length of the secret is no secret; its characters are.
  unsigned char diff = given.size() == secret.size() ? 0 : 1;
  for (qsizetype i = 0; i < secret.size(); ++i)
    diff |= static_cast<unsigned char>(secret[i] ^ (i < given.size() ? given[i] : 0));
  // An empty secret never matches.
  return diff == 0 && !secret.isEmpty();
}

// For "/abc/page.js?x=1" the query is dropped and "abc" is checked as the secret, giving Rest
// "page.js". "/abc" fails because it has no second slash, and "/abc/" gives an empty Rest.
TPageTarget SplitPageTarget(const QByteArray& target, const QByteArray& secret) {
  QByteArray path = target;
  const qsizetype query = path.indexOf('?');
  if (query >= 0) path.truncate(query);
  if (!path.startsWith('/')) return {};
  const qsizetype slash = path.indexOf('/', 1);
  if (slash < 0) return {};
  if (!SameSecret(path.mid(1, slash - 1), secret)) return {};
  return {true, QString::fromLatin1(path.mid(slash + 1))};
}

// Accepts exactly three space-separated parts with an HTTP/ version, for example "GET /s/
// HTTP/1.1".
bool SplitRequestLine(const QByteArray& line, QByteArray& method, QByteArray& target) {
  const QList<QByteArray> parts = line.trimmed().split(' ');
  if (parts.size() != 3 || !parts[2].startsWith("HTTP/") || parts[0].isEmpty() ||
      parts[1].isEmpty())
    return false;
  method = parts[0];
  target = parts[1];
  return true;
}

QString PageAddress(const QHostAddress& host, quint16 port, const QString& secret) {
  // IPv6 hosts go in brackets, as a URL requires, and the path ends with a slash so that
  // SplitPageTarget accepts it.
  const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
                           ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
                           : host.toString();
  return QStringLiteral("http://%1:%2/%3/").arg(name).arg(port).arg(secret);
}

namespace {
bool PrivateRange(const QHostAddress& a) {
  for (const char* range : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16"})
    if (a.isInSubnet(QHostAddress::parseSubnet(QLatin1String(range)))) return true;
  return false;
}

// A lower rank sorts first: private 0, other 1, link-local 2, loopback 3.
int Rank(const QHostAddress& a) {
  if (a.isLoopback()) return 3;
  if (PrivateRange(a)) return 0;
  if (a.isLinkLocal()) return 2;
  return 1;
}
} // namespace

QList<QHostAddress> PageHosts(const QHostAddress& listening, const QList<QHostAddress>& own) {
  // A specific listening address is the only one that can be reached, so it is returned alone.
  if (!listening.isNull() && listening != QHostAddress::Any && listening != QHostAddress::AnyIPv4 &&
      listening != QHostAddress::AnyIPv6)
    return {listening};
  QList<QHostAddress> hosts;
  for (const QHostAddress& a : own) {
    bool v4 = false;
    const quint32 ip = a.toIPv4Address(&v4);
    // Also turns IPv4-mapped IPv6 addresses into plain IPv4 and drops duplicates. Pure IPv6
    // addresses are skipped.
    if (v4 && !hosts.contains(QHostAddress(ip))) hosts << QHostAddress(ip);
  }
  std::stable_sort(hosts.begin(), hosts.end(),
                   [](const QHostAddress& x, const QHostAddress& y) { return Rank(x) < Rank(y); });
  // Loopback only when nothing else: a phone cannot reach it.
  if (hosts.size() > 1)
    hosts.erase(std::remove_if(hosts.begin(), hosts.end(),
                               [](const QHostAddress& a) { return a.isLoopback(); }),
                hosts.end());
  if (hosts.isEmpty()) hosts << QHostAddress(QHostAddress::LocalHost);
  return hosts;
}

} // namespace tarvel
