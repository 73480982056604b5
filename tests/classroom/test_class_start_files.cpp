// tarvel-class at start given something other than a file where it reads one: a pipe as the
// journal, the window's remembered choices or the lesson, a lesson naming a device. Nothing
// waits on it: the start refuses with the reason, or goes on without it, and SIGTERM ends it.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

QString Fifo(const QString& path) {
  ::mkfifo(path.toUtf8().constData(), 0600);
  return path;
}

} // namespace

class TestClassStartFiles : public QObject {
  Q_OBJECT
  QTemporaryDir dir{QStringLiteral(TARVEL_TEST_TMP "/class-start-XXXXXX")};

  QStringList Common() const {
    const QStringList where{"--folder", dir.filePath("server"), "--config", dir.filePath("config")};
    return QStringList{"--host", "127.0.0.1", "--port", "0"} + where;
  }

private slots:
  void initTestCase() { QDir().mkpath(dir.filePath("config")); }
  void init() { alarm(120); } // a start that waits fails here instead of hanging
  void cleanup() { alarm(0); }

  void refusedAtOnce_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    const QString fifo = Fifo(dir.filePath("fifo"));
    Write(dir.filePath("ptmx.ini"), "[Tasks]\nWordInAnyCoords=1\nWordInAnyCoordsFile=/dev/ptmx\n");
    Write(dir.filePath("game.ini"), "[Tasks]\nGame1=1\nGame1Program=/dev/ptmx\n");
    const QString pipe = "это канал (FIFO), а не обычный файл";
    QTest::newRow("journal") << QStringList{"--journal", fifo} << pipe;
    QTest::newRow("lesson") << QStringList{"--lesson", fifo} << pipe;
    QTest::newRow("lesson's dictionary")
        << QStringList{"--lesson", dir.filePath("ptmx.ini")} << "это устройство, а не обычный файл";
    QTest::newRow("lesson's game")
        << QStringList{"--lesson", dir.filePath("game.ini")} << "это устройство, а не обычный файл";
  }
  void refusedAtOnce() {
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    QProcess p;
    p.start(QStringLiteral(TARVEL_CLASS),
            QStringList{"--headless", "--no-print"} + Common() + args);
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(err.contains(reason), qPrintable(err));
  }

  // A pipe as the window's remembered choices: said, not opened; the window comes up, and
  // SIGTERM ends it as usual.
  void rememberedChoicesPipeSkipped() {
    const QString ini = Fifo(dir.filePath("config/tarvel-class.ini"));
    QProcess p;
    p.start(QStringLiteral(TARVEL_CLASS), QStringList{"--no-print"} + Common());
    QVERIFY(p.waitForStarted());
    const QString said = "tarvel-class.ini: это канал (FIFO), а не обычный файл";
    QString err;
    QDeadlineTimer deadline(60000);
    while (!err.contains(said) && !deadline.hasExpired() && p.state() == QProcess::Running) {
      p.waitForReadyRead(100);
      err += QString::fromUtf8(p.readAllStandardError());
    }
    QVERIFY2(err.contains(said), qPrintable(err));
    QTest::qWait(300); // on into the event loop
    QCOMPARE(p.state(), QProcess::Running);
    p.terminate();
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QFile::remove(ini);
  }

  // Whatever still blocks a start (here a pipe as the pupils' names, read elsewhere), a second
  // SIGTERM ends the process at once.
  void secondSignalEndsABlockedStart() {
    QTemporaryDir config(QStringLiteral(TARVEL_TEST_TMP "/class-start-names-XXXXXX"));
    const QString names = Fifo(config.filePath(QStringLiteral("Имена учеников.txt")));
    QProcess p;
    p.start(QStringLiteral(TARVEL_CLASS),
            {"--headless", "--no-print", "--host", "127.0.0.1", "--port", "0", "--folder",
             dir.filePath("server"), "--config", config.path()});
    QVERIFY(p.waitForStarted());
    QTest::qWait(1000);
    for (int i = 0; i < 2 && p.state() == QProcess::Running; ++i) {
      ::kill(pid_t(p.processId()), SIGTERM);
      QTest::qWait(200);
    }
    QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(30000));
  }
};

QTEST_MAIN(TestClassStartFiles)
#include "test_class_start_files.moc"
