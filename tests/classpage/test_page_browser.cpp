// The class page in a real browser (headless chromium over its DevTools protocol) against
// tarvel-class headless with simulated pupils: the page opens with its secret and not without,
// cards appear for the pupils who report, a card's verdict and picture change within 2 s of a
// pupil's message without reloading the page, a phone's 360-pixel width and a tablet's show every
// card without sideways scrolling, a pupil's page shows his program and attempts, and the
// browser's console has no errors.
#include <QFile>
#include <QTcpServer>
#include <QtTest>

#include "ClassTalk.h"
#include "Cdp.h"
#include "PageTalk.h"

namespace tarvel {

namespace {
quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

QString Tell(quint16 port, const std::string& message) {
  return Talk(port, Command(message), 1).value(0);
}

// The card of a pupil whose title holds Host, as the page shows it: "verdict|picture src".
QString CardJs(const QString& host) {
  return QStringLiteral("(() => { const c = [...document.querySelectorAll('.card')].find("
                        "(n) => n.querySelector('.name').textContent.includes('%1'));"
                        " return c ? c.querySelector('.verdict').textContent + '|' + "
                        "c.querySelector('.monitor').src : ''; })()")
      .arg(host);
}

// Every card inside the viewport's width, and nothing to scroll sideways.
const QString FitsJs =
    QStringLiteral("(() => { const w = document.documentElement.clientWidth;"
                   " const cards = [...document.querySelectorAll('.card')];"
                   " return document.documentElement.scrollWidth <= w && cards.length > 0 &&"
                   " cards.every((c) => { const r = c.getBoundingClientRect(); return r.left >= 0 "
                   "&& r.right <= w; }); })()");
} // namespace

class TestPageBrowser : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    QDir().mkpath(TARVEL_TEST_TMP);
    if (!QFile::exists(QString::fromLatin1(TBrowser::Chromium)))
      QSKIP("chromium is not installed (scripts/install-deps.sh installs it)");
  }

  void pageInTheBrowser() {
    QTemporaryDir config(QStringLiteral(TARVEL_TEST_TMP "/page-config-XXXXXX"));
    std::unique_ptr<TTestServer> server;
    QString page;
    for (int attempt = 0; attempt < 3 && page.isEmpty(); ++attempt) {
      server.reset(StartClass({"--no-print", "--paper", "600;800", "--config", config.path(),
                               "--page-port", QString::number(FreePort())}));
      page = server->WaitFor(QStringLiteral("PAGE ")).mid(5);
    }
    QVERIFY(page.startsWith(QStringLiteral("http://127.0.0.1:")));
    const QString origin = page.section(QLatin1Char('/'), 0, 2);

    for (int i = 1; i <= 3; ++i) {
      const std::string host = "pc0" + std::to_string(i);
      QCOMPARE(Tell(server->port, PupilStatus(host, i, i == 1 ? "accepted" : "")),
               QStringLiteral("Ok"));
      QCOMPARE(Tell(server->port, PupilMonitor(host, Monitor(i))), QStringLiteral("Ok"));
    }

    TBrowser browser;
    const QString started = browser.Start(QStringLiteral(TARVEL_TEST_TMP));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    browser.Viewport(360, 740, true);

    browser.Navigate(page);
    QVERIFY(browser.EvalUntil("document.querySelectorAll('.card').length === 3", 5000));
    QVERIFY(browser.EvalUntil("document.getElementById('link').textContent === 'на связи'", 5000));
    browser.Eval("window.sameDocument = true");

    // A pupil who reports later gets his card.
    QCOMPARE(Tell(server->port, PupilStatus("pc04", 1, "")), QStringLiteral("Ok"));
    QVERIFY(browser.EvalUntil("document.querySelectorAll('.card').length === 4", 2000));

    // A refusal and a new picture show within 2 s.
    const QString before = browser.Eval(CardJs("pc02")).toString();
    QVERIFY(before.contains(QStringLiteral("Проверок ещё не было")));
    QElapsedTimer sent;
    sent.start();
    QCOMPARE(Tell(server->port,
                  PupilStatus("pc02", 2, "refused", "в регистре B число 215", 1, "MOV B,215")),
             QStringLiteral("Ok"));
    QCOMPARE(Tell(server->port, PupilMonitor("pc02", Monitor(42))), QStringLiteral("Ok"));
    QCOMPARE(Tell(server->port, PupilProgram("pc02", "MOV B,215")), QStringLiteral("Ok"));
    QVERIFY(WaitUntil(
        [&] {
          const QString now = browser.Eval(CardJs("pc02")).toString();
          return now.contains(QStringLiteral("Не принято: в регистре B число 215")) &&
                 now.section('|', 1) != before.section('|', 1);
        },
        2000));
    qInfo("verdict and picture shown %lld ms after the pupil's message", sent.elapsed());
    QVERIFY(browser.Eval("window.sameDocument === true").toBool()); // no reload

    QVERIFY(browser.Eval(FitsJs).toBool());
    {
      QFile shot(TARVEL_TEST_TMP "/page-360.png");
      shot.open(QIODevice::WriteOnly);
      shot.write(browser.Screenshot());
    }

    // The pupil's page: his program and his attempt, with the reason.
    browser.Eval("document.querySelectorAll('.card')[1].click()");
    QVERIFY(browser.EvalUntil("location.hash.startsWith('#p/') && "
                              "document.getElementById('p-program').textContent === 'MOV B,215'",
                              3000));
    QVERIFY(browser.Eval("document.getElementById('p-attempts').textContent")
                .toString()
                .contains(QStringLiteral("в регистре B число 215")));
    QVERIFY(browser.EvalUntil("document.getElementById('p-monitor').naturalWidth === 80", 3000));
    QVERIFY(
        browser.Eval("document.documentElement.scrollWidth <= document.documentElement.clientWidth")
            .toBool());

    browser.Eval("location.hash = '#summary'");
    QVERIFY(browser.EvalUntil("document.querySelectorAll('#summary-rows .row').length >= 1", 3000));
    browser.Eval("location.hash = ''");

    // A tablet, upright.
    browser.Viewport(800, 1280, true);
    QVERIFY(browser.EvalUntil(FitsJs, 2000));
    QVERIFY(browser.Eval("window.sameDocument === true").toBool());

    QVERIFY2(browser.Errors.isEmpty(), qPrintable(browser.Errors.join('\n')));

    // Four viewers elsewhere: the fifth page says so, politely, instead of showing the class.
    browser.Navigate(QStringLiteral("about:blank"));
    std::vector<std::unique_ptr<TViewer>> others;
    const QString ws =
        QString(page).replace(QStringLiteral("http://"), QStringLiteral("ws://")) + "ws";
    for (int i = 0; i < 4; ++i) {
      others.push_back(std::make_unique<TViewer>(ws));
      QVERIFY(others.back()->Connected());
    }
    browser.Navigate(page);
    QVERIFY(browser.EvalUntil("!document.getElementById('notice').hidden && "
                              "document.getElementById('notice-text').textContent.includes("
                              "'уже открыли на 4 устройствах')",
                              5000));
    QVERIFY(!browser.Eval("document.getElementById('retry').hidden").toBool());
    // One goes; "Повторить" (pressed again while the server has not yet seen it go) lets it in.
    others.pop_back();
    QVERIFY(
        browser.EvalUntil("(() => { const r = document.getElementById('retry');"
                          " if (!r.hidden && !document.getElementById('notice').hidden) r.click();"
                          " return document.querySelectorAll('.card').length === 4; })()",
                          5000));
    others.clear();

    // Without the secret, or with another one, there is no page (the browser then asks for an
    // icon it is refused too: its console is no longer the page's).
    for (const QString& url : {origin + "/", origin + "/" + QString(22, 'A') + "/", page + "../"}) {
      browser.Navigate(url);
      QVERIFY2(browser.Eval("document.body.innerText")
                   .toString()
                   .contains(QStringLiteral("Нет доступа")),
               qPrintable(url));
      QCOMPARE(browser.Eval("document.querySelectorAll('.card').length").toInt(), 0);
    }
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestPageBrowser)
#include "test_page_browser.moc"
