// The server's confirmation of accepted tasks: each program a workbench sends with an accepted
// task is run again through tarvel-run's judgement, and the journal line (written once the check
// ends) says whether it was confirmed and why not; the card shows the unconfirmed ones.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "ClassRoster.h"
#include "PupilCard.h"
#include "PupilProtocol.h"

Q_DECLARE_METATYPE(tarvel::TJournalEntry)

namespace tarvel {

namespace {

const std::string Spec = "expr:12+7->A";

// A status of pupil "pc<n>" with task Number accepted and, unless null, the check sent with it.
std::string Accepted(int pc, int number, const std::optional<TAcceptedCheck>& check,
                     const std::string& session = "s") {
  TPupilMessage m;
  m.Head = PupilStatusCommand;
  m.Add("session", session + std::to_string(pc));
  m.Add("host", "pc" + std::to_string(pc));
  m.Add("login", "u");
  m.Add("task", std::to_string(number + 1));
  m.Add("kind", "5");
  m.Add("verdict", "accepted");
  m.Add("verdict-task", std::to_string(number));
  m.Add("accepted", EncodeAcceptedTask({number, 5, 0, "Вычислите значение выражения: 12+7"}));
  if (check) m.Add(AcceptedCheckKey, EncodeAcceptedCheck(*check));
  return EncodePupilMessage(m);
}

QString Take(TClassRoster& roster, const std::string& command) {
  QByteArray reply;
  roster.Take(command, QHostAddress::LocalHost, reply);
  return QString::fromUtf8(reply);
}

QStringList Fields(const QString& line) {
  QStringList fields;
  TClassJournal::SplitLine(line, fields);
  return fields;
}

} // namespace

class TestClassConfirm : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;

  std::unique_ptr<TClassRoster> Roster(const QString& name) {
    auto roster = std::make_unique<TClassRoster>(dir_->filePath(name));
    // The settings, font and dictionaries of the ready-to-run folder, as tarvel-class reads them.
    const QString error = roster->Checker().Prepare(TARVEL_CLASS);
    if (!error.isEmpty()) qWarning() << error;
    roster->Checker().Limits.MaxMilliseconds = 500;
    return roster;
  }

private slots:
  void initTestCase() {
    QDir().mkpath(TARVEL_TEST_TMP);
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral(TARVEL_TEST_TMP "/confirm-XXXXXX"));
    qRegisterMetaType<TJournalEntry>();
  }

  void eachAcceptedTaskIsCheckedBeforeItIsJournaled() {
    struct Case {
      const char* name;
      std::optional<TAcceptedCheck> check;
      QString expected; // the "Проверка" column, or its beginning
    };
    const std::string endless = "again: MOV A, 19\nJP again";
    const std::vector<Case> cases = {
        {"right", TAcceptedCheck{1, Spec, "MOV A, 12\nADD A, 7"}, "подтверждено"},
        {"wrong", TAcceptedCheck{1, Spec, "MOV A, 19"},
         "не подтверждено: другой результат: команда ADD выполнена 0 раз, а нужно 1 раз"},
        {"missing", std::nullopt, "не подтверждено: нет программы"},
        {"endless", TAcceptedCheck{1, Spec, endless}, "не подтверждено: программа не закончилась за "},
        {"too long", TAcceptedCheck{1, Spec, {}, true}, "не подтверждено: программа длиннее 64 КБ"},
        {"bad spec", TAcceptedCheck{1, "expr:1+2->Q", "MOV A, 3"},
         "не подтверждено: другой результат: "},
        {"game", TAcceptedCheck{1, "game1", "MOV [904], 9"},
         "не подтверждено: игру сервер повторить не может, клавиш ученика он не знает (поймано"},
    };
    auto roster = Roster(QStringLiteral("table.csv"));
    QSignalSpy journaled(roster.get(), &TClassRoster::Journaled);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      QCOMPARE(Take(*roster, Accepted(int(i), 1, c.check)), QStringLiteral("Ok"));
      // A repeat while the check runs writes nothing twice.
      QCOMPARE(Take(*roster, Accepted(int(i), 1, c.check)), QStringLiteral("Ok"));
      QVERIFY2(journaled.size() > int(i) || journaled.wait(10000), c.name);
      const auto entry = journaled.at(int(i)).at(0).value<TJournalEntry>();
      QVERIFY2(entry.Check.startsWith(c.expected),
               qPrintable(c.name + QStringLiteral(": ") + entry.Check));
    }
    QCOMPARE(roster->Journal().Entries(), int(cases.size()));
    QTest::qWait(50);
    QCOMPARE(journaled.size(), int(cases.size()));
  }

  void journalKeepsItsCheckAcrossARestartAndReadsOldLines() {
    const QString path = dir_->filePath(QStringLiteral("restart.csv"));
    {
      // An earlier version's journal: eight columns, no check.
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("\xEF\xBB\xBFВремя,Компьютер,Адрес,Логин,Задание,Тип,Текст,Сеанс\n"
                "2026-01-01 10:00:00,pc1,127.0.0.1,u,1,5,old,s1\n");
    }
    {
      auto roster = Roster(QStringLiteral("restart.csv"));
      QSignalSpy journaled(roster.get(), &TClassRoster::Journaled);
      QCOMPARE(Take(*roster, Accepted(1, 1, TAcceptedCheck{1, Spec, "MOV A, 12\nADD A, 7"})),
               QStringLiteral("Ok"));
      QCOMPARE(Take(*roster, Accepted(1, 2, TAcceptedCheck{2, Spec, "MOV A, 19"})),
               QStringLiteral("Ok"));
      QVERIFY(journaled.wait(10000));
      QCOMPARE(journaled.size(), 1); // task 1 was in the old journal
    }
    TClassRoster restarted(path);
    QCOMPARE(restarted.Journal().Entries(), 2);
    QCOMPARE(Take(restarted, Accepted(1, 2, std::nullopt)), QStringLiteral("Ok"));
    QCOMPARE(restarted.Journal().Entries(), 2); // not written again, even without its program
    const TPupil* pupil = restarted.Pupil(QStringLiteral("127.0.0.1/u"));
    QVERIFY(pupil);
    QCOMPARE(pupil->Unconfirmed().size(), 1);
    QVERIFY(pupil->Unconfirmed()[0]->Check.startsWith(QStringLiteral("не подтверждено: другой")));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(Fields(lines[2]).size(), 13);
    QCOMPARE(Fields(lines[2])[8], QString()); // no name given
    QCOMPARE(Fields(lines[2])[10], QStringLiteral("свой план"));
    QCOMPARE(Fields(TClassJournal::Header()).mid(8),
             (QStringList{"Ученик", "Проверка", "Урок", "Рабочее место", "Подтверждено в"}));

    TPupilCard card(restarted.Shared(pupil->Key));
    QVERIFY(card.FullText().contains(
        QStringLiteral("Задание 2 сервер не подтвердил: другой результат: команда ADD")));
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestClassConfirm)
#include "test_class_confirm.moc"
