// The class page's server in process, over the real roster and lesson archive: the secret
// guards every request and the WebSocket, the allow list applies, only GET is answered, viewers
// are bounded and a new secret closes them, and the cards are pushed with a picture only when it
// changed; a pupil's page has his program and attempts; the dialog shows the address and its code.
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include "ClassPage.h"
#include "ClassPageSource.h"
#include "ClassRoster.h"
#include "LessonArchive.h"
#include "PageTalk.h"
#include "PhoneDialog.h"

namespace tarvel {

namespace {
// Every server listens on, and every client connects from, loopback.
const QHostAddress Local(QHostAddress::LocalHost);

// The records, the page over them, and the pupils' messages into both as the server hands them.
struct TClass {
  // The members are built in the order they are declared: the folder first, whose paths the roster
  // and archive use; then the source over both; and last the page, which reads from the source.
  QTemporaryDir Dir{QStringLiteral(TARVEL_TEST_TMP "/page-XXXXXX")};
  TClassRoster Roster{Dir.filePath("journal.csv"), Dir.filePath("names.txt")};
  TLessonArchive Archive{Dir.filePath("lessons")};
  TClassPageSource Source{Roster, Archive};
  TClassPage Page{Source};

  // Port 0 lets the system choose a free port; Listen returns an empty text on success.
  TClass() { QVERIFY(Page.Listen(Local, 0).isEmpty()); }
  // Hands one pupil message to both the archive and the roster, as the server does, and returns
  // the roster's reply, such as "Ok".
  QString Tell(const std::string& message) {
    Archive.Look(message, Local);
    QByteArray reply;
    Roster.Take(message, Local, reply);
    return QString::fromUtf8(reply);
  }
  // Builds "/<secret>/<rest>"; the secret is URL-safe, so Latin-1 is enough.
  QByteArray Path(const QString& rest = {}) const {
    return ("/" + Page.Secret() + "/" + rest).toLatin1();
  }
  QString Ws() const {
    return QStringLiteral("ws://127.0.0.1:%1/%2/ws").arg(Page.Port()).arg(Page.Secret());
  }
};

// The card of Title in the latest message that has one, or empty.
QJsonObject LastCard(const TViewer& v, const QString& title, int* index = nullptr) {
  // Searches from the newest message back, so the latest card for the title wins; index receives
  // that message's position.
  for (qsizetype i = v.Messages.size() - 1; i >= 0; --i)
    for (const QJsonValue c : v.Messages[i]["cards"].toArray())
      if (c["title"].toString() == title) {
        if (index) *index = int(i);
        return c.toObject();
      }
  return {};
}
} // namespace

class TestPageServer : public QObject {
  Q_OBJECT
private slots:
  // Creates the common temporary root that every test's QTemporaryDir uses.
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  void secretGuardsEveryRequest() {
    TClass c;
    // A pupil is registered first, so pupil/1 exists and can answer 200 below.
    QCOMPARE(c.Tell(PupilStatus("pc01", 1, "refused", "мало", 1, "MOV B,14")),
             QStringLiteral("Ok"));
    // The wrong secret has the same length as the real one, so only its content differs.
    const QByteArray wrong = "/" + QByteArray(c.Page.Secret().size(), 'A') + "/";
    struct {
      QByteArray Request;
      int Status;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", 403},
        {"GET /page.js HTTP/1.1\r\n\r\n", 403},
        {"GET " + wrong + " HTTP/1.1\r\n\r\n", 403},
        {"GET " + c.Path().chopped(1) + " HTTP/1.1\r\n\r\n", 403},
        {"GET /?" + c.Page.Secret().toLatin1() + " HTTP/1.1\r\n\r\n", 403},
        {"POST " + wrong + " HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi", 403},
        {"POST " + c.Path("pupil/1") + " HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi", 405},
        {"DELETE " + c.Path("pupil/1") + " HTTP/1.1\r\n\r\n", 405},
        {"GET " + c.Path() + " HTTP/1.1\r\n\r\n", 200},
        {"GET " + c.Path("page.js") + " HTTP/1.1\r\n\r\n", 200},
        {"GET " + c.Path("page.css") + " HTTP/1.1\r\n\r\n", 200},
        {"GET " + c.Path("pupil/1") + " HTTP/1.1\r\n\r\n", 200},
        {"GET " + c.Path("monitor/1.png") + " HTTP/1.1\r\n\r\n", 404}, // no picture yet
        {"GET " + c.Path("pupil/99") + " HTTP/1.1\r\n\r\n", 404},
        {"GET " + c.Path("../etc/passwd") + " HTTP/1.1\r\n\r\n", 404},
        {"GET " + c.Path("ws") + " HTTP/1.1\r\n\r\n", 400},
        {"NOT HTTP AT ALL\r\n\r\n", 400},
        {"GET /" + QByteArray(9000, 'x') + " HTTP/1.1\r\n\r\n", 414},
    };
    // Each raw request goes over a new connection; a failure shows the first 60 bytes of the
    // request and the status it got.
    for (const auto& k : cases) {
      const THttpReply r = Http(c.Page.Port(), k.Request);
      QVERIFY2(r.Status == k.Status,
               (k.Request.left(60) + " -> " + QByteArray::number(r.Status)).constData());
      if (r.Status == 200) {
        // Every successful reply must forbid caching and carry a body.
        QVERIFY(r.Head.contains("Cache-Control: no-store"));
        QVERIFY(!r.Body.isEmpty());
      }
    }
    const THttpReply page = Get(c.Page.Port(), c.Path());
    QVERIFY(page.Head.contains("Content-Security-Policy"));
    QVERIFY(page.Body.contains("<html lang=\"ru\">"));
    // The page has no absolute http(s) link, so it loads without internet access.
    QVERIFY(!page.Body.contains("http://") && !page.Body.contains("https://")); // works offline

    // The WebSocket: without the secret, or with another one, no connection is made.
    TViewer none(QStringLiteral("ws://127.0.0.1:%1/ws").arg(c.Page.Port()));
    TViewer other(
        QStringLiteral("ws://127.0.0.1:%1%2ws").arg(c.Page.Port()).arg(QString::fromLatin1(wrong)));
    TViewer right(c.Ws());
    QVERIFY(right.Connected());
    QVERIFY(!none.Connected());
    QVERIFY(!other.Connected());
    // Only the viewer with the right secret is counted.
    QCOMPARE(c.Page.Viewers(), 1);
  }

  void allowListAppliesAsForPupils() {
    TClass c;
    // The predicate refuses loopback, and the test client connects from loopback, so every request
    // from it must be refused.
    c.Page.Allowed = [](const QHostAddress& a) { return !a.isLoopback(); };
    const THttpReply r = Get(c.Page.Port(), c.Path());
    QCOMPARE(r.Status, 403);
    // The refusal text points to the --allow option.
    QVERIFY(r.Body.contains("--allow"));
    TViewer v(c.Ws());
    QVERIFY(!v.Connected());
    QCOMPARE(c.Page.Viewers(), 0);
  }

  void viewersAreBoundedAndANewSecretClosesThem() {
    TClass c;
    std::vector<std::unique_ptr<TViewer>> viewers;
    // Opens exactly MaxViewers viewers; each must receive the hello message first.
    for (int i = 0; i < c.Page.MaxViewers; ++i) {
      viewers.push_back(std::make_unique<TViewer>(c.Ws()));
      QVERIFY(viewers.back()->Connected());
      QCOMPARE(viewers.back()->Messages[0]["t"].toString(), QStringLiteral("hello"));
    }
    TViewer extra(c.Ws());
    // The viewer over the limit is closed with CloseTooManyViewers, and the count stays at the
    // maximum.
    QVERIFY(WaitUntil([&] { return extra.Closed; }));
    QCOMPARE(extra.CloseCode, TClassPage::CloseTooManyViewers);
    QCOMPARE(c.Page.Viewers(), c.Page.MaxViewers);

    // What a browser says is not listened to: the page stays as it was.
    viewers[0]->Socket.sendTextMessage(QStringLiteral("{\"t\":\"remove\",\"id\":1}"));
    // Gives the server time to handle the message, then checks the viewer was not closed for it.
    QTest::qWait(100);
    QVERIFY(!viewers[0]->Closed);

    const QByteArray old = c.Path();
    const QString oldWs = c.Ws();
    // A new secret closes every open viewer, and paths under the old secret answer 403 from then
    // on.
    c.Page.NewSecret();
    QVERIFY(WaitUntil([&] {
      for (const auto& v : viewers)
        if (!v->Closed) return false;
      return true;
    }));
    QCOMPARE(c.Page.Viewers(), 0);
    QCOMPARE(Get(c.Page.Port(), old).Status, 403);
    QCOMPARE(Get(c.Page.Port(), old + "alive").Status, 403);
    TViewer stale(oldWs);
    QVERIFY(!stale.Connected());
    QCOMPARE(Get(c.Page.Port(), c.Path("alive")).Status, 200);
    TViewer fresh(c.Ws());
    QVERIFY(fresh.Connected());
  }

  void cardsArePushedWithAPictureOnlyWhenItChanged() {
    TClass c;
    QCOMPARE(c.Tell(PupilStatus("pc01", 1, "")), QStringLiteral("Ok"));
    TViewer v(c.Ws());
    QVERIFY(v.Connected());
    // The first message to a new viewer already carries the one registered pupil's card.
    QCOMPARE(v.Messages[0]["cards"].toArray().size(), 1);

    QCOMPARE(c.Tell(PupilMonitor("pc01", Monitor(3))), QStringLiteral("Ok"));
    QVERIFY(WaitUntil([&] { return LastCard(v, "pc01 (u-pc01)").contains("png"); }));
    const QJsonObject first = LastCard(v, "pc01 (u-pc01)");
    // The picture sent is the monitor reduced to one bit per pixel.
    QCOMPARE(QImage::fromData(QByteArray::fromBase64(first["png"].toString().toLatin1())),
             Monitor(3).convertToFormat(QImage::Format_Mono));

    // The same picture again and a new verdict: the card comes without its picture.
    const qsizetype before = v.Messages.size();
    QCOMPARE(c.Tell(PupilMonitor("pc01", Monitor(3))), QStringLiteral("Ok"));
    QCOMPARE(c.Tell(PupilStatus("pc01", 1, "refused", "в регистре B число 5", 1, "MOV B,5")),
             QStringLiteral("Ok"));
    QVERIFY(WaitUntil([&] { return LastCard(v, "pc01 (u-pc01)")["verdict"] == "refused"; }));
    for (qsizetype i = before; i < v.Messages.size(); ++i)
      for (const QJsonValue card : v.Messages[i]["cards"].toArray())
        QVERIFY(!card.toObject().contains("png"));
    const QJsonObject refused = LastCard(v, "pc01 (u-pc01)");
    QCOMPARE(refused["reason"].toString(), QStringLiteral("в регистре B число 5"));
    // pv stays equal to the first card's while the picture is unchanged; after Monitor(4) it must
    // grow.
    QCOMPARE(refused["pv"], first["pv"]);

    QCOMPARE(c.Tell(PupilMonitor("pc01", Monitor(4))), QStringLiteral("Ok"));
    QVERIFY(WaitUntil([&] {
      const QJsonObject card = LastCard(v, "pc01 (u-pc01)");
      return card.contains("png") && card["pv"].toInt() > first["pv"].toInt();
    }));

    // The pupil's page: his program and this lesson's attempts; his monitor whole.
    QCOMPARE(c.Tell(PupilProgram("pc01", "MOV B,14\nHLT")), QStringLiteral("Ok"));
    QCOMPARE(c.Tell(PupilStatus("pc01", 1, "accepted", {}, 2, "MOV B,14\nHLT")),
             QStringLiteral("Ok"));
    const THttpReply pupil =
        Get(c.Page.Port(), c.Path("pupil/" + QString::number(first["id"].toInt())));
    QCOMPARE(pupil.Status, 200);
    const QJsonObject p = QJsonDocument::fromJson(pupil.Body).object();
    QCOMPARE(p["program"].toString(), QStringLiteral("MOV B,14\nHLT"));
    const QJsonArray attempts = p["attempts"].toArray();
    // Two attempts this lesson: the refused one and then the accepted one, in that order.
    QCOMPARE(attempts.size(), 2);
    QCOMPARE(attempts[0]["reason"].toString(), QStringLiteral("в регистре B число 5"));
    QCOMPARE(attempts[1]["accepted"].toBool(), true);
    const THttpReply png =
        Get(c.Page.Port(), c.Path("monitor/" + QString::number(first["id"].toInt()) + ".png"));
    QCOMPARE(png.Status, 200);
    // The monitor route serves the whole picture at 80 × 72 pixels.
    QCOMPARE(QImage::fromData(png.Body).size(), QSize(80, 72));

    // The summary follows the attempts.
    QVERIFY(WaitUntil([&] {
      for (const QJsonObject& m : v.Messages)
        if (m["t"] == "summary" && m["summary"]["rows"][0]["accepted"].toInt() == 1) return true;
      return false;
    }));

    c.Roster.Remove(c.Roster.Order().first());
    // Removing the pupil from the roster must push a message whose gone list holds the card's id.
    QVERIFY(WaitUntil([&] { return v.Messages.last()["gone"].toArray().contains(first["id"]); }));
  }

  void dialogShowsTheAddressAndMakesANewOne() {
    TClass c;
    // A dialog over a running page, with an empty error text, shows the address.
    TPhoneDialog dialog(&c.Page, {});
    const QString before = dialog.AddressEdit.text();
    QVERIFY(before.endsWith("/" + c.Page.Secret() + "/"));
    QVERIFY(!dialog.CodeLabel.pixmap().isNull());
    // Clicking makes a new secret, and the address shown follows it.
    dialog.NewSecretBtn.click();
    QVERIFY(dialog.AddressEdit.text() != before);
    QVERIFY(dialog.AddressEdit.text().endsWith("/" + c.Page.Secret() + "/"));

    // With no page and a reason given, the dialog shows the reason and hides the address.
    TPhoneDialog off(nullptr, QStringLiteral("порт уже занят другой программой"));
    QVERIFY(off.InfoLabel.text().contains(QStringLiteral("порт уже занят")));
    QVERIFY(off.AddressEdit.isHidden());
  }
};

} // namespace tarvel

// The dialog's widgets need a full GUI application.
QTEST_MAIN(tarvel::TestPageServer)
#include "test_page_server.moc"
