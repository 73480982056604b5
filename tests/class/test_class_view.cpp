// The teacher's side of the class view without a display: the pupils' messages in the roster,
// the class journal (once per task, across a restart, exported), refusals of broken messages,
// and the "Класс" tab with its cards, the stuck mark and the pupil's window.
#include <QBuffer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

#include "CardText.h"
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
  m.Add("login", "u-" + host);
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
  m.Add("login", "u-" + host);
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

// The card of Host's pupil (whose login is "u-" and the host name).
QString KeyOf(const std::string& host, const QString& address = QStringLiteral("127.0.0.1")) {
  return address + QStringLiteral("/u-") + QString::fromStdString(host);
}

QString Take(TClassRoster& roster, const std::string& command,
             const QHostAddress& from = QHostAddress::LocalHost) {
  QByteArray reply;
  if (!roster.Take(command, from, reply)) return QStringLiteral("(not a pupil message)");
  return QString::fromUtf8(reply);
}

// A status of Login at Host with the task text and the refusal reason given.
std::string Hostile(const std::string& host, const std::string& login, const std::string& text,
                    const std::string& reason) {
  TPupilMessage m;
  m.Head = PupilStatusCommand;
  m.Add("host", host);
  m.Add("login", login);
  m.Add("task", "1");
  m.Add("kind", "5");
  m.Add("text", text);
  m.Add("verdict", "refused");
  m.Add("verdict-task", "1");
  m.Add("reason", reason);
  return EncodePupilMessage(m);
}

// What a rich-text widget shows for Markup, as characters.
QString Shown(const QString& markup) {
  QTextDocument doc;
  doc.setHtml(markup);
  return doc.toPlainText();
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
      const TPupil* p = roster.Pupil(KeyOf("pc05", QStringLiteral("10.0.0.5")));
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
    QCOMPARE(fields.mid(1, 9), (QStringList{"pc05", "10.0.0.5", "u-pc05", "1", "Сложение", "Вычислите, = 2+3",
                                         "s-pc05", "", "не подтверждено: нет программы"}));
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
    QVERIFY(roster.Order().isEmpty());
    QCOMPARE(roster.Messages(), 0);

    roster.CardsPerAddress = TClassRoster::MaxPupils;
    for (int i = 0; i < TClassRoster::MaxPupils; ++i)
      QCOMPARE(Take(roster, StatusOf("pc" + std::to_string(i), 1, "")), QStringLiteral("Ok"));
    QVERIFY(Take(roster, StatusOf("one-too-many", 1, "")).startsWith("Слишком много учеников"));
  }

  // One address: invented host names make no new cards, invented logins stop at the bound while
  // another address still gets in; a silent card lapses, the teacher removes one.
  void rosterBoundsCardsPerAddressAndLetsSilentOnesLapse() {
    TClassRoster roster(QStringLiteral(TARVEL_TEST_TMP "/journal-roster.csv"));
    QDateTime now = QDateTime::currentDateTime();
    roster.Now = [&now] { return now; };
    QStringList removed;
    connect(&roster, &TClassRoster::PupilRemoved, this, [&](const QString& k) { removed << k; });
    auto status = [](const std::string& host, const std::string& login) {
      TPupilMessage m;
      m.Head = PupilStatusCommand;
      m.Add("host", host);
      m.Add("login", login);
      return EncodePupilMessage(m);
    };
    for (int i = 0; i < 200; ++i)
      QCOMPARE(Take(roster, status("fake" + std::to_string(i), "vasya")), QStringLiteral("Ok"));
    QCOMPARE(roster.Order().size(), 1);
    QCOMPARE(roster.Pupil(QStringLiteral("127.0.0.1/vasya"))->Host, QStringLiteral("fake199"));
    for (int i = 1; i < 40; ++i)
      QCOMPARE(Take(roster, status("ts", "u" + std::to_string(i))), QStringLiteral("Ok"));
    QCOMPARE(Take(roster, status("ts", "u40")),
             QStringLiteral("Слишком много учеников с адреса 127.0.0.1: не более 40"));
    QCOMPARE(Take(roster, status("pc05", "petya"), Pc5), QStringLiteral("Ok"));
    QCOMPARE(roster.Order().size(), 41);

    now = now.addSecs(3600);
    Take(roster, status("pc05", "petya"), Pc5);
    now = now.addSecs(3600); // two hours since the others spoke, one since petya
    roster.Lapse();
    QCOMPARE(roster.Order(),
             QList<QString>{KeyOf("pc05", QStringLiteral("10.0.0.5")).replace("u-pc05", "petya")});
    QCOMPARE(removed.size(), 40);
    QCOMPARE(Take(roster, status("ts", "u40")), QStringLiteral("Ok")); // room again
    roster.Remove(QStringLiteral("127.0.0.1/u40"));
    QCOMPARE(removed.last(), QStringLiteral("127.0.0.1/u40"));
    QCOMPARE(roster.Order().size(), 1);
  }

  // What the journal takes of an accepted task: ages up to 12 hours, real tasks of known kinds,
  // and a bounded number a minute from one computer (the rest come with a later status).
  void journalTakesOnlyBelievableRecords() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/rules-XXXXXX"));
    TClassRoster roster(dir.filePath(QStringLiteral("journal.csv")));
    QDateTime now = QDateTime::currentDateTime();
    roster.Now = [&now] { return now; };
    const QString tooOld = QStringLiteral("Решённое задание старше 12 часов в сообщении ученика");
    const QString wrong = QStringLiteral("Неверное решённое задание в сообщении ученика");
    const struct {
      TAcceptedTask task;
      QString reply;
    } cases[] = {
        {{1, 5, 12 * 3600, "solved while the server was down"}, "Ok"},
        {{2, 5, 12 * 3600 + 1, "a"}, tooOld},
        {{3, 5, 100000000000LL, "a"}, tooOld},
        {{4, 5, 10000000000000000LL, "a"}, tooOld},
        {{0, 5, 0, "a"}, wrong},
        {{5, 0, 0, "a"}, wrong},
        {{6, 999, 0, "a"}, wrong},
    };
    for (const auto& c : cases)
      QCOMPARE(Take(roster, StatusOf("pc01", 1, "accepted", {c.task})), c.reply);
    QCOMPARE(roster.Journal().Entries(), 1);
    QCOMPARE(roster.Pupil(KeyOf("pc01"))->History.size(), 2); // task 1 given, task 1 accepted
    QCOMPARE(roster.Pupil(KeyOf("pc01"))->History.first().Accepted, now.addSecs(-12 * 3600));

    // A flood: a new session in every message.
    auto forged = [](int i) {
      TPupilMessage m;
      m.Head = PupilStatusCommand;
      m.Add("session", "flood" + std::to_string(i));
      m.Add("login", "x");
      m.Add("accepted", EncodeAcceptedTask({1, 5, 0, "x"}));
      return EncodePupilMessage(m);
    };
    for (int i = 0; i < 100; ++i) QCOMPARE(Take(roster, forged(i), Pc5), QStringLiteral("Ok"));
    QCOMPARE(roster.Journal().Entries(), 1 + roster.JournalPerAddressMinute);
    Take(roster, StatusOf("pc01", 2, "accepted", {{2, 5, 0, "another computer"}}));
    QCOMPARE(roster.Journal().Entries(), 2 + roster.JournalPerAddressMinute);
    now = now.addSecs(61);
    Take(roster, forged(100), Pc5);
    QCOMPARE(roster.Journal().Entries(), 3 + roster.JournalPerAddressMinute);
  }

  // A journal whose last line was cut: closed when its fields are whole (the task is not written
  // twice), else set aside so that the next line starts on a line of its own.
  void brokenLastLineIsRepairedAtStart() {
    const TJournalEntry first{QDateTime(QDate(2026, 3, 2), QTime(9, 0)),
                              "pc01",
                              "10.0.0.1",
                              "u1",
                              "",
                              1,
                              5,
                              "Вычислите",
                              "s1"};
    const QString whole = TClassJournal::Line(first);
    const struct {
      const char* name;
      QString end; // after the header and the first line
      int entries; // read back
      bool aside;
    } cases[] = {
        {"whole line, no break",
         TClassJournal::Line({first.Time, "pc02", "", "", "", 2, 5, "x", "s2"}), 2, false},
        {"cut in a quote", QStringLiteral("2026-03-02 09:01:00;pc02;;;2;5;\"Вычис"), 1, true},
        {"cut after a field", QStringLiteral("2026-03-02 09:01:00;pc02;"), 1, true},
    };
    for (const auto& c : cases) {
      QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/cut-XXXXXX"));
      const QString path = dir.filePath(QStringLiteral("journal.csv"));
      {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((TClassJournal::Header() + "\n" + whole + "\n" + c.end).toUtf8());
      }
      TClassJournal journal(path);
      QVERIFY2(journal.Error().isEmpty(), c.name);
      QVERIFY2(!journal.Repair().isEmpty(), c.name);
      QCOMPARE(journal.Entries(), c.entries);
      QCOMPARE(QFile::exists(path + ".broken"), c.aside);
      QVERIFY(journal.Add({first.Time, "pc03", "", "", "", 3, 5, "y", "s3"}));
      QVERIFY(!journal.Add({first.Time, "pc02", "", "", "", 2, 5, "x", "s2"}) == (c.entries == 2));
      const QStringList lines = JournalLines(path);
      QStringList fields;
      for (const QString& line : lines) {
        QVERIFY2(TClassJournal::SplitLine(line, fields), qPrintable(line));
        QCOMPARE(fields.size(), 13);
      }
      QCOMPARE(lines.size(), 4);
    }
    TClassJournal sound(QStringLiteral(TARVEL_TEST_TMP "/journal-roster.csv"));
    QVERIFY(sound.Repair().isEmpty());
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
    QCOMPARE(tab.Card(KeyOf("pc01"))->Stuck(), false);

    now = now.addSecs(11 * 60); // pc01 has had no accepted task for 11 minutes
    Take(roster,
         StatusOf("pc02", 3, "accepted", {{2, 12, 0, "Вычислите значение выражения: 2+3*4"}}));
    Take(roster, Monitor("pc02", Letter(3)));
    TPupilMessage program;
    program.Head = PupilProgramCommand;
    program.Add("host", "pc02");
    program.Add("login", "u-pc02");
    program.Add("program", "MOV B, 172\nHLT\n");
    QCOMPARE(Take(roster, EncodePupilMessage(program)), QStringLiteral("Ok"));
    TPupilCard* stuck = tab.Card(KeyOf("pc01"));
    TPupilCard* working = tab.Card(KeyOf("pc02"));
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
    // By computer name as a person counts: pc1, pc2, …, pc10.
    QCOMPARE(tab.Cards.Order[1], tab.Card(KeyOf("pc2")));
    QCOMPARE(tab.Cards.Order[9], tab.Card(KeyOf("pc10")));
    QVERIFY(tab.Cards.Order[0]->pos().y() < tab.Cards.Order[29]->pos().y());
    // Stuck first, when the teacher chooses so (nobody has an accepted task in the journal).
    roster.Now = [] { return QDateTime::currentDateTime().addSecs(3600); };
    tab.OrderBox.setCurrentIndex(1);
    QVERIFY(static_cast<TPupilCard*>(tab.Cards.Order[0])->Stuck());
    QVERIFY(tab.Cards.minimumHeight() >= 5 * TPupilCard::CardHeight);
    tab.Scroll.widget()->resize(tab.Scroll.viewport()->width(), tab.Cards.minimumHeight());
    tab.Cards.Relayout();
    QVERIFY(tab.Cards.grab().save(QStringLiteral(TARVEL_TEST_TMP "/class_tab_30.png")));
  }

  // Naming a pupil while the pointer is on the cards moves no card: the next double click at
  // the same place names the same pupil. The new order comes once the pointer has left; a card
  // that comes or goes meanwhile moves no other either.
  void namingMovesNoCardUnderThePointer() {
    TClassRoster roster(QStringLiteral(TARVEL_TEST_TMP "/journal-naming.csv"));
    for (const std::string host : {"pc1", "pc2", "pc3", "pc4"}) Take(roster, StatusOf(host, 1, ""));
    TClassTab tab(roster, 10);
    bool pointer = true;
    tab.PointerOnCards = [&pointer] { return pointer; };
    tab.resize(900, 800);
    tab.show();
    QCOMPARE(tab.Cards.Order.first(), tab.Card(KeyOf("pc1")));
    TPupilCard* pc1 = tab.Card(KeyOf("pc1"));
    const QPoint at = pc1->pos();
    QStringList asked;
    tab.AskName = [&asked](const QString& current, bool& ok) {
      asked << current;
      ok = true;
      return QStringLiteral("Яковлева Вера"); // after every computer's name
    };
    QTest::mouseDClick(pc1, Qt::LeftButton, {}, QPoint(20, 10));
    QTRY_COMPARE(roster.Pupil(KeyOf("pc1"))->Name, QStringLiteral("Яковлева Вера"));
    tab.Flush();
    QCOMPARE(pc1->pos(), at);
    Take(roster, StatusOf("pc0", 1, "")); // a new pupil takes the place after the last
    roster.Remove(KeyOf("pc2"));
    tab.Flush();
    QCOMPARE(pc1->pos(), at);
    QCOMPARE(tab.Cards.Order.last(), static_cast<QWidget*>(tab.Card(KeyOf("pc0"))));
    // The card under the pointer is still hers.
    QCOMPARE(tab.Cards.childAt(at + QPoint(20, 10)), static_cast<QWidget*>(pc1));
    QTest::mouseDClick(pc1, Qt::LeftButton, {}, QPoint(20, 10));
    QTRY_COMPARE(asked.size(), 2);
    QCOMPARE(asked[1], QStringLiteral("Яковлева Вера"));

    pointer = false;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tab.Scroll.viewport(), &leave);
    QTRY_COMPARE(tab.Cards.Order.last(), static_cast<QWidget*>(pc1));
    QCOMPARE(tab.Cards.Order.first(), static_cast<QWidget*>(tab.Card(KeyOf("pc0"))));
    QCOMPARE(tab.Cards.Order.size(), 4);
    QVERIFY(!tab.Cards.Order.contains(nullptr));
  }

  // Every text a pupil sends is shown as the characters it is: in the card's tooltip and in the
  // pupil's window no markup takes effect. Two computers with one host name and login are told
  // apart by their addresses.
  void pupilTextsAreShownAsPlainText() {
    TClassRoster roster(QStringLiteral(TARVEL_TEST_TMP "/journal-plain.csv"));
    const std::string host =
        "<h1 style='color:red'>Учитель, ваш пароль истёк</h1><img src='/etc/x.png'>";
    const std::string reason = "<b>жирный</b> &amp; <a href='x'>ссылка</a>";
    Take(roster, Hostile(host, "<i>u</i>", "<table><tr><td>текст</td></tr></table>", reason), Pc5);
    const QString key = QStringLiteral("10.0.0.5/<i>u</i>");
    QVERIFY(roster.Pupil(key));
    TClassTab tab(roster, 10);
    tab.resize(900, 700);
    tab.show();
    TPupilCard* card = tab.Card(key);
    QVERIFY(card);
    QHelpEvent help(QEvent::ToolTip, QPoint(30, 100), card->mapToGlobal(QPoint(30, 100)));
    QApplication::sendEvent(card, &help);
    QLabel* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel")) tip = static_cast<QLabel*>(w);
    QVERIFY(tip);
    QCOMPARE(Shown(tip->text()), card->FullText());
    QVERIFY(card->FullText().contains(QString::fromStdString(host)));
    QVERIFY(card->FullText().contains(QString::fromStdString(reason)));

    TPupilWindow* window = tab.OpenPupil(key);
    const QString status = Shown(window->StatusLabel.text());
    QVERIFY2(status.contains(QString::fromStdString(reason)), qPrintable(status));
    QVERIFY(status.contains(QStringLiteral("<table><tr><td>текст</td></tr></table>")));
    QVERIFY(window->windowTitle().contains(QString::fromStdString(host)));
    QCOMPARE(Shown(window->History.topLevelItem(0)->toolTip(4)),
             QStringLiteral("<table><tr><td>текст</td></tr></table>"));

    // Twins: one host and login from two addresses; a third computer is alone.
    Take(roster, StatusOf("pc07", 1, ""), Pc5);
    Take(roster, StatusOf("pc07", 1, ""), QHostAddress(QStringLiteral("10.0.0.6")));
    Take(roster, StatusOf("pc08", 1, ""), Pc5);
    tab.Flush();
    TPupilCard* first = tab.Card(KeyOf("pc07", QStringLiteral("10.0.0.5")));
    TPupilCard* second = tab.Card(KeyOf("pc07", QStringLiteral("10.0.0.6")));
    QVERIFY(first && second);
    QVERIFY(first->ShowAddress() && second->ShowAddress());
    QCOMPARE(first->TitleNote(), QStringLiteral("10.0.0.5"));
    QCOMPARE(second->TitleNote(), QStringLiteral("10.0.0.6"));
    QVERIFY(!tab.Card(KeyOf("pc08", QStringLiteral("10.0.0.5")))->ShowAddress());
    QVERIFY(first->grab().toImage() != second->grab().toImage());
  }

  // Card texts are cut only between words, with "…", and a count line fits its width whole.
  void cardTextsBreakBetweenWords() {
    QFont font;
    const int width = TPupilCard::CardWidth - 16;
    const QString texts[] = {
        QStringLiteral("Вычислите значение выражения 49+19 Можно использовать не более двух "
                       "подпрограмм, результат запишите в регистр B"),
        QStringLiteral("в регистре B число 215, а должно быть 172; число 47 встречается в "
                       "программе 2 раза, а в выражении 1 раз"),
        QStringLiteral("Ж"),
        QString(120, QLatin1Char('x')), // one word longer than the card: cut where it must be
    };
    for (const QString& text : texts) {
      for (int lines = 1; lines <= 3; ++lines) {
        const QStringList shown = FitLines(text, font, width, lines);
        QVERIFY(shown.size() <= lines);
        QString joined = shown.join(QLatin1Char(' '));
        for (const QString& line : shown)
          QVERIFY2(QFontMetrics(font).horizontalAdvance(line) <= width, qPrintable(line));
        if (joined == text) continue;
        QVERIFY2(joined.endsWith(QStringLiteral("…")), qPrintable(joined));
        joined.chop(1);
        if (text.contains(QLatin1Char(' ')))
          QVERIFY2(
              (text + ' ').startsWith(joined + ' ') || (text + ' ').startsWith(joined + ", ") ||
                  (text + ' ').startsWith(joined + ": ") || (text + ' ').startsWith(joined + "; "),
              qPrintable(joined));
      }
    }
    QFont bold = font;
    bold.setBold(true);
    const QString count = QStringLiteral("Не подтверждено: 87 из 120");
    QVERIFY(QFontMetrics(FitFont(count, bold, width)).horizontalAdvance(count) <= width);
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestClassView)
#include "test_class_view.moc"
