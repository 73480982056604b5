// The teacher's side of the class view without a display: the pupils' messages in the roster,
// the class journal (once per task, across a restart, exported), refusals of broken messages,
// and the "Класс" tab with its cards, the stuck mark and the pupil's window.
#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include "ClassRoster.h"
#include "ClassTab.h"
#include "ClassroomProtocol.h"
#include "PupilCard.h"
#include "PupilProtocol.h"
#include "PupilWindow.h"

namespace tarvel {

namespace {

const QHostAddress Pc5(QStringLiteral("10.0.0.5"));

std::string StatusOf(const std::string& host, int task, const std::string& verdict,
                     const std::vector<TAcceptedTask>& accepted = {},
                     const std::string& reason = {}) {
  TPupilMessage m;
  m.Head = PupilStatusCommand;
  m.Add("session", "s-" + host);
  m.Add("host", host);
  m.Add("login", "ученик");
  m.Add("task", std::to_string(task));
  m.Add("kind", "12");
  m.Add("text", "Вычислите значение выражения: 2+3*4");
  m.Add("done", std::to_string(accepted.size()));
  m.Add("verdict", verdict);
  m.Add("verdict-task", std::to_string(task));
  m.Add("reason", reason);
  m.Add("state", "Ok");
  for (const TAcceptedTask& a : accepted) m.Add("accepted", EncodeAcceptedTask(a));
  return EncodePupilMessage(m);
}

std::string Monitor(const std::string& host, const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  TPupilMessage m;
  m.Head = PupilMonitorCommand;
  m.Add("host", host);
  m.Add("png", Base64Encode(png.toStdString()));
  return EncodePupilMessage(m);
}

QImage Letter(int seed) {
  QImage image(80, 72, QImage::Format_Mono);
  image.setColorTable({qRgb(192, 192, 255), qRgb(0, 128, 0)});
  image.fill(0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x * y + seed) % 3 == 0) image.setPixel(8 * (seed % 10) + x, 8 * (seed / 10) + y, 1);
  return image;
}

QString Take(TClassRoster& roster, const std::string& command,
             const QHostAddress& from = QHostAddress::LocalHost) {
  QByteArray reply;
  if (!roster.Take(command, from, reply)) return QStringLiteral("(not a pupil message)");
  return QString::fromUtf8(reply);
}

QStringList JournalLines(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestClassView : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  void journalKeepsEachAcceptedTaskOnceAcrossARestart() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/journal-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("journal.csv"));
    const TAcceptedTask first{1, 5, 30, "Вычислите, = 2+3"};
    const TAcceptedTask second{2, 12, 0, "=HYPERLINK(\"x\")"};
    {
      TClassRoster roster(path);
      QCOMPARE(Take(roster, StatusOf("pc05", 2, "accepted", {first}), Pc5), QStringLiteral("Ok"));
      QCOMPARE(Take(roster, StatusOf("pc05", 3, "accepted", {first, second}), Pc5),
               QStringLiteral("Ok"));
      QCOMPARE(Take(roster, StatusOf("pc05", 3, "refused", {first, second}), Pc5),
               QStringLiteral("Ok"));
      QCOMPARE(roster.Journal().Entries(), 2);
      const TPupil* p = roster.Pupil(QStringLiteral("10.0.0.5/pc05"));
      QVERIFY(p);
      QCOMPARE(p->Done, 2);
      QVERIFY(p->LastAccepted.isValid());
    }
    TClassRoster restarted(path);
    QCOMPARE(restarted.Journal().Entries(), 2);
    QCOMPARE(Take(restarted, StatusOf("pc05", 3, "refused", {first, second}), Pc5),
             QStringLiteral("Ok"));
    const QStringList lines = JournalLines(path);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith(TClassJournal::Header()));
    QStringList fields;
    QVERIFY(TClassJournal::SplitLine(lines[1], fields));
    QCOMPARE(fields.mid(1),
             (QStringList{"pc05", "10.0.0.5", "ученик", "1", "5", "Вычислите, = 2+3", "s-pc05"}));
    QVERIFY(TClassJournal::SplitLine(lines[2], fields));
    QCOMPARE(fields[6], QStringLiteral("'=HYPERLINK(\"x\")")); // no formula for a spreadsheet

    const QString copy = dir.filePath(QStringLiteral("copy.csv"));
    QCOMPARE(restarted.Journal().Export(copy), QString());
    QCOMPARE(JournalLines(copy), lines);
  }

  void brokenMessagesAreRefusedAndChangeNothing() {
    TClassRoster roster(QStringLiteral(TARVEL_TEST_TMP "/journal-broken.csv"));
    QImage huge(2000, 10, QImage::Format_Mono);
    huge.fill(0);
    const struct {
      std::string command;
      QString reply;
    } cases[] = {
        {"GetPrinterPaperSize", "(not a pupil message)"},
        {"PupilStatus\nhost=pc\ntask=abc", "Неверное поле в сообщении ученика"},
        {"PupilStatus\nhost=pc\naccepted=1;2", "Неверное поле в сообщении ученика"},
        {"PupilMonitor\nhost=pc\npng=!!!!", "Неверное поле в сообщении ученика"},
        {"PupilMonitor\nhost=pc\npng=" + Base64Encode("not a png"),
         "Неверная картинка монитора в сообщении ученика"},
        {Monitor("pc", huge), "Неверная картинка монитора в сообщении ученика"},
        {"PupilStatus\nreason=" + std::string(MaxPupilTextField + 1, 'x'),
         "Слишком длинное поле reason в сообщении ученика"},
    };
    for (const auto& c : cases) QCOMPARE(Take(roster, c.command), c.reply);
    QVERIFY(!roster.Pupil(QStringLiteral("127.0.0.1/pc")));
    QCOMPARE(roster.Messages(), 0);

    for (int i = 0; i < TClassRoster::MaxPupils; ++i)
      QCOMPARE(Take(roster, StatusOf("pc" + std::to_string(i), 1, "")), QStringLiteral("Ok"));
    QVERIFY(Take(roster, StatusOf("one-too-many", 1, "")).startsWith("Слишком много учеников"));
  }

  void classTabShowsCardsMarksTheStuckAndOpensAPupil() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/tab-XXXXXX"));
    TClassRoster roster(dir.filePath(QStringLiteral("journal.csv")));
    QDateTime now = QDateTime::currentDateTime();
    roster.Now = [&now] { return now; };
    Take(roster, StatusOf("pc01", 1, ""));
    Take(roster, StatusOf("pc02", 2, "refused", {}, "в регистре B число 215, а должно быть 172"));
    TClassTab tab(roster, 10);
    tab.resize(900, 700);
    tab.show();
    QCOMPARE(tab.Card(QStringLiteral("127.0.0.1/pc01"))->Stuck(), false);

    now = now.addSecs(11 * 60); // pc01 has had no accepted task for 11 minutes
    Take(roster,
         StatusOf("pc02", 3, "accepted", {{2, 12, 0, "Вычислите значение выражения: 2+3*4"}}));
    Take(roster, Monitor("pc02", Letter(3)));
    TPupilMessage program;
    program.Head = PupilProgramCommand;
    program.Add("host", "pc02");
    program.Add("program", "MOV B, 172\nHLT\n");
    QCOMPARE(Take(roster, EncodePupilMessage(program)), QStringLiteral("Ok"));
    TPupilCard* stuck = tab.Card(QStringLiteral("127.0.0.1/pc01"));
    TPupilCard* working = tab.Card(QStringLiteral("127.0.0.1/pc02"));
    QVERIFY(stuck && working);
    QVERIFY(stuck->Stuck());
    QVERIFY(!working->Stuck());
    QVERIFY(stuck->pos() != working->pos());
    // The card paints the mark: its frame is red.
    const QImage shot = stuck->grab().toImage();
    QCOMPARE(shot.pixelColor(1, TPupilCard::CardHeight / 2), QColor(0xE0, 0x30, 0x30));

    tab.StuckMinutes.setValue(20);
    QVERIFY(!stuck->Stuck());

    QTest::mouseClick(working, Qt::LeftButton);
    TPupilWindow* window = tab.findChild<TPupilWindow*>();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->ProgramText.toPlainText(), QStringLiteral("MOV B, 172\nHLT\n"));
    QCOMPARE(window->History.topLevelItemCount(), 2); // task 2 accepted, task 3 given
    QVERIFY(!window->History.topLevelItem(0)->text(3).isEmpty());
    QVERIFY(window->MonitorLabel.pixmap().width() >= 400); // the monitor large, 6 times
    QVERIFY(window->StatusLabel.text().contains(QStringLiteral("Решено заданий: 1")));

    const QString exported = dir.filePath(QStringLiteral("exported.csv"));
    tab.AskJournalTarget = [&] { return exported; };
    tab.SaveJournalBtn.click();
    QCOMPARE(JournalLines(exported).size(), 2);
  }

  // Thirty pupils as a lesson has them; the tab is saved as a picture to look at.
  void thirtyPupilsFitInRows() {
    TClassRoster roster(QStringLiteral(TARVEL_TEST_TMP "/journal-30.csv"));
    for (int i = 0; i < 30; ++i) {
      const std::string host = "pc" + std::to_string(i + 1);
      Take(roster, StatusOf(host, i % 7 + 1,
                            i % 3 == 0   ? "refused"
                            : i % 3 == 1 ? "accepted"
                                         : "",
                            {}, "число 47 встречается в программе 2 раза, а в выражении 1 раз"));
      Take(roster, Monitor(host, Letter(i)));
    }
    TClassTab tab(roster, 10);
    tab.resize(1280, 1000);
    tab.show();
    QCOMPARE(tab.Cards.children().size(), 30);
    QVERIFY(tab.Cards.minimumHeight() >= 5 * TPupilCard::CardHeight);
    tab.Scroll.widget()->resize(tab.Scroll.viewport()->width(), tab.Cards.minimumHeight());
    tab.Cards.Relayout();
    QVERIFY(tab.Cards.grab().save(QStringLiteral(TARVEL_TEST_TMP "/class_tab_30.png")));
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestClassView)
#include "test_class_view.moc"
