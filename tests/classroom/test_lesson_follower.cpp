// Hostile lesson replies against the workbench's lesson follower: a server of our own answers
// each request with what a test hands it. A lesson may read only the files that travelled with
// it, may not hold the pupil's computer (a device, a pipe), must be solvable on the pupil's
// monitor; a refusing server is asked after a growing pause, the same lesson sent again does
// not restart the plan, and a lesson's folder lives as long as the lesson.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <deque>
#include <sys/stat.h>
#include <unistd.h>

#include "ClassroomServer.h"
#include "Lesson.h"
#include "LessonFollower.h"
#include "app/Startup.h"

using namespace tarvel;

namespace {

TLesson Made(const std::string& text, std::vector<TLessonFile> files = {}) {
  TLesson lesson;
  lesson.Text = text;
  lesson.Files = std::move(files);
  return lesson;
}

// A lesson reply whose version is not its content's.
std::string Forged(const TLesson& lesson) {
  std::string reply = EncodeLessonReply(lesson);
  const size_t at = reply.find("version=") + 8;
  reply[at] = reply[at] == '0' ? '1' : '0';
  return reply;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

} // namespace

class TestLessonFollower : public QObject {
  Q_OBJECT

  QTemporaryDir root{QStringLiteral(TARVEL_TEST_TMP "/follower-XXXXXX")};
  std::unique_ptr<TClassroomServer> server;
  std::deque<std::string> replies; // the next replies; the last one is repeated
  QStringList refusals;            // "refused=" of each request
  int requests = 0;
  TNetworkSettings network;

  // The installation's data folder of this fake workbench.
  QString Installed() const { return root.filePath(QStringLiteral("installed")); }

  std::unique_ptr<TLessonFollower> Follower() {
    auto f = std::make_unique<TLessonFollower>(network, [this](const std::string& name) {
      return QDir(Installed()).filePath(QString::fromStdString(name)).toStdString();
    });
    return f;
  }

  // One request and its reply handled.
  void Exchange(TLessonFollower& follower, const std::string& reply) {
    replies = {reply};
    const int before = requests;
    follower.Ask();
    QTRY_VERIFY_WITH_TIMEOUT(requests > before && !follower.Asking(), 10000);
  }

  QStringList LessonFolders(const TLessonFollower& follower) const {
    return QDir(follower.BaseFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  }

private slots:
  void initTestCase() {
    QDir().mkpath(TARVEL_TEST_TMP);
    QVERIFY(root.isValid());
    QDir().mkpath(Installed());
    Write(QDir(Installed()).filePath("words.dat"), "КОТ\nДОМ\n");
    TClassroomServerOptions options;
    options.Folder = root.path();
    server = std::make_unique<TClassroomServer>(options);
    server->OtherCommand = [this](const std::string& command, const QHostAddress&,
                                  QByteArray& reply) {
      std::string have, refused;
      if (!DecodeLessonRequest(command, have, refused)) return false;
      ++requests;
      refusals << QString::fromStdString(refused);
      reply = QByteArray::fromStdString(replies.front());
      if (replies.size() > 1) replies.pop_front();
      return true;
    };
    QVERIFY(server->listen(QHostAddress::LocalHost, 0));
    network.MentorixServerAddress = "127.0.0.1";
    network.MentorixPort = std::to_string(server->serverPort());
  }
  // A read that waits on a device or a pipe ends the test binary instead of hanging it.
  void init() { alarm(120); }
  void cleanup() { alarm(0); }

  // Each hostile lesson is refused with its reason, nothing of it is kept, and nothing outside
  // the lesson is read: a pupil's file named by an absolute path or "..", a device, a pipe.
  void hostileLessonsRefused_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("reason");
    const QString pupil = root.filePath(QStringLiteral("pupil"));
    QDir().mkpath(pupil);
    Write(pupil + "/secret.txt", "TOPSECRETPASSWORD\n");
    const QString fifo = root.filePath(QStringLiteral("fifo"));
    ::mkfifo(fifo.toUtf8().constData(), 0600);
    const std::string outside = "не приехал с уроком";
    auto words = [](const QString& file) {
      return "[Tasks]\nWordInAnyCoords=1\nWordInAnyCoordsFile=" + file.toStdString() + "\n";
    };
    auto row = [](const char* name, const std::string& reply, const std::string& reason) {
      QTest::newRow(name) << QByteArray::fromStdString(reply) << QString::fromStdString(reason);
    };
    row("device as dictionary", EncodeLessonReply(Made(words("/dev/ptmx"))), outside);
    row("device as game", EncodeLessonReply(Made("[Tasks]\nGame1=1\nGame1Program=/dev/ptmx\n")),
        outside);
    row("fifo", EncodeLessonReply(Made(words(fifo))), outside);
    row("pupil's file, absolute", EncodeLessonReply(Made(words(pupil + "/secret.txt"))), outside);
    row("pupil's file, climbing", EncodeLessonReply(Made(words("../pupil/secret.txt"))), outside);
    row("pupil's file, Windows climbing", EncodeLessonReply(Made(words("..\\pupil\\secret.txt"))),
        outside);
    row("plain name not carried, not installed", EncodeLessonReply(Made(words("secret.txt"))),
        "файл не найден");
    row("cells above the monitor",
        EncodeLessonReply(Made("[Tasks]\nLetterAtSpecifiedCoords=1\nLetterTaskYMin=-3\n"
                               "LetterTaskYMax=-1\n")),
        "LetterTaskYMin=-3, LetterTaskYMax=-1 не на мониторе (y от 0 до 8");
    row("cells reversed",
        EncodeLessonReply(Made("[Tasks]\nWordAtSpecifiedCoords=1\nWordTaskXMin=5\n"
                               "WordTaskXMax=2\n")),
        "WordTaskXMin=5, WordTaskXMax=2 не на мониторе");
    row("cells past the right edge",
        EncodeLessonReply(Made("[Tasks]\nLetterAtSpecifiedCoords=1\nLetterTaskXMax=2147483647\n")),
        "не на мониторе (x от 0 до 9");
    row("word longer than a row",
        EncodeLessonReply(Made(words("long.dat"), {{"long.dat", std::string(200000, 'A')}})),
        "длиннее строки монитора (не больше 10 букв)");
    row("version not its content's", Forged(Made("[Tasks]\nAdd=1\n")), "не совпадает версия");
    row("file name with a folder", EncodeLessonReply(Made(words("w.dat"), {{"../w.dat", "КОТ"}})),
        "неверное имя файла");
    row("unknown key", EncodeLessonReply(Made("[Tasks]\nAdd=1\nLogFilePath=/tmp/x\n")),
        "неизвестный ключ LogFilePath");
  }
  void hostileLessonsRefused() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, reason);
    auto follower = Follower();
    QSignalSpy arrived(follower.get(), &TLessonFollower::LessonArrived);
    QSignalSpy refused(follower.get(), &TLessonFollower::LessonRefused);
    Exchange(*follower, reply.toStdString());
    QCOMPARE(arrived.size(), 0);
    QCOMPARE(refused.size(), 1);
    const QString said = refused.at(0).at(0).toString();
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY(!said.contains(QStringLiteral("TOPSECRET")));
    QVERIFY2(LessonFolders(*follower).isEmpty(), qPrintable(LessonFolders(*follower).join(',')));
    // The reason goes back to the teacher with the next request.
    Exchange(*follower, SameLessonReply);
    QCOMPARE(refusals.last(), said.left(refusals.last().size()));
  }

  // A file the lesson names by the teacher's own folder travelled under its name and is read.
  void carriedFileTakenWhateverFolderNamedIt() {
    auto follower = Follower();
    std::vector<TTaskStrings> words;
    connect(follower.get(), &TLessonFollower::LessonArrived, this,
            [&words](const TTaskCatalogue& plan) {
              words.push_back(plan.Tasks[WordInAnyCoordsID].Strings);
            });
    Exchange(*follower, EncodeLessonReply(Made("[Tasks]\nWordInAnyCoords=1\n"
                                               "WordInAnyCoordsFile=/home/teacher/урок/мои.dat\n",
                                               {{"мои.dat", "ЛЕС\n"}})));
    // A plain name the lesson does not carry is the installation's own.
    Exchange(*follower, EncodeLessonReply(Made("[Tasks]\nWordInAnyCoords=2\n")));
    QCOMPARE(words, (std::vector<TTaskStrings>{{"ЛЕС"}, {"КОТ", "ДОМ"}}));
  }

  // A server that keeps sending lessons to refuse, new ones or the same, is asked after 2, 4,
  // 8 … s, never more than 60 s, and at the usual pace again once it answers otherwise.
  void refusingServerAskedAfterGrowingPause() {
    auto follower = Follower();
    replies = {NoLessonReply};
    follower->Start();
    QTRY_VERIFY_WITH_TIMEOUT(!follower->Asking(), 10000);
    QList<int> pauses;
    // The same lesson sent whole again is not refused again, but the pause grows all the same.
    for (int i = 0; i < 3; ++i) {
      Exchange(*follower, EncodeLessonReply(Made("[Tasks]\nAdd=много\n")));
      pauses << follower->PollTimer().interval();
    }
    QCOMPARE(pauses, (QList<int>{2000, 4000, 8000}));
    for (int i = 3; i < 8; ++i) {
      Exchange(*follower, EncodeLessonReply(Made("[Tasks]\nAdd=много" + std::to_string(i) + "\n")));
      pauses << follower->PollTimer().interval();
    }
    QCOMPARE(pauses, (QList<int>{2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    QVERIFY(follower->PollTimer().isActive());
    QVERIFY(LessonFolders(*follower).isEmpty());
    Exchange(*follower, SameLessonReply);
    QCOMPARE(follower->PollTimer().interval(), TLessonFollower::PollMs);
    Exchange(*follower, EncodeLessonReply(Made("[Tasks]\nAdd=два\n")));
    QCOMPARE(follower->PollTimer().interval(), 2000);
    follower->Stop();
  }

  // The same lesson sent whole again (not "SameLesson") neither restarts the plan nor is
  // refused again; a lesson's folder goes when a later one is taken (one step late) and at the
  // end, and only taken lessons have one.
  // The folder a killed workbench left is removed when the next one starts; a running
  // workbench's, one without its owner, and other folders stay.
  void orphanLessonFoldersRemoved() {
    const QString temp = root.filePath(QStringLiteral("temp"));
    QFile max(QStringLiteral("/proc/sys/kernel/pid_max"));
    QVERIFY(max.open(QIODevice::ReadOnly));
    const QByteArray gone = QByteArray::number(max.readAll().trimmed().toLongLong() + 1);
    const QByteArray alive = QByteArray::number(qint64(::getpid()));
    const std::vector<std::pair<QString, QByteArray>> folders = {
        {LessonFolderPrefix + "gone01", gone},
        {LessonFolderPrefix + "alive1", alive},
        {LessonFolderPrefix + "nobody", {}},
        {QStringLiteral("tarvel-other"), gone}};
    for (const auto& [name, owner] : folders) {
      QVERIFY(QDir().mkpath(temp + "/" + name + "/lesson"));
      if (!owner.isNull()) Write(temp + "/" + name + "/" + LessonFolderOwnerFile, owner);
    }
    QCOMPARE(RemoveOrphanLessonFolders(temp), 1);
    QVERIFY(!QFileInfo::exists(temp + "/" + LessonFolderPrefix + "gone01"));
    for (const auto& [name, owner] : folders)
      if (name != LessonFolderPrefix + "gone01")
        QVERIFY2(QFileInfo::exists(temp + "/" + name), qPrintable(name));
    // A workbench's own folder names it as its owner.
    auto follower = Follower();
    QFile own(QDir(follower->BaseFolder()).filePath(LessonFolderOwnerFile));
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), alive);
  }

  void sameLessonTakenOnceAndFoldersBounded() {
    QString base;
    {
      auto follower = Follower();
      base = follower->BaseFolder();
      QSignalSpy arrived(follower.get(), &TLessonFollower::LessonArrived);
      QSignalSpy refused(follower.get(), &TLessonFollower::LessonRefused);
      const TLesson a = Made("[Tasks]\nAdd=1\n"), b = Made("[Tasks]\nSub=1\n"),
                    c = Made("[Tasks]\nMul=1\n"), bad = Made("[Tasks]\nMul=x\n");
      for (int i = 0; i < 3; ++i) Exchange(*follower, EncodeLessonReply(a));
      QCOMPARE(arrived.size(), 1);
      for (int i = 0; i < 3; ++i) Exchange(*follower, EncodeLessonReply(bad));
      QCOMPARE(refused.size(), 1);
      Exchange(*follower, EncodeLessonReply(a)); // the lesson in force, after a refused one
      QCOMPARE(arrived.size(), 1);
      QCOMPARE(follower->Version(), a.Version());
      const QString folderA = follower->Folder();
      QVERIFY(QFileInfo::exists(folderA + "/lesson.ini"));
      Exchange(*follower, EncodeLessonReply(b));
      Exchange(*follower, EncodeLessonReply(c));
      QCOMPARE(arrived.size(), 3);
      QStringList kept{QString::fromStdString(b.Version()), QString::fromStdString(c.Version())};
      kept.sort();
      QCOMPARE(LessonFolders(*follower), kept);
      QVERIFY(!QFileInfo::exists(folderA));
    }
    QVERIFY(!QFileInfo::exists(base));
  }
};

QTEST_MAIN(TestLessonFollower)
#include "test_lesson_follower.moc"
