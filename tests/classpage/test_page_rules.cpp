// The class page's address rules: the secret (its form, its comparison, where it sits in a
// request's path), the request line, the address shown to the teacher and its QR code.
#include <QSet>
#include <QtTest>

#include "PageAccess.h"
#include "PhoneDialog.h"

namespace tarvel {

// Checks the rules in PageAccess and PhoneDialog as plain functions, with no server or socket
// running: secret generation and comparison, splitting a request's target and line, the address
// text, the hosts offered to phones and the QR image.
class TestPageRules : public QObject {
  Q_OBJECT
private slots:
  void secretsAreLongRandomAndUrlSafe() {
    QSet<QString> seen;
    // Sixteen random bytes are 128 bits, and base64url without padding needs ceil(128 / 6) = 22
    // characters, so each secret must be exactly 22 characters from the URL-safe alphabet.
    const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]{22}$"));
    for (int i = 0; i < 200; ++i) {
      const QString s = MakePageSecret();
      QVERIFY2(urlSafe.match(s).hasMatch(), qPrintable(s));
      // Decoding back to exactly 16 bytes proves there is no padding and that every character
      // belongs to the base64url alphabet.
      QCOMPARE(QByteArray::fromBase64(s.toLatin1(), QByteArray::Base64UrlEncoding).size(), 16);
      seen.insert(s);
    }
    // All 200 draws must be distinct, because a repeat would shrink the set below 200.
    QCOMPARE(seen.size(), 200);
  }

  void secretComparison_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal") << QByteArray("AbCdEf_-0123456789abcd")
                           << QByteArray("AbCdEf_-0123456789abcd") << true;
    QTest::newRow("last differs") << QByteArray("AbCdEf_-0123456789abce")
                                  << QByteArray("AbCdEf_-0123456789abcd") << false;
    QTest::newRow("first differs")
        << QByteArray("bbCdEf_-0123456789abcd") << QByteArray("AbCdEf_-0123456789abcd") << false;
    QTest::newRow("case differs") << QByteArray("abCdEf_-0123456789abcd")
                                  << QByteArray("AbCdEf_-0123456789abcd") << false;
    // The prefix row and the longer row require lengths to be compared too, not only the bytes the
    // two secrets share.
    QTest::newRow("a prefix") << QByteArray("AbCdEf_-0123456789abc")
                              << QByteArray("AbCdEf_-0123456789abcd") << false;
    QTest::newRow("longer") << QByteArray("AbCdEf_-0123456789abcdX")
                            << QByteArray("AbCdEf_-0123456789abcd") << false;
    QTest::newRow("empty given") << QByteArray() << QByteArray("AbCdEf_-0123456789abcd") << false;
    // Two empty values must not match, so a page with no secret set admits nobody.
    QTest::newRow("no secret at all") << QByteArray() << QByteArray() << false;
  }
  void secretComparison() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, secret);
    QFETCH(bool, same);
    QCOMPARE(SameSecret(given, secret), same);
  }

  void secretInThePath_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("rest");
    const QByteArray s = "K3y_-Secret0123456789ab";
    QTest::newRow("the page") << "/" + s + "/" << true << "";
    QTest::newRow("a file") << "/" + s + "/page.js" << true << "page.js";
    // A query string is cut off, so Rest holds only the path after the secret.
    QTest::newRow("a query is not the path") << "/" + s + "/pupil/7?v=3" << true << "pupil/7";
    QTest::newRow("the socket") << "/" + s + "/ws" << true << "ws";
    // The secret alone, with no slash after it, is refused, so the secret cannot be the start of a
    // longer name.
    QTest::newRow("no slash after it") << "/" + s << false << "";
    QTest::newRow("root") << QByteArray("/") << false << "";
    QTest::newRow("no secret") << QByteArray("/page.js") << false << "";
    // This secret differs from the real one only in its last character.
    QTest::newRow("another secret") << QByteArray("/K3y_-Secret0123456789aX/") << false << "";
    QTest::newRow("secret and more") << "/" + s + "x/" << false << "";
    QTest::newRow("secret as a query") << "/?" + s + "/" << false << "";
    QTest::newRow("double slash first") << "//" + s + "/" << false << "";
    // The target is compared as raw bytes without percent-decoding, so an escaped spelling of the
    // secret is refused.
    QTest::newRow("percent-encoded") << QByteArray("/%4B3y_-Secret0123456789ab/") << false << "";
    QTest::newRow("absolute form") << "http://x/" + s + "/" << false << "";
    // The secret has to be the first path segment; finding it deeper in the path is not enough.
    QTest::newRow("secret later in the path") << "/x/" + s + "/" << false << "";
  }
  void secretInThePath() {
    QFETCH(QByteArray, target);
    QFETCH(bool, ok);
    QFETCH(QString, rest);
    const TPageTarget t = SplitPageTarget(target, "K3y_-Secret0123456789ab");
    QCOMPARE(t.Ok, ok);
    // Rest is checked only for accepted targets.
    if (ok) QCOMPARE(t.Rest, rest);
  }

  void requestLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    // A trailing carriage return left over from the line split is tolerated and is not part of the
    // target.
    QTest::newRow("get") << QByteArray("GET /a/b HTTP/1.1\r") << true << QByteArray("GET")
                         << QByteArray("/a/b");
    QTest::newRow("post") << QByteArray("POST /x HTTP/1.0") << true << QByteArray("POST")
                          << QByteArray("/x");
    QTest::newRow("no version") << QByteArray("GET /x") << false << QByteArray() << QByteArray();
    QTest::newRow("blank in the target")
        << QByteArray("GET /a b HTTP/1.1") << false << QByteArray() << QByteArray();
    // Binary bytes with no method, target and version are refused rather than parsed.
    QTest::newRow("not http") << QByteArray("\x16\x03\x01 hello") << false << QByteArray()
                              << QByteArray();
    QTest::newRow("empty") << QByteArray("") << false << QByteArray() << QByteArray();
  }
  void requestLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, ok);
    QByteArray method, target;
    QCOMPARE(SplitRequestLine(line, method, target), ok);
    // When the split fails, method and target are not checked.
    if (!ok) return;
    QTEST(method, "method");
    QTEST(target, "target");
  }

  // An IPv6 host is put in brackets so its colons are not read as a port, and the address always
  // ends with a slash after the secret.
  void addressShown() {
    QCOMPARE(PageAddress(QHostAddress("192.168.1.10"), 32011, "S3cr"),
             QStringLiteral("http://192.168.1.10:32011/S3cr/"));
    QCOMPARE(PageAddress(QHostAddress("fe80::1"), 8080, "S"),
             QStringLiteral("http://[fe80::1]:8080/S/"));
  }

  void hostsAPhoneCanReach_data() {
    QTest::addColumn<QString>("listening");
    QTest::addColumn<QStringList>("own");
    QTest::addColumn<QStringList>("hosts");
    // The machine's addresses mix loopback, public, private, link-local and IPv6 addresses, in no
    // particular order.
    const QStringList machine{"127.0.0.1",   "::1",      "8.8.4.4", "192.168.1.10",
                              "169.254.3.3", "10.0.0.1", "fe80::5"};
    // When the server listens on one address, only that address is offered, even if it is not
    // among the machine's own.
    QTest::newRow("one address given") << "10.0.0.7" << machine << QStringList{"10.0.0.7"};
    QTest::newRow("all addresses: school ranges first, no loopback")
        << "0.0.0.0" << machine
        << QStringList{"192.168.1.10", "10.0.0.1", "8.8.4.4", "169.254.3.3"};
    QTest::newRow("any of both families")
        << "::" << QStringList{"127.0.0.1", "172.16.5.5"} << QStringList{"172.16.5.5"};
    // Loopback is offered only when nothing else exists, and then only 127.0.0.1.
    QTest::newRow("only loopback")
        << "0.0.0.0" << QStringList{"127.0.0.1", "::1"} << QStringList{"127.0.0.1"};
    // An IPv4-mapped IPv6 address counts as the same IPv4 address and is listed once.
    QTest::newRow("mapped IPv4 once")
        << "0.0.0.0" << QStringList{"::ffff:10.1.1.1", "10.1.1.1"} << QStringList{"10.1.1.1"};
    // With no known addresses the list falls back to 127.0.0.1.
    QTest::newRow("nothing known") << "0.0.0.0" << QStringList{} << QStringList{"127.0.0.1"};
  }
  void hostsAPhoneCanReach() {
    QFETCH(QString, listening);
    QFETCH(QStringList, own);
    QList<QHostAddress> addresses;
    for (const QString& a : own) addresses << QHostAddress(a);
    QStringList got;
    // Hosts are compared as text and in order, so the ranking above is part of the rule.
    for (const QHostAddress& a : PageHosts(QHostAddress(listening), addresses)) got << a.toString();
    QTEST(got, "hosts");
  }

  void qrCodeIsSquareWithItsQuietMargin() {
    const QImage code =
        QrImage(QStringLiteral("http://192.168.1.10:32011/K3y_-Secret0123456789ab/"), 3);
    QVERIFY(!code.isNull());
    QCOMPARE(code.width(), code.height());
    QCOMPARE(code.width() % 3, 0);
    // The width holds 4 quiet modules on each side at 3 pixels each. For example, a version 1 code
    // of 21 modules gives (21 + 8) × 3 = 87 pixels; each later version adds 4 modules.
    const int modules = code.width() / 3 - 8;
    QVERIFY(modules >= 21 && (modules - 21) % 4 == 0); // a QR version's side
    // The first row and the first column are all light (index 0), which is the quiet margin.
    for (int i = 0; i < code.width(); ++i) {
      QCOMPARE(code.pixelIndex(i, 0), 0);
      QCOMPARE(code.pixelIndex(0, i), 0);
    }
    // Pixel (12, 12) is module (4, 4), the first module after the margin and the dark corner of
    // the top-left finder.
    QCOMPARE(code.pixelIndex(12, 12), 1); // the finder pattern's corner
  }
};

} // namespace tarvel

// No window is shown, so a core application is enough.
QTEST_GUILESS_MAIN(tarvel::TestPageRules)
#include "test_page_rules.moc"
