// The lesson's record on the teacher's server, as a table: the server gives each workbench a
// token and a seed, makes each pupil's task at each place from them, and journals a claim once
// per lesson, workbench and place, confirmed only when it is the task given there and the
// program solves it. Lesson changes, repeated claims, restarts of either side and a second
// workbench with the same login are cases of the same table.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

#include "ClassRoster.h"
#include "ClassroomServer.h"
#include "Lesson.h"
#include "LessonArchive.h"
#include "LessonService.h"
#include "ProgramJudge.h"
#include "PupilProtocol.h"

Q_DECLARE_METATYPE(tarvel::TJournalEntry)

namespace tarvel {

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The server's side of one teacher's computer: lessons, roster and journal over one folder, as
// tarvel-class wires them; made again for a restart.
struct TTeacher {
  explicit TTeacher(const QString& folder)
      : lessons(folder + "/Уроки"), roster(folder + "/Журнал класса.csv") {
    roster.Checker().Prepare(TARVEL_CLASS);
    roster.Checker().Limits.MaxLines = 1000000;
    roster.Given = [this](const QString& id, const QString& token, const QString& address,
                          int place, TLessonPlace& task) {
      return lessons.GivenTask(id, token, address, place, roster.Checker().Setup()->Machine, task);
    };
    lessons.Resume();
  }
  // A workbench's first request: the token and seed it is given.
  TLessonGrant Ask(const std::string& token = "") {
    TLessonGrant grant;
    QByteArray reply;
    server.OtherCommand = nullptr;
    lessons.Attach(server);
    server.OtherCommand(EncodeLessonRequest("", "", token, true), QHostAddress::LocalHost, reply);
    TLesson lesson;
    if (!IsOk(DecodeLessonReply(reply.toStdString(), lesson, &grant))) return {};
    return grant;
  }
  TLessonPlace Given(const TLessonGrant& g, int place) {
    TLessonPlace task;
    const Status s = lessons.GivenTask(QString::fromStdString(g.Lesson),
                                       QString::fromStdString(g.Token), {}, place,
                                       roster.Checker().Setup()->Machine, task);
    if (!IsOk(s)) qWarning() << "GivenTask" << place << QString::fromStdString(s);
    return task;
  }
  TClassroomServer server{TClassroomServerOptions{}};
  TLessonService lessons;
  TClassRoster roster;
};

// "expr:45+21->A" solved.
std::string Solve(const std::string& spec) {
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("^expr:(\\d+)\\+(\\d+)->(\\w+)$"))
          .match(QString::fromStdString(spec));
  if (!m.hasMatch()) return "HLT";
  return QStringLiteral("MOV %1, %2\nADD %1, %3").arg(m.captured(3), m.captured(1), m.captured(2))
      .toStdString();
}

struct TClaim {
  int Place = 1;
  int Kind = AddID;
  std::string Spec;
  std::string Program;
  std::string Lesson{}; // empty: the grant's
};

// A status of a workbench (token, session) claiming the accepted tasks.
std::string StatusOf(const TLessonGrant& g, const std::string& session,
                   const std::vector<TClaim>& claims, const std::string& login = "u") {
  TPupilMessage m;
  m.Head = PupilStatusCommand;
  m.Add("session", session);
  m.Add("token", g.Token);
  m.Add("lesson", g.Lesson);
  m.Add("host", "pc1");
  m.Add("login", login);
  m.Add("task", "1");
  m.Add("kind", "5");
  for (const TClaim& c : claims)
    m.Add("accepted", EncodeAcceptedTask({c.Place, c.Kind, 0, "Вычислите"}));
  for (const TClaim& c : claims) m.Add("accepted-lesson", c.Lesson.empty() ? g.Lesson : c.Lesson);
  for (const TClaim& c : claims)
    m.Add(AcceptedCheckKey, EncodeAcceptedCheck({c.Place, c.Spec, c.Program}));
  return EncodePupilMessage(m);
}

// Takes the status and waits for the checks it started; the journal lines written.
QList<TJournalEntry> Send(TTeacher& t, const std::string& status) {
  QSignalSpy journaled(&t.roster, &TClassRoster::Journaled);
  QByteArray reply;
  t.roster.Take(status, QHostAddress::LocalHost, reply);
  if (reply != "Ok") qWarning() << reply;
  QTest::qWaitFor([&] { return t.roster.Checker().Queued() == 0; }, 20000);
  QTest::qWait(50);
  QList<TJournalEntry> lines;
  for (const QList<QVariant>& args : journaled) lines << args[0].value<TJournalEntry>();
  return lines;
}

QStringList Checks(const QList<TJournalEntry>& lines) {
  QStringList checks;
  for (const TJournalEntry& e : lines) checks << QStringLiteral("%1:%2").arg(e.Task).arg(e.Check);
  return checks;
}

} // namespace

class TestClassRecord : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> dir_;
  QString lessonA_, lessonB_;

private slots:
  void initTestCase() {
    alarm(280); // a hang fails instead of holding the run
    QDir().mkpath(TARVEL_TEST_TMP);
    qRegisterMetaType<TJournalEntry>();
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral(TARVEL_TEST_TMP "/record-XXXXXX"));
    lessonA_ = dir_->filePath("a.ini");
    lessonB_ = dir_->filePath("b.ini");
    WriteFile(lessonA_, "[Tasks]\nLetterInAnyCoords=0\nAdd=3\n");
    WriteFile(lessonB_, "[Tasks]\nLetterInAnyCoords=0\nAdd=2\n");
  }

  // The server and the workbench make the same task at a place from the seed; places differ.
  void serverMakesEachPlaceFromTheSeed() {
    QTemporaryDir folder(QStringLiteral(TARVEL_TEST_TMP "/record-XXXXXX"));
    TTeacher t(folder.path());
    QVERIFY2(t.roster.Checker().Setup(), qPrintable(t.roster.Checker().PrepareError()));
    QCOMPARE(QString::fromStdString(t.lessons.Publish(lessonA_)), QStringLiteral("Ok"));
    const TLessonGrant g = t.Ask();
    QVERIFY(ValidLessonToken(g.Token));
    QCOMPARE(g.Seed, LessonSeed(g.Lesson, g.Token));
    const TLessonGrant other = t.Ask();
    QVERIFY(other.Token != g.Token);
    TTaskCatalogue plan;
    plan.Tasks[LetterInAnyCoordsID].Num = 0;
    plan.Tasks[AddID].Num = 3;
    TLessonPlace one, again, two;
    const TMachine& machine = t.roster.Checker().Setup()->Machine;
    QCOMPARE(QString::fromStdString(LessonPlace(plan, machine, g.Seed, 1, one)), "Ok");
    QCOMPARE(QString::fromStdString(LessonPlace(plan, machine, g.Seed, 1, again)), "Ok");
    QCOMPARE(QString::fromStdString(LessonPlace(plan, machine, g.Seed, 2, two)), "Ok");
    QCOMPARE(one.Spec, again.Spec);
    QCOMPARE(t.Given(g, 1).Spec, one.Spec);
    QVERIFY(one.Spec.starts_with("expr:"));
    TLessonPlace beyond;
    QCOMPARE(QString::fromStdString(LessonPlace(plan, machine, g.Seed, 4, beyond)),
             QString::fromStdString(AllTasksCompleteMessage));
  }

  // The record through one lesson, a change, restarts of both sides and forged claims.
  void record() {
    QTemporaryDir folder(QStringLiteral(TARVEL_TEST_TMP "/record-XXXXXX"));
    auto t = std::make_unique<TTeacher>(folder.path());
    QVERIFY2(t->roster.Checker().Setup(), qPrintable(t->roster.Checker().PrepareError()));
    QCOMPARE(QString::fromStdString(t->lessons.Publish(lessonA_)), QStringLiteral("Ok"));
    const TLessonGrant g = t->Ask();
    const std::string s1 = t->Given(g, 1).Spec, s2 = t->Given(g, 2).Spec, s3 = t->Given(g, 3).Spec;
    QVERIFY(s1 != s2 || s2 != s3);

    struct TStep {
      const char* name;
      std::function<std::string()> status;
      QStringList lines; // "place:check" journaled by the step
    };
    TLessonGrant b; // lesson B's grant to the same workbench
    const std::vector<TStep> steps = {
        {"honest claim of place 1", [&] { return StatusOf(g, "s1", {{1, AddID, s1, Solve(s1)}}); },
         {"1:подтверждено"}},
        {"the same claim again", [&] { return StatusOf(g, "s1", {{1, AddID, s1, Solve(s1)}}); }, {}},
        {"an easy SPEC of one's own",
         [&] { return StatusOf(g, "s1", {{2, AddID, "expr:1+1->A", "MOV A, 1\nADD A, 1"}}); },
         {"2:не подтверждено: не то задание, что выдано"}},
        {"a kind not in the lesson",
         [&] { return StatusOf(g, "s1", {{3, LetterInAnyCoordsID, "letter:Ж", "HLT"}}); },
         {"3:не подтверждено: не то задание, что выдано"}},
        {"places beyond the plan", [&] {
           std::vector<TClaim> many;
           for (int p = 4; p <= 20; ++p) many.push_back({p, AddID, s1, Solve(s1)});
           return StatusOf(g, "s1", many);
         },
         {}},
        {"a wrong program for the task given",
         [&] { return StatusOf(g, "s2", {{1, AddID, s1, "MOV A, 1"}}); }, {}},
        {"the workbench restarted (a new session)",
         [&] { return StatusOf(g, "s2", {{1, AddID, s1, Solve(s1)}}); }, {}},
        {"a second workbench with the same login: its own seed, its own place 1",
         [&] {
           const TLessonGrant twin = t->Ask();
           return StatusOf(twin, "s9", {{1, AddID, t->Given(twin, 1).Spec,
                                       Solve(t->Given(twin, 1).Spec)}});
         },
         {"1:подтверждено"}},
        {"the lesson changed: place 1 of the new lesson, place 1 of the old repeated",
         [&] {
           t->lessons.Publish(lessonB_);
           b = t->Ask(g.Token);
           const std::string bs = t->Given(b, 1).Spec;
           return StatusOf(b, "s2", {{1, AddID, s1, Solve(s1), g.Lesson}, {1, AddID, bs, Solve(bs)}});
         },
         {"1:подтверждено"}},
        {"the server restarted: the lesson resumed, nothing journaled twice, place 2 taken",
         [&] {
           t.reset();
           t = std::make_unique<TTeacher>(folder.path());
           const std::string bs1 = t->Given(b, 1).Spec, bs2 = t->Given(b, 2).Spec;
           return StatusOf(b, "s2", {{1, AddID, bs1, Solve(bs1)}, {2, AddID, bs2, Solve(bs2)}});
         },
         {"2:подтверждено"}},
    };
    QStringList computers;
    for (const TStep& step : steps) {
      const QStringList lines = Checks(Send(*t, step.status()));
      QVERIFY2(lines == step.lines, qPrintable(QStringLiteral("%1: %2").arg(
                                        step.name, lines.join(QStringLiteral(" | ")))));
      if (QString(step.name).startsWith(QStringLiteral("a second workbench")))
        for (const QString& key : t->roster.Order()) computers << t->roster.Pupil(key)->Computer();
    }
    QCOMPARE(t->lessons.LessonId().toStdString(), b.Lesson);
    QVERIFY(b.Lesson != g.Lesson);
    // Two workbenches with one address, host and login: two cards, the second named so.
    QVERIFY2(computers.filter(QStringLiteral("рабочее место 2")).size() == 1,
             qPrintable(computers.join(" | ")));
    // The journal: ";" lines keyed by lesson, token and place, each with the server's time.
    QFile journal(folder.filePath("Журнал класса.csv"));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QStringList text = QString::fromUtf8(journal.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(text.size(), 1 + 6);
    QVERIFY(text[0].contains(QStringLiteral("Время;Компьютер")));
    QVERIFY(text[1].contains(QString::fromStdString(g.Lesson)));
    QVERIFY(text[1].contains(QString::fromStdString(g.Token)));
  }

  // A journal of an earlier version ("," and fewer columns) is read and rewritten with ";":
  // its tasks are not journaled twice.
  void earlierJournalStillRead() {
    QTemporaryDir folder(QStringLiteral(TARVEL_TEST_TMP "/record-XXXXXX"));
    WriteFile(folder.filePath("Журнал класса.csv"),
              "\xEF\xBB\xBFВремя,Компьютер,Адрес,Логин,Задание,Тип,Текст,Сеанс,Ученик,Проверка\n"
              "2026-12-01 10:00:00,pc1,127.0.0.1,u,1,Сложение,\"Вычислите 1,2\",old,,подтверждено\n");
    TClassJournal journal(folder.filePath("Журнал класса.csv"));
    QVERIFY2(journal.Error().isEmpty(), qPrintable(journal.Error()));
    TJournalEntry old{QDateTime::currentDateTime(), "pc1", "127.0.0.1", "u", {}, 1, 5, "x", "old"};
    QVERIFY(journal.Has(old));
    QFile file(folder.filePath("Журнал класса.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains(QStringLiteral("Время;Компьютер")) &&
                 text.contains(QStringLiteral(";Вычислите 1,2;old;")),
             qPrintable(text));
    QVERIFY(QFile::exists(folder.filePath("Журнал класса.csv.запятые")));
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestClassRecord)
#include "test_class_record.moc"
