// The lesson set on the teacher's computer: edited, saved and opened in the "Урок" tab, tried,
// served by tarvel-class and taken by a real workbench whose settings name only the server.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "../workbench/WorkbenchFixture.h"
#include "ClassroomProtocol.h"
#include "ClassroomServer.h"
#include "Lesson.h"
#include "LessonFollow.h"
#include "LessonService.h"
#include "LessonTab.h"
#include "TaskForm.h"
#include "TestServer.h"
#include "tasks/TaskCatalogue.h"

using namespace tarvel;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QByteArray Pupil(quint16 port) {
  return "[Network]\nMentorixServerAddress=127.0.0.1\nMentorixPort=" + QByteArray::number(port) +
         "\n";
}

struct TBench : TWorkbenchFolder {
  explicit TBench(quint16 port) : TWorkbenchFolder(QStringLiteral("lesson-pupil"), Pupil(port)) {
    ctx->TaskForm->Wait = [](int32_t) {};
    Start();
  }
  ~TBench() { form->ProgramTimer().stop(); }
  int32_t Kind() const { return ctx->Assignments.Kind(); }
};

// tarvel-class serving a lesson file of its own, headless, and a workbench that knows only the
// server's address.
struct TServedLesson {
  // The file is written before the server starts: members are made in this order.
  explicit TServedLesson(const QByteArray& lesson) : written((WriteFile(path, lesson), true)) {}
  QTemporaryDir dir{QStringLiteral(TARVEL_TEST_TMP "/lesson-XXXXXX")};
  const QString path = dir.filePath("lesson.ini");
  const bool written;
  TTestServer teacher{{"--headless", "--no-print", "--lesson", path}, QStringLiteral(TARVEL_CLASS)};
  TBench bench{teacher.Port().toUShort()};
};

} // namespace

class TestLesson : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    qApp->setQuitOnLastWindowClosed(false);
    QDir().mkpath(TARVEL_TEST_TMP);
  }

  // Edited in the tab, saved, opened again: the same keys; the plan read from the file is the
  // one the table shows, the dictionary beside it included; trying it generates each kind once.
  void editSaveOpenTry() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/lesson-XXXXXX"));
    WriteFile(dir.filePath("my.dat"), "КОТ\nДОМ\n");
    TLessonService service;
    TLessonTab tab(service);
    const QList<QPair<QString, QString>> values = {{"LetterInAnyCoords", "0"},
                                                   {"WordInAnyCoords", "1"},
                                                   {"WordInAnyCoordsFile", "my.dat"},
                                                   {"Add", "2"},
                                                   {"Mul", "1"}};
    for (const auto& [key, value] : values) tab.SetValue(key, value);
    const QString path = dir.filePath("урок.ini");
    QCOMPARE(QString::fromStdString(tab.Save(path)), QStringLiteral("Ok"));

    TLessonTab again(service);
    QCOMPARE(QString::fromStdString(again.Open(path)), QStringLiteral("Ok"));
    for (const auto& [key, value] : values) QCOMPARE(again.Value(key), value);
    QVERIFY(again.Value("Sub").isEmpty());

    TLesson lesson;
    QCOMPARE(QString::fromStdString(LoadLesson(path.toStdString(), lesson)), QStringLiteral("Ok"));
    QCOMPARE(lesson.Files.size(), size_t(1));
    QCOMPARE(lesson.Files[0].Name, std::string("my.dat"));
    TTaskCatalogue plan;
    std::string folder;
    QTemporaryDir served(QStringLiteral(TARVEL_TEST_TMP "/lesson-served-XXXXXX"));
    QCOMPARE(QString::fromStdString(WriteLessonFolder(lesson, served.path().toStdString(), folder)),
             QStringLiteral("Ok"));
    QCOMPARE(QString::fromStdString(ReadLessonPlan(
                 folder,
                 [&](const std::string& n) { return served.filePath(QString::fromStdString(n)).toStdString(); },
                 plan)),
             QStringLiteral("Ok"));
    QCOMPARE(plan.Tasks[LetterInAnyCoordsID].Num, 0);
    QCOMPARE(plan.Tasks[WordInAnyCoordsID].Num, 1);
    QCOMPARE(plan.Tasks[AddID].Num, 2);
    QCOMPARE(plan.Tasks[MulID].Num, 1);
    QCOMPARE(plan.Tasks[WordInAnyCoordsID].Strings.size(), size_t(2));

    QCOMPARE(QString::fromStdString(again.Try()), QStringLiteral("Ok"));
    const QString shown = again.TryView.toPlainText();
    QCOMPARE(shown.count(QStringLiteral("--task ")), 4); // every task of the plan: word, add ×2, mul
    QCOMPARE(shown.count(QStringLiteral("Ответ: ")), 3);
    QVERIFY2(shown.contains(QStringLiteral("--task word:КОТ")) ||
                 shown.contains(QStringLiteral("--task word:ДОМ")),
             qPrintable(shown));
  }

  // A lesson that cannot be read is refused with its reason; the lesson served stays.
  void brokenLessonRefused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no section") << QByteArray("[Network]\nX=1\n") << "нет раздела [Tasks]";
    QTest::newRow("unknown key") << QByteArray("[Tasks]\nAdd=1\nAdds=2\n") << "неизвестный ключ Adds";
    QTest::newRow("bad count") << QByteArray("[Tasks]\nAdd=два\n") << "неверное число два";
    QTest::newRow("no dictionary")
        << QByteArray("[Tasks]\nWordInAnyCoords=1\nWordInAnyCoordsFile=нет.dat\n")
        << "Не удается прочитать словарь";
  }
  void brokenLessonRefused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/lesson-XXXXXX"));
    WriteFile(dir.filePath("good.ini"), "[Tasks]\nAdd=3\n");
    WriteFile(dir.filePath("bad.ini"), text);
    TLessonService service;
    QCOMPARE(QString::fromStdString(service.Publish(dir.filePath("good.ini"))),
             QStringLiteral("Ok"));
    const QString version = service.Version();
    const QString s = QString::fromStdString(service.Publish(dir.filePath("bad.ini")));
    QVERIFY2(s.contains(reason), qPrintable(s));
    QCOMPARE(service.Version(), version);
  }

  // Keys match without regard to case, as the workbench reads its settings.
  void keysInAnyCaseAccepted() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/lesson-XXXXXX"));
    WriteFile(dir.filePath("lower.ini"),
              "[tasks]\nletterinanycoords=0\nwordinanycoordsfile=\nadd=2\nMUL=1\n");
    TTaskCatalogue plan;
    QCOMPARE(
        QString::fromStdString(ReadLessonPlan(dir.filePath("lower.ini").toStdString(), {}, plan)),
        QStringLiteral("Ok"));
    QCOMPARE(plan.Tasks[LetterInAnyCoordsID].Num, 0);
    QCOMPARE(plan.Tasks[AddID].Num, 2);
    QCOMPARE(plan.Tasks[MulID].Num, 1);
  }

  // A plan bound to pupils' addresses is read as those computers read it, not as the teacher's.
  void lessonBoundToAddressesServed() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/lesson-XXXXXX"));
    WriteFile(dir.filePath("bound.ini"),
              "[Tasks]\nLetterInAnyCoords=10.0.0.5:А;10.0.0.6:Б\nAdd=2\n");
    TLessonService service;
    QCOMPARE(QString::fromStdString(service.Publish(dir.filePath("bound.ini"))),
             QStringLiteral("Ok"));
    TTaskCatalogue catalogue;
    QCOMPARE(QString::fromStdString(ReadLessonPlan(dir.filePath("bound.ini").toStdString(), {},
                                                   catalogue)),
             QStringLiteral("Урок не принят: Не найдена привязка задания 1 - LetterInAnyCoords"));
  }

  // What arrives over the wire is checked before anything is written: a name with folders,
  // a changed byte, too many files.
  void tamperedReplyRefused() {
    TLesson lesson;
    lesson.Text = "[Tasks]\nAdd=1\n";
    lesson.Files = {{"words.dat", "КОТ\n"}};
    const std::string good = EncodeLessonReply(lesson);
    TLesson back;
    QCOMPARE(QString::fromStdString(DecodeLessonReply(good, back)), QStringLiteral("Ok"));
    QCOMPARE(back.Version(), lesson.Version());
    TLesson evil = lesson;
    evil.Files[0].Name = "../words.dat";
    QVERIFY(!IsOk(DecodeLessonReply(EncodeLessonReply(evil), back)));
    std::string changed = good;
    changed.replace(changed.find("version=") + 8, 1, changed[changed.find("version=") + 8] == 'a' ? "b" : "a");
    QVERIFY(!IsOk(DecodeLessonReply(changed, back)));
    TLesson many = lesson;
    many.Files.assign(MaxLessonFiles + 1, {"a.dat", "x"});
    QVERIFY(!IsOk(DecodeLessonReply(EncodeLessonReply(many), back)));
    TLesson huge = lesson;
    huge.Files = {{"big.dat", std::string(MaxLessonBytes, 'x')}};
    QVERIFY(!IsOk(DecodeLessonReply(EncodeLessonReply(huge), back)));
  }

  // tarvel-class --lesson serves the plan; a workbench with only the server's address starts
  // with the lesson's first task; a change of the file reaches it while it runs, the program in
  // the editor kept; a broken change is refused by the teacher's side and the pupil goes on.
  void workbenchFollowsServedLesson() {
    TServedLesson served("[Tasks]\nLetterInAnyCoords=0\nAdd=2\n");
    const QString& path = served.path;
    TTestServer& teacher = served.teacher;
    TBench& bench = served.bench;
    QTRY_COMPARE_WITH_TIMEOUT(bench.ctx->TaskCatalogue.TaskNumber, 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(bench.Kind(), AddID, 5000);
    QCOMPARE(bench.ctx->TaskCatalogue.Tasks[AddID].Num, 2);

    const QString program = QStringLiteral("MOV A, 7\nMOV B, A");
    bench.form->ProgramEditor().setText(program);
    WriteFile(path, "[Tasks]\nLetterInAnyCoords=0\nSub=3\n");
    QVERIFY(!teacher.WaitFor(QStringLiteral("LESSON "), 5000).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(bench.Kind(), SubID, 12000);
    QCOMPARE(bench.ctx->TaskCatalogue.TaskNumber, 1);
    QCOMPARE(QString::fromStdString(bench.form->EditorText()), program);
    QVERIFY(bench.form->MsgText().contains(QString::fromUtf8(LessonTakenLine)));

    WriteFile(path, "[Tasks]\nSub=три\n");
    const QString refused = teacher.WaitFor(QStringLiteral("LESSON-ERROR "), 5000);
    QVERIFY2(refused.contains(QStringLiteral("неверное число")), qPrintable(refused));
    QCOMPARE(bench.Kind(), SubID);
  }

  // A judged run's program is kept on the teacher's computer under the lesson, the pupil and
  // the attempt, with its verdict, reason and --task form in the pupil's "попытки.csv".
  void judgedProgramKept() {
    TServedLesson served("[Tasks]\nLetterInAnyCoords=0\nAdd=1\n");
    TTestServer& teacher = served.teacher;
    TBench& bench = served.bench;
    QTRY_COMPARE_WITH_TIMEOUT(bench.Kind(), AddID, 5000);
    const QString program = QStringLiteral("MOV A, 0");
    bench.form->SpeedBar().setValue(bench.form->SpeedBar().maximum());
    bench.form->ProgramEditor().setText(program);
    bench.form->StartActionExecute();
    const QString kept = teacher.WaitFor(QStringLiteral("KEPT "), 10000).mid(5);
    QVERIFY2(kept.startsWith(teacher.Folder() + QStringLiteral("/Уроки/")), qPrintable(kept));
    QVERIFY2(kept.endsWith(QStringLiteral("/задание 1 попытка 1 Сложение не принято.asm")),
             qPrintable(kept));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).trimmed(), program);
    QFile index(QFileInfo(kept).dir().filePath(QStringLiteral("попытки.csv")));
    QVERIFY(index.open(QIODevice::ReadOnly));
    const QByteArray csv = index.readAll();
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"),
                                                                  Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].split(';').size(), 12);
    const QStringList row = lines[1].split(';');
    QCOMPARE(row[0], QStringLiteral("1"));
    QCOMPARE(row[3], QStringLiteral("Сложение"));
    QCOMPARE(row[4], QStringLiteral("не принято"));
    QVERIFY2(row[7].startsWith(QStringLiteral("expr:")), qPrintable(lines[1]));
  }

  // A lesson the workbench cannot read (here one a server made up) is refused with the reason
  // in one line, the plan kept, and the reason goes back to the server with the next request.
  void workbenchRefusesUnreadableLesson() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/lesson-XXXXXX"));
    TClassroomServerOptions options;
    options.Folder = dir.path();
    TClassroomServer server(options);
    TLesson broken;
    broken.Text = "[Tasks]\nAdd=много\n";
    QStringList refusals;
    server.OtherCommand = [&](const std::string& command, const QHostAddress&, QByteArray& reply) {
      std::string have, refused;
      if (!DecodeLessonRequest(command, have, refused)) return false;
      if (!refused.empty()) refusals << QString::fromStdString(refused);
      reply = QByteArray::fromStdString(have == broken.Version() ? SameLessonReply
                                                                 : EncodeLessonReply(broken));
      return true;
    };
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    TBench bench(server.serverPort());
    QTRY_VERIFY_WITH_TIMEOUT(!refusals.isEmpty(), 5000);
    QVERIFY2(refusals.first().contains(QStringLiteral("Урок не принят")),
             qPrintable(refusals.first()));
    QTRY_COMPARE_WITH_TIMEOUT(bench.ctx->TaskCatalogue.TaskNumber, 1, 5000);
    QCOMPARE(bench.Kind(), LetterInAnyCoordsID); // the local plan
    QVERIFY(bench.form->MsgText().contains(QString::fromUtf8(LessonKeptLine)));
  }
};

QTEST_MAIN(TestLesson)
#include "test_lesson.moc"
