// The workbench telling the teacher's server what the pupil does: a solved task reaches the
// journal of tarvel-class with the monitor and the program, confirmed by the server's own run; a
// server that is down, slow or only prints costs the window nothing, and printing goes on.
#include <QDirIterator>
#include <QTcpServer>
#include <unistd.h>
#include <QtTest>

#include "../workbench/WorkbenchFixture.h"
#include "ClassProgress.h"
#include "ClassroomClient.h"
#include "LessonFollow.h"
#include "TaskForm.h"
#include "TestServer.h"

namespace tarvel {

namespace {

const QByteArray Letters = "[Tasks]\nLetterInAnyCoords=2\n";

QByteArray Settings(const QString& port, const QByteArray& extra = {}) {
  return "[Network]\nMentorixServerAddress=127.0.0.1\nMentorixPort=" + port.toUtf8() + "\n" +
         extra + Letters;
}

struct TPupilBench : TWorkbenchFolder {
  // Kept: the lesson state a workbench killed before left in the pupil's state folder (null:
  // no state folder).
  explicit TPupilBench(const QByteArray& ini, const QByteArray& kept = {})
      : TWorkbenchFolder(QStringLiteral("pupil"), ini, true, {"", "127.0.0.1", "Ok"},
                         !kept.isNull()) {
    if (!kept.isEmpty()) {
      QDir().mkpath(dir->filePath("state"));
      QFile file(dir->filePath("state/lesson.ini"));
      if (file.open(QIODevice::WriteOnly)) file.write(kept);
    }
    ctx->TaskForm->Wait = [](int32_t) {};
    Start();
    QTRY_VERIFY_WITH_TIMEOUT(ctx->TaskCatalogue.TaskNumber >= 1, 5000);
  }
  QByteArray Kept() const {
    QFile file(dir->filePath("state/lesson.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  ~TPupilBench() { form->ProgramTimer().stop(); }

  void Run(const QStringList& lines) {
    form->SpeedBar().setValue(form->SpeedBar().maximum());
    form->ProgramEditor().setText(lines.join(QLatin1Char('\n')));
    form->StartActionExecute();
  }
  // Draws the current task's letter at the top left: the task is accepted.
  void SolveLetter() { Run(LetterProgram()); }
  TProgressReporter& Reporter() { return ctx->ClassProgress->Reporter(); }
};

int PupilCommands(TTestServer& server) {
  int n = 0;
  for (const QString& line : server.Drain()) n += line.startsWith(QStringLiteral("COMMAND Pupil"));
  return n;
}

// A page of the print window's kind, sent the way "Печать экрана" sends it.
Status Print(TPupilBench& bench, const QTemporaryDir& pupil) {
  bench.ctx->ClassroomClient->PupilsDir = (pupil.path() + "/").toStdString();
  QImage page(60, 80, QImage::Format_RGB32);
  page.fill(Qt::white);
  return bench.ctx->ClassroomClient->SendPNGToClassPrinter(page);
}

} // namespace

class TestClassProgress : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    qApp->setQuitOnLastWindowClosed(false);
    QDir().mkpath(TARVEL_TEST_TMP);
  }

  void solvedTaskMonitorAndProgramReachTheTeacher() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/class-XXXXXX"));
    const QString journal = dir.filePath(QStringLiteral("journal.csv"));
    TTestServer teacher(
        {"--headless", "--no-print", "--paper", "600;800", "--log-pupils", "--journal", journal},
        QStringLiteral(TARVEL_CLASS));
    TPupilBench bench(Settings(teacher.Port()));
    const std::string letter = bench.ctx->Assignments.Drawn().Letters.substr(0, 2);
    bench.Run({QStringLiteral("MOV A, 1"), QStringLiteral("FOO")}); // a refused run first
    QVERIFY(!teacher.WaitFor(QStringLiteral("PUPIL PupilStatus ")).isEmpty());
    QVERIFY(!teacher.WaitFor(QStringLiteral("PUPIL PupilMonitor ")).isEmpty());
    QVERIFY(!teacher.WaitFor(QStringLiteral("PUPIL PupilProgram ")).isEmpty());

    bench.SolveLetter();
    const QString entry = teacher.WaitFor(QStringLiteral("JOURNAL "));
    QVERIFY2(entry.contains(QStringLiteral(";1;Буква в любом месте;\"Напишите программу, изображающую букву ") +
                            QString::fromStdString(letter)),
             qPrintable(entry));
    // The server ran the program again against the task's SPEC before writing the line.
    QVERIFY2(entry.contains(QStringLiteral(";подтверждено;свой план;")), qPrintable(entry));
    QTRY_COMPARE_WITH_TIMEOUT(bench.ctx->TaskCatalogue.TaskNumber, 2, 5000);
    teacher.Drain();
    teacher.lines.clear();
    // Task 2 and its runs repeat task 1 among the accepted ones: it is journaled once.
    bench.Run({QStringLiteral("MOV A, 1")});
    QVERIFY(!teacher.WaitFor(QStringLiteral("PUPIL PupilProgram ")).isEmpty());
    teacher.Drain();
    QCOMPARE(teacher.lines.filter(QStringLiteral("JOURNAL ")).size(), 0);
    QFile file(journal);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count('\n'), 2); // the header and task 1
    QVERIFY(!bench.Reporter().Stopped());
  }

  // A lesson the server hands out, changed mid-way: the workbench takes each with its token and
  // seed, both accepted tasks (place 1 of each lesson) are journaled under their lesson and
  // confirmed against the task the server gave; a restarted workbench is the same pupil, its
  // attempts kept beside the earlier ones (numbered by the server, nothing written over).
  void twoLessonsInARow() {
    alarm(200);
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/lessons-XXXXXX"));
    const QString lesson = dir.filePath(QStringLiteral("lesson.ini"));
    auto write = [&lesson](const QByteArray& text) {
      QFile f(lesson);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(text);
    };
    write("[Tasks]\nLetterInAnyCoords=2\n");
    const QString journal = dir.filePath(QStringLiteral("journal.csv"));
    TTestServer teacher({"--headless", "--no-print", "--paper", "600;800", "--journal", journal,
                         "--lesson", lesson},
                        QStringLiteral(TARVEL_CLASS));
    QVERIFY(!teacher.WaitFor(QStringLiteral("LESSON ")).isEmpty());
    QStringList lessons;
    QString token;
    auto bench = std::make_unique<TPupilBench>(Settings(teacher.Port()), QByteArray(""));
    for (const QByteArray& plan : {QByteArray("[Tasks]\nLetterInAnyCoords=2\n"),
                                   QByteArray("[Tasks]\nLetterInAnyCoords=3\n")}) {
      if (!lessons.isEmpty()) {
        write(plan); // the teacher changes the published file
        QVERIFY(!teacher.WaitFor(QStringLiteral("LESSON "), 10000).isEmpty());
      }
      bench->ctx->Lesson->Follower().Ask();
      QTRY_VERIFY_WITH_TIMEOUT(!bench->ctx->Lesson->LessonId().empty() &&
                                   !lessons.contains(QString::fromStdString(
                                       bench->ctx->Lesson->LessonId())),
                               10000);
      QTRY_COMPARE_WITH_TIMEOUT(bench->ctx->TaskCatalogue.TaskNumber, 1, 5000);
      lessons << QString::fromStdString(bench->ctx->Lesson->LessonId());
      // One workbench, one token through both lessons.
      QVERIFY(token.isEmpty() || token == QString::fromStdString(bench->ctx->Lesson->Token()));
      token = QString::fromStdString(bench->ctx->Lesson->Token());
      bench->Run({QStringLiteral("MOV A, 1")}); // a refused attempt first
      bench->SolveLetter();
      const QString entry = teacher.WaitFor(QStringLiteral("JOURNAL "), 15000);
      QVERIFY2(entry.contains(QStringLiteral(";подтверждено;") + lessons.last() + ";" + token),
               qPrintable(entry));
    }
    QVERIFY(lessons[0] != lessons[1]);
    // The workbench ends without a word (as on SIGKILL: only what it wrote as it went stays) and
    // starts again: the same token, the lesson resumed at place 2, no "начаты заново".
    QTRY_COMPARE_WITH_TIMEOUT(bench->ctx->TaskCatalogue.TaskNumber, 2, 5000);
    const QByteArray kept = bench->Kept();
    QVERIFY2(kept.contains("place=2"), kept.constData());
    bench.reset();
    bench = std::make_unique<TPupilBench>(Settings(teacher.Port()), kept);
    QTRY_COMPARE_WITH_TIMEOUT(bench->ctx->Lesson->LessonId(), lessons.last().toStdString(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(bench->ctx->TaskCatalogue.TaskNumber, 2, 5000);
    QCOMPARE(QString::fromStdString(bench->ctx->Lesson->Token()), token);
    QVERIFY(!bench->form->MsgText().contains(QString::fromUtf8(LessonTakenLine)));
    bench->Run({QStringLiteral("MOV A, 1")});
    bench->SolveLetter();
    const QString entry = teacher.WaitFor(QStringLiteral("JOURNAL "), 15000);
    QVERIFY2(entry.contains(QStringLiteral(";2;Буква")) &&
                 entry.contains(QStringLiteral(";подтверждено;") + lessons.last() + ";" + token),
             qPrintable(entry));
    QFile file(journal);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QCOMPARE(text.count('\n'), 4); // the header, place 1 of each lesson, place 2 of the second
    // Each lesson's folder keeps every attempt: two at task 1 of the first, two at task 1 and two
    // at task 2 of the second, before and after the restart.
    int files = 0;
    QDirIterator it(teacher.Folder() + QStringLiteral("/Уроки"), {"*.asm"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files += !it.next().isEmpty();
    QCOMPARE(files, 6);
  }

  // The teacher's server restarts while the pupil sits and thinks: the workbench's repeated
  // status brings the card back with the monitor, without anything the pupil does.
  void idlePupilReappearsAfterAServerRestart() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/restart-XXXXXX"));
    const QStringList args{"--headless",
                           "--no-print",
                           "--paper",
                           "600;800",
                           "--log-pupils",
                           "--journal",
                           dir.filePath(QStringLiteral("journal.csv"))};
    auto teacher = std::make_unique<TTestServer>(args, QStringLiteral(TARVEL_CLASS));
    const QString port = teacher->Port();
    TPupilBench bench(Settings(port));
    bench.ctx->ClassProgress->RepeatIntervalMs = 1000; // 30 s in a lesson
    bench.Run({QStringLiteral("MOV A, 1")});
    QVERIFY(!teacher->WaitFor(QStringLiteral("PUPIL PupilStatus ")).isEmpty());
    teacher.reset();
    teacher = std::make_unique<TTestServer>(args + QStringList{"--port", port},
                                            QStringLiteral(TARVEL_CLASS));
    QCOMPARE(teacher->Port(), port);
    // Nothing reaches the stopped server: the next message taken went to the new one.
    const int sent = bench.Reporter().Sent();
    QTRY_VERIFY_WITH_TIMEOUT(bench.Reporter().Sent() >= sent + 2, 15000);
    QVERIFY(!teacher->WaitFor(QStringLiteral("PUPIL PupilStatus ")).isEmpty());
    QVERIFY(!teacher->WaitFor(QStringLiteral("PUPIL PupilMonitor ")).isEmpty());
    QVERIFY(!bench.Reporter().Stopped());
  }

  // Down, slow (past the exchange's time-out) and printing only: the window never waits for the
  // server; only a server that does not know the commands stops the messages, and pages are
  // still printed.
  void serversThatDoNotListenCostNothing() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();
    struct TCase {
      const char* name;
      QStringList serverArgs; // none: nothing listens
      QByteArray extraSettings;
      bool stops;
      int commands; // pupil commands the server sees
    } cases[] = {
        {"down", {}, {}, false, 0},
        {"slow", {"--delay", "3000"}, {}, false, -1},
        {"prints only", {"--paper", "600;800"}, {}, true, 1},
        {"switched off", {"--paper", "600;800"}, "ReportProgress=0\n", false, 0},
    };
    for (const TCase& c : cases) {
      std::unique_ptr<TTestServer> server;
      if (!c.serverArgs.isEmpty()) server = std::make_unique<TTestServer>(c.serverArgs);
      TPupilBench bench(Settings(server ? server->Port() : closedPort, c.extraSettings));
      bench.Run({QStringLiteral("MOV A, 1")});
      // The run is over and the window free while the messages are still on their way.
      QVERIFY(bench.form->RunControl().ProgramState() == psFinished);
      TProgressReporter& r = bench.Reporter();
      // A server that answers late has not answered yet: the run did not wait for it.
      if (qstrcmp(c.name, "slow") == 0) QCOMPARE(r.Failed() + r.Sent(), 0);
      if (c.stops) {
        QTRY_VERIFY_WITH_TIMEOUT(r.Stopped(), 5000);
      } else if (qstrcmp(c.name, "switched off") != 0) {
        QTRY_VERIFY_WITH_TIMEOUT(r.Failed() > 0, 10000);
        QVERIFY2(!r.Stopped(), c.name);
      }
      bench.Run({QStringLiteral("MOV A, 2")});
      bench.ctx->ClassProgress->Watch();
      if (server && c.commands >= 0) QCOMPARE(PupilCommands(*server), c.commands);
      if (server) {
        QTemporaryDir pupil(QStringLiteral(TARVEL_TEST_TMP "/pupil-XXXXXX"));
        QCOMPARE(QString::fromStdString(Print(bench, pupil)), QStringLiteral("Ok"));
      }
    }
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestClassProgress)
#include "test_class_progress.moc"
