// The teacher's side of a lesson without a display: names given to pupils (kept across a
// restart, in the journal and the lesson folder), the lesson's summary with its spreadsheet and
// PDF, thirty compact cards on a school screen, and the server's choices remembered.
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

#include "ClassRoster.h"
#include "ClassService.h"
#include "LessonArchive.h"
#include "LessonSummary.h"
#include "PupilCard.h"
#include "PupilProtocol.h"
#include "LessonService.h"
#include "LessonTab.h"
#include "TeacherWindow.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

namespace {

const QHostAddress Pc5(QStringLiteral("10.0.0.5"));

struct TRun {
  int Attempt = 0; // 0: no judged run in the message
  int Task = 1;
  int Kind = AddID;
  bool Accepted = false;
  std::string Spec = "expr:2+3->B";
};

std::string StatusOf(const std::string& host, const TRun& run = {},
                     const std::vector<TAcceptedTask>& accepted = {},
                     const std::string& login = {}) {
  TPupilMessage m;
  m.Head = PupilStatusCommand;
  m.Add("session", "s-" + host);
  m.Add("host", host);
  m.Add("login", login.empty() ? "u-" + host : login);
  m.Add("task", std::to_string(run.Task));
  m.Add("kind", std::to_string(run.Kind));
  m.Add("text", "Вычислите");
  for (const TAcceptedTask& a : accepted) m.Add("accepted", EncodeAcceptedTask(a));
  if (run.Attempt > 0) {
    m.Add("attempt", std::to_string(run.Attempt));
    m.Add("attempt-kind", std::to_string(run.Kind));
    m.Add("attempt-spec", run.Spec);
    m.Add("verdict-task", std::to_string(run.Task));
    m.Add("verdict", run.Accepted ? "accepted" : "refused");
    m.Add("reason", run.Accepted ? "" : "в регистре B не то число");
    m.Add("program", "MOV B, 5\n");
  }
  return EncodePupilMessage(m);
}

void Take(TClassRoster& roster, const std::string& command, const QHostAddress& from = Pc5) {
  QByteArray reply;
  QVERIFY(roster.Take(command, from, reply));
  QCOMPARE(reply, QByteArray("Ok"));
}

QString Key(const std::string& host) {
  return QStringLiteral("10.0.0.5/u-") + QString::fromStdString(host);
}

// The fields of one line of a ";" spreadsheet with quotes.
QStringList SplitCsv(const QString& line) {
  QStringList fields{QString()};
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      fields.last() += c;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      fields << QString();
    } else {
      fields.last() += c;
    }
  }
  return fields;
}

} // namespace

class TestClassNames : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  // The names file is read as every other file: a pipe does not hold the start (the alarm ends
  // a hanging test), a file saved as UTF-16 or Windows-1251 is read, and a file that cannot be
  // read is said so and never written over.
  void namesFileReadAsEveryFile() {
    const struct {
      const char* name;
      QByteArray bytes; // empty: what stands there is made below
      const char* special;
      QString reason; // empty: read
    } cases[] = {
        {"utf-8", "pc05\tu-pc05\tИванов Пётр\r\n", "", ""},
        {"utf-16 with a mark", "", "utf16", ""},
        {"windows-1251", "", "cp1251", ""},
        {"pipe", "", "fifo", "это канал (FIFO)"},
        {"folder", "", "dir", "Не удается прочитать имена учеников"},
        {"not text", QByteArray("\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00", 10), "",
         "не похож на текст"},
    };
    alarm(30);
    for (const auto& c : cases) {
      QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/names-file-XXXXXX"));
      const QString path = dir.filePath(QStringLiteral("names.txt"));
      const QString line = QStringLiteral("pc05\tu-pc05\tИванов Пётр\n");
      QByteArray bytes = c.bytes;
      if (QByteArray(c.special) == "utf16") {
        bytes = "\xFF\xFE";
        for (const QChar ch : line)
          bytes.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
      } else if (QByteArray(c.special) == "cp1251") {
        bytes = "pc05\tu-pc05\t\xC8\xE2\xE0\xED\xEE\xE2 \xCF\xB8\xF2\xF0\n";
      }
      if (QByteArray(c.special) == "fifo")
        QCOMPARE(mkfifo(path.toLocal8Bit().constData(), 0600), 0);
      else if (QByteArray(c.special) == "dir")
        QVERIFY(QDir().mkpath(path));
      else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
      }
      TPupilNames names(path);
      if (c.reason.isEmpty()) {
        QVERIFY2(names.Error().isEmpty(), c.name);
        QCOMPARE(names.Name(QStringLiteral("pc05"), QStringLiteral("u-pc05")),
                 QStringLiteral("Иванов Пётр"));
        // Written again as UTF-8 with the name read and the new one.
        QCOMPARE(
            names.SetName(QStringLiteral("pc06"), QStringLiteral("u"), QStringLiteral("Петров")),
            QString());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.contains(QStringLiteral("Иванов Пётр")) && text.contains("Петров"), c.name);
        continue;
      }
      QVERIFY2(names.Error().contains(c.reason), qPrintable(names.Error()));
      QVERIFY(names.Error().contains(path));
      // The name holds while the program runs; the file stays as it was.
      QVERIFY(!names.SetName(QStringLiteral("pc06"), QStringLiteral("u"), QStringLiteral("Петров"))
                   .isEmpty());
      QCOMPARE(names.Name(QStringLiteral("pc06"), QStringLiteral("u")), QStringLiteral("Петров"));
      const QFileInfo after(path);
      if (QByteArray(c.special) == "fifo") {
        struct stat st {};
        QCOMPARE(stat(path.toLocal8Bit().constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
      } else if (QByteArray(c.special) == "dir") {
        QVERIFY(after.isDir());
      } else {
        QCOMPARE(after.size(), qint64(c.bytes.size()));
      }
    }
    alarm(0);
  }

  // A name given on the card holds in a fresh roster reading the same file, goes into the
  // journal and names the pupil's folder of the next lesson, cleaned for the file system.
  void namesSurviveARestart() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/names-XXXXXX"));
    const QString names = dir.filePath(QStringLiteral("config/names.txt"));
    {
      TClassRoster roster(dir.filePath(QStringLiteral("journal.csv")), names);
      Take(roster, StatusOf("pc05"));
      TClassTab tab(roster, 10);
      QString shown;
      tab.AskName = [&shown](const QString& current, bool& ok) {
        shown = current;
        ok = true;
        return QStringLiteral("  Иванов\tПётр\n");
      };
      // A double click on the name asks for it.
      QTest::mouseDClick(tab.Card(Key("pc05")), Qt::LeftButton, {}, QPoint(20, 10));
      QTRY_COMPARE(roster.Pupil(Key("pc05"))->Title(), QStringLiteral("Иванов Пётр"));
      QVERIFY(tab.Card(Key("pc05"))->FullText().contains(QStringLiteral("pc05 (u-pc05)")));
      tab.NamePupil(Key("pc05"));
      QCOMPARE(shown, QStringLiteral("Иванов Пётр")); // the dialog starts from the name given
    }
    TClassRoster restarted(dir.filePath(QStringLiteral("journal.csv")), names);
    QVERIFY(restarted.Names().Error().isEmpty());
    QList<TJournalEntry> journaled;
    connect(&restarted, &TClassRoster::Journaled, this,
            [&](const TJournalEntry& e) { journaled << e; });
    Take(restarted,
         StatusOf("PC05", {}, {{1, AddID, 0, "Вычислите"}}, "u-pc05")); // host names ignore case
    QCOMPARE(restarted.Pupil(Key("pc05"))->Name, QStringLiteral("Иванов Пётр"));
    QCOMPARE(journaled.size(), 1);
    QCOMPARE(journaled[0].Name, QStringLiteral("Иванов Пётр"));
    // Another login at the same computer is another pupil.
    Take(restarted, StatusOf("pc06"));
    QCOMPARE(restarted.Pupil(Key("pc06"))->Name, QString());

    // A name that is no file name is made one; its length is bounded.
    QCOMPARE(restarted.SetName(Key("pc06"), QStringLiteral("Петров/Иван:") + QString(200, 'x')),
             QString());
    QCOMPARE(restarted.Pupil(Key("pc06"))->Name.size(), TPupilNames::MaxName);
    TLessonArchive archive(dir.filePath(QStringLiteral("Уроки")));
    archive.NameOf = [&](const QString& computer, const QString& login) {
      return restarted.Names().Name(computer, login);
    };
    const QString kept = archive.Look(StatusOf("pc05", {1}), Pc5);
    QVERIFY2(kept.contains(QStringLiteral("/Иванов Пётр, u-pc05@pc05 (10.0.0.5)/задание 1 "
                                          "попытка 1 Сложение не принято.asm")),
             qPrintable(kept));
    const QString other = archive.Look(StatusOf("pc06", {1}), Pc5);
    const QString folder = QFileInfo(other).dir().dirName();
    QVERIFY2(folder.startsWith(QStringLiteral("Петров_Иван_xxx")) && folder.size() <= 80,
             qPrintable(other));
    // Forgetting a name: the computer's name again.
    QCOMPARE(restarted.SetName(Key("pc05"), QString()), QString());
    QCOMPARE(restarted.Pupil(Key("pc05"))->Title(), QStringLiteral("PC05 (u-pc05)"));
  }

  // The lesson's table: per task the attempt it was accepted at or the refused runs, sortable;
  // the spreadsheet parsed back has the columns, the kind names and every task's --task form.
  void summaryExportsWhatTheTableShows() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/summary-XXXXXX"));
    TLessonArchive archive(dir.filePath(QStringLiteral("Уроки")));
    const std::string add = "expr:2+3->B", word = "word:КОТ";
    QVERIFY(!archive.Look(StatusOf("pc1", {1, 1, AddID, false, add}), Pc5).isEmpty());
    archive.Look(StatusOf("pc1", {2, 1, AddID, true, add}), Pc5);
    archive.Look(StatusOf("pc1", {3, 2, WordInAnyCoordsID, false, word}), Pc5);
    archive.Look(StatusOf("pc2", {1, 1, AddID, true, "expr:=1;2->B"}), Pc5);
    archive.Look(StatusOf("pc3"), Pc5); // seen, nothing judged yet
    archive.Look(StatusOf("pc10"), Pc5);
    TSummaryTab tab(archive);
    tab.Model.NameOf = [](const QString& computer, const QString&) {
      return computer == QLatin1String("pc2") ? QStringLiteral("=Алексеева Анна") : QString();
    };
    tab.show();
    QCOMPARE(tab.Model.rowCount(), 4);
    QCOMPARE(tab.Model.Tasks(), (QList<int>{1, 2}));
    QCOMPARE(tab.Model.headerData(TSummaryModel::FixedColumns, Qt::Horizontal, Qt::DisplayRole)
                 .toString(),
             QStringLiteral("1. Сложение"));
    // Most accepted first when the teacher clicks "Принято" twice.
    tab.Table.sortByColumn(TSummaryModel::ColAccepted, Qt::DescendingOrder);
    auto cell = [&](int row, int column) { return tab.Proxy.index(row, column).data().toString(); };
    QVERIFY(cell(0, TSummaryModel::ColAccepted) == "1" &&
            cell(2, TSummaryModel::ColAccepted) == "0");
    tab.Table.sortByColumn(TSummaryModel::FixedColumns, Qt::AscendingOrder); // task 1
    QCOMPARE(cell(0, TSummaryModel::FixedColumns).left(15), QStringLiteral("✓ с 1-й попытки"));
    QCOMPARE(cell(1, TSummaryModel::FixedColumns).left(15), QStringLiteral("✓ с 2-й попытки"));
    QCOMPARE(cell(1, TSummaryModel::FixedColumns + 1), QStringLiteral("✗ не принято: 1"));
    QCOMPARE(cell(2, TSummaryModel::FixedColumns), QString());
    tab.Table.sortByColumn(TSummaryModel::ColComputer, Qt::AscendingOrder); // as a person counts
    QVERIFY(cell(2, TSummaryModel::ColComputer).startsWith("pc3 ") &&
            cell(3, TSummaryModel::ColComputer).startsWith("pc10 "));
    tab.Table.sortByColumn(TSummaryModel::FixedColumns, Qt::AscendingOrder);

    const QString csvPath = dir.filePath(QStringLiteral("итоги.csv"));
    tab.AskCsvTarget = [&] { return csvPath; };
    tab.SaveCsvBtn.click();
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines =
        QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(SplitCsv(lines[0]),
             (QStringList{"Ученик", "Компьютер", "Принято", "Время работы", "1. Сложение",
                          "Задание 1: --task", "2. Слово в любом месте", "Задание 2: --task"}));
    const QStringList first = SplitCsv(lines[1]); // in the table's order: pc2 first
    QCOMPARE(first.size(), 8);
    QCOMPARE(first[0], QStringLiteral("'=Алексеева Анна")); // no formula for a spreadsheet
    QCOMPARE(first[5], QStringLiteral("expr:=1;2->B"));
    const QStringList second = SplitCsv(lines[2]);
    QCOMPARE(second[1], QStringLiteral("pc1 (u-pc1), 10.0.0.5"));
    QVERIFY(second[4].startsWith(QStringLiteral("✓ с 2-й попытки")));
    QCOMPARE(second[5], QString::fromStdString(add));
    QCOMPARE(second[6], QStringLiteral("✗ не принято: 1 (Слово в любом месте)"));
    QCOMPARE(second[7], QString::fromStdString(word));

    const QString pdf = dir.filePath(QStringLiteral("итоги.pdf"));
    tab.AskPdfTarget = [&] { return pdf; };
    tab.PdfBtn.click();
    QFile pdfFile(pdf);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    QVERIFY(pdfFile.read(5) == "%PDF-");

    // A new lesson starts an empty table.
    archive.NewLesson();
    QCOMPARE(tab.Model.rowCount(), 0);
  }

  // Thirty pupils in compact cards on a 1366 × 768 screen (less a title bar): none needs a
  // scroll bar. The picture is saved to look at.
  void thirtyCompactCardsFitASchoolScreen() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/thirty-XXXXXX"));
    TClassroomServerOptions options;
    options.Folder = dir.path();
    TClassService service(options, {});
    TClassRoster roster(dir.filePath(QStringLiteral("journal.csv")));
    roster.CardsPerAddress = 40;
    for (int i = 1; i <= 30; ++i) {
      const std::string host = "pc" + std::to_string(i);
      Take(roster, StatusOf(host, {i % 4 == 0 ? 0 : 1, i % 5 + 1, AddID, i % 2 == 0}));
      if (i % 3 == 0)
        QCOMPARE(roster.SetName(Key(host), QStringLiteral("Ученик номер %1").arg(i)), QString());
    }
    TTeacherWindow window(service, roster, 10);
    window.Class.CompactBox.setChecked(true);
    window.setCurrentWidget(&window.Class);
    window.resize(1366, 768 - 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    QCOMPARE(window.Class.Cards.Order.size(), 30);
    QVERIFY(!window.Class.Scroll.verticalScrollBar()->isVisible());
    const QRect viewport = window.Class.Scroll.viewport()->rect();
    for (QWidget* card : std::as_const(window.Class.Cards.Order)) {
      const QRect shown(card->mapTo(window.Class.Scroll.viewport(), QPoint(0, 0)), card->size());
      QVERIFY2(viewport.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                                        .arg(shown.x())
                                                        .arg(shown.y())
                                                        .arg(shown.width())
                                                        .arg(shown.height())
                                                        .arg(viewport.width())
                                                        .arg(viewport.height())));
    }
    QVERIFY(window.grab().save(QStringLiteral(TARVEL_TEST_TMP "/class_tab_30_compact.png")));
  }

  // "Печатать сразу", the stuck minutes, the compact cards, the order and the window's size come
  // back in a fresh window; an option of the command line wins without being remembered.
  void choicesAreRemembered() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/choices-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("config/tarvel-class.ini"));
    TClassroomServerOptions options;
    options.Folder = dir.path();
    TClassService service(options, {});
    TClassRoster roster(dir.filePath(QStringLiteral("journal.csv")));
    {
      TTeacherWindow window(service, roster, 10);
      window.Remember(path);
      QVERIFY(window.Pages.PrintAtOnceBox.isChecked());
      window.Pages.PrintAtOnceBox.setChecked(false);
      window.Class.StuckMinutes.setValue(25);
      window.Class.CompactBox.setChecked(true);
      window.Class.OrderBox.setCurrentIndex(1);
      window.resize(900, 600);
    }
    service.Printer.PrintAtOnce = true;
    {
      TTeacherWindow window(service, roster, 10);
      window.Remember(path);
      QVERIFY(!window.Pages.PrintAtOnceBox.isChecked());
      QVERIFY(!service.Printer.PrintAtOnce);
      QCOMPARE(window.Class.StuckMinutes.value(), 25);
      QVERIFY(window.Class.CompactBox.isChecked());
      QCOMPARE(window.Class.OrderBox.currentIndex(), 1);
      QCOMPARE(window.size(), QSize(900, 600));
    }
    {
      TTeacherWindow window(service, roster, 5);
      window.Remember(path, {true, 5});
      QVERIFY(window.Pages.PrintAtOnceBox.isChecked());
      QCOMPARE(window.Class.StuckMinutes.value(), 5);
    }
    QSettings file(path, QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Window/PrintAtOnce")).toBool(), false);
    QCOMPARE(file.value(QStringLiteral("Window/StuckMinutes")).toInt(), 25);
  }

  // The window opens where the lesson is run, the class, titled for what it is; then on the tab
  // the teacher used last. A pipe standing for its settings file holds nothing up and is said.
  void windowOpensWhereTheLessonIsRun() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/tabs-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("tarvel-class.ini"));
    TClassroomServerOptions options;
    options.Folder = dir.path();
    TClassService service(options, {});
    TClassRoster roster(dir.filePath(QStringLiteral("journal.csv")));
    TLessonService lessons;
    {
      TTeacherWindow window(service, roster, 10);
      QCOMPARE(window.Remember(path), QString());
      TLessonTab lesson(lessons);
      window.addTab(&lesson, QStringLiteral("Урок"));
      window.show();
      QCOMPARE(window.windowTitle(), QStringLiteral("Тарвел - урок в классе"));
      QCOMPARE(window.currentWidget(), static_cast<QWidget*>(&window.Class));
      QCOMPARE(window.tabText(window.count() - 1), QStringLiteral("Страницы"));
      window.setCurrentWidget(&lesson);
      window.close();
    }
    {
      TTeacherWindow window(service, roster, 10);
      window.Remember(path);
      TLessonTab lesson(lessons);
      window.addTab(&lesson, QStringLiteral("Урок"));
      window.show();
      QCOMPARE(window.currentWidget(), static_cast<QWidget*>(&lesson));
    }
    const QString pipe = dir.filePath(QStringLiteral("pipe.ini"));
    QCOMPARE(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    alarm(30);
    TTeacherWindow window(service, roster, 10);
    const QString error = window.Remember(pipe);
    alarm(0);
    QVERIFY2(error.contains(QStringLiteral("это канал (FIFO)")), qPrintable(error));
    QVERIFY(window.Class.NoticeLabel.text().contains(pipe));
    window.Class.CompactBox.setChecked(true); // nothing is written there
    struct stat st {};
    QCOMPARE(stat(pipe.toLocal8Bit().constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
  }

  // A flood from one address or from one pupil is bounded and the teacher is told, while other
  // addresses are still kept; a formula sent as a SPEC lands in "попытки.csv" as text.
  void archiveBoundsAFlood() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/bounds-XXXXXX"));
    TLessonArchive archive(dir.filePath(QStringLiteral("Уроки")));
    QSignalSpy notKept(&archive, &TLessonArchive::NotKept);
    archive.PupilsPerAddress = 3;
    for (int i = 1; i <= 5; ++i) archive.Look(StatusOf("pc" + std::to_string(i), {1}), Pc5);
    QCOMPARE(archive.Pupils().size(), 3);
    QVERIFY(!notKept.isEmpty());
    QVERIFY(notKept.first()[1].toString().contains(QStringLiteral("слишком много учеников")));

    const QHostAddress pc6(QStringLiteral("10.0.0.6"));
    for (int n = 1; n <= TLessonArchive::MaxAttempts; ++n)
      QVERIFY2(!archive.Look(StatusOf("pc9", {n}), pc6).isEmpty(), qPrintable(QString::number(n)));
    QVERIFY(archive.Look(StatusOf("pc9", {TLessonArchive::MaxAttempts + 1}), pc6).isEmpty());
    QVERIFY(notKept.last()[1].toString().startsWith(QStringLiteral("попыток больше")));
    QCOMPARE(archive.Pupils().size(), 4);

    const std::string formula = "=cmd|\" /C calc\"!A0";
    const QString kept = archive.Look(StatusOf("pc8", {1, 1, AddID, false, formula}), pc6);
    QVERIFY(!kept.isEmpty());
    QFile index(QFileInfo(kept).dir().filePath(QStringLiteral("попытки.csv")));
    QVERIFY(index.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(index.readAll());
    QVERIFY2(csv.contains(QStringLiteral("\"'=cmd|\"\" /C calc\"\"!A0\"")), qPrintable(csv.right(300)));
    QVERIFY(!csv.contains(QStringLiteral(";=cmd")));
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestClassNames)
#include "test_class_names.moc"
