// The teacher's window of tarvel-class with the service in this process and a pupil on a thread.
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <thread>

#include "app/Startup.h"
#include "ClassService.h"
#include "ClassWindow.h"
#include "ClassroomClient.h"
#include "Lesson.h"
#include "LessonArchive.h"
#include "LessonService.h"
#include "LessonTab.h"
#include "lib/FileLock.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

// Stands in for the desktop: records what would have been opened there.
class TUrlCatcher : public QObject {
  Q_OBJECT
public:
  QList<QUrl> Opened;
public slots:
  void Open(const QUrl& url) { Opened << url; }
};

class TestClassWindow : public QObject {
  Q_OBJECT

  // A pupil's print on its own thread while this thread serves; its status.
  static QString PrintFromPupil(quint16 port) {
    QTemporaryDir pupil(QStringLiteral(TARVEL_TEST_TMP "/pupil-XXXXXX"));
    std::atomic<bool> done{false};
    std::string status;
    std::thread t([&] {
      TNetworkSettings settings;
      settings.MentorixServerAddress = "127.0.0.1";
      settings.MentorixPort = std::to_string(port);
      TFileLock lock;
      TClassroomClient client(settings, lock, nullptr);
      client.PupilsDir = (pupil.path() + "/").toStdString();
      QImage page(120, 170, QImage::Format_RGB32);
      page.fill(Qt::white);
      status = client.SendPNGToClassPrinter(page);
      done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20000);
    t.join();
    return finished ? QString::fromStdString(status) : QStringLiteral("no answer");
  }

private slots:
  void initTestCase() { QDir().mkpath(TARVEL_TEST_TMP); }

  void showsAddressAndReceivedPages() {
    QTemporaryDir folder(QStringLiteral(TARVEL_TEST_TMP "/class-XXXXXX"));
    TClassroomServerOptions options;
    options.Folder = folder.path();
    TClassService service(options, {});
    service.Printer.PrintAtOnce = false;
    service.Printer.FixedPaper = QSize(120, 170);
    QVERIFY(service.Server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = service.Server.serverPort();
    TClassWindow window(service);
    window.ShowAddress(port, QHostAddress::LocalHost);
    window.show();

    QVERIFY(window.AddressLabel.text().contains(QStringLiteral("MentorixPort=%1").arg(port)));
    // Listening on one address: that one, not another of the computer's.
    QVERIFY(
        window.AddressLabel.text().contains(QStringLiteral("MentorixServerAddress=127.0.0.1 ")));
    QCOMPARE(window.PrinterBox.itemText(0), QStringLiteral("(не печатать)"));
    QCOMPARE(window.PrintAtOnceBox.text(), QStringLiteral("Печатать сразу"));
    QVERIFY(!window.PrintAtOnceBox.isChecked());

    QCOMPARE(PrintFromPupil(port), QStringLiteral("Ok"));
    QTRY_COMPARE(window.Pages.count(), 1);
    const QListWidgetItem* item = window.Pages.item(0);
    QVERIFY(item->text().endsWith(QStringLiteral("127.0.0.1")));
    QVERIFY(!item->icon().isNull());
    QVERIFY(QFileInfo::exists(item->data(Qt::UserRole).toString()));

    // A double click shows the page in the window's own viewer, never through the desktop.
    TUrlCatcher desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "Open");
    emit window.Pages.itemDoubleClicked(window.Pages.item(0));
    QVERIFY(window.Viewer.isVisible());
    QCOMPARE(window.Viewer.Page().size(), QSize(120, 170));
    window.Viewer.close();
    QFile fake(folder.filePath(QStringLiteral("fake.png")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\n");
    fake.close();
    window.OpenPage(fake.fileName());
    QVERIFY(!window.Viewer.isVisible());
    QCOMPARE(window.StatusLabel.text(), QStringLiteral("Не удается показать страницу fake.png"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(desktop.Opened, QList<QUrl>());
    fake.remove();

    // Printing switched on without a printer: the page is refused, nothing more is stored.
    window.PrintAtOnceBox.setChecked(true);
    QVERIFY(service.Printer.PrintAtOnce);
    QCOMPARE(PrintFromPupil(port),
             QStringLiteral("На сервере не выбран принтер, страница не принята"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    window.Pages.setCurrentRow(0);
    window.ReprintBtn.click();
    QCOMPARE(window.StatusLabel.text(), QStringLiteral("Выберите принтер"));
  }

  // The lesson built in the teacher's words: kinds added by their Russian names, a count and a
  // parameter changed in their fields; the file has the keys the workbench reads, and the preview
  // shows the tasks the workbench's generator makes from them.
  void lessonIsBuiltInRussianWords() {
    QTemporaryDir dir(QStringLiteral(TARVEL_TEST_TMP "/editor-XXXXXX"));
    TLessonService service;
    TLessonTab tab(service);
    tab.resize(1000, 700);
    tab.show();
    // A new lesson is what a workbench without the keys does: one letter anywhere.
    QCOMPARE(tab.PlanKinds(), std::vector<int>{LetterInAnyCoordsID});
    QVERIFY(tab.KindBox.findText(QStringLiteral("Сложение")) >= 0);
    QVERIFY(tab.KindBox.findText(QStringLiteral("Буква в любом месте")) < 0);

    tab.KindBox.setCurrentText(QStringLiteral("Сложение"));
    tab.AddBtn.click();
    QCOMPARE(QString::fromStdString(tab.AddKind(QStringLiteral("Буква в заданном месте"))),
             QStringLiteral("Ok"));
    QVERIFY(!IsOk(tab.AddKind(QStringLiteral("Сложение"))));
    QVERIFY(!IsOk(tab.AddKind(QStringLiteral("Add")))); // the key is no name for the teacher
    QCOMPARE(tab.PlanKinds(),
             (std::vector<int>{LetterInAnyCoordsID, LetterAtSpecifiedCoordsID, AddID}));
    tab.CountBox(AddID)->setValue(3);
    // The parameter in Russian words, its key only in the hint.
    QLineEdit* xMax = tab.ParamBox(QStringLiteral("LetterTaskXMax"));
    QVERIFY(xMax);
    QCOMPARE(xMax->placeholderText(), QStringLiteral("9"));
    QVERIFY(xMax->toolTip().contains(QStringLiteral("LetterTaskXMax")));
    const auto labels = xMax->parentWidget()->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](QLabel* l) { return l->text() == QStringLiteral("Клетки: x от"); }));
    xMax->setFocus();
    QTest::keyClicks(xMax, QStringLiteral("5"));
    tab.RemoveKind(LetterInAnyCoordsID);
    QCOMPARE(tab.Value(QStringLiteral("LetterTaskXMax")), QStringLiteral("5"));

    const QString path = dir.filePath(QStringLiteral("урок.ini"));
    QCOMPARE(QString::fromStdString(tab.Save(path)), QStringLiteral("Ok"));
    // The dictionary and the font, as beside an installed tarvel-class.
    for (const char* name : {"words.dat", "8X8WIN1251.FNT"})
      QFile::copy(QStringLiteral(TARVEL_SOURCE_DIR "/data/") + name, dir.filePath(name));
    std::vector<std::pair<std::string, std::string>> keys;
    QCOMPARE(QString::fromStdString(ReadLessonKeys(path.toStdString(), keys)),
             QStringLiteral("Ok"));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"LetterInAnyCoords", "0"},
        {"LetterAtSpecifiedCoords", "1"},
        {"LetterTaskXMax", "5"},
        {"Add", "3"}};
    QCOMPARE(keys, expected);

    // The preview is the plan as the workbench's generator makes it: compared with the
    // generator tried kind by kind from the same seed (one task of each kind).
    tab.CountBox(AddID)->setValue(1);
    tab.SetSeed(7);
    QCOMPARE(QString::fromStdString(tab.ShowPreview()), QStringLiteral("Ok"));
    QCOMPARE(QString::fromStdString(tab.Save(path)), QStringLiteral("Ok"));
    std::vector<TLessonTry> tries;
    const auto beside = [&dir](const std::string& name) {
      return dir.filePath(QString::fromStdString(name)).toStdString();
    };
    QCOMPARE(QString::fromStdString(TryLesson(path.toStdString(), beside, 7, tries)),
             QStringLiteral("Ok"));
    QCOMPARE(tries.size(), size_t(2));
    QString expectedText;
    int n = 0;
    for (const TLessonTry& t : tries) {
      expectedText += QStringLiteral("Задание %1   %2\n").arg(++n).arg(KindTitle(t.Kind));
      for (const std::string& line : t.Lines) expectedText += QString::fromStdString(line) + '\n';
      if (t.Kind == LetterAtSpecifiedCoordsID) expectedText += QChar(0xFFFC) + QStringLiteral("\n");
      expectedText += (t.HasAnswer ? QStringLiteral("Ответ: %1   ").arg(t.Answer) : QString()) +
                      QStringLiteral("--task ") + QString::fromStdString(t.Spec) + "\n\n";
    }
    expectedText.chop(2);
    QCOMPARE(tab.TryView.toPlainText().split('\n'), expectedText.split('\n'));
    QCOMPARE(tab.PreviewLabel.text(), QStringLiteral("Как увидит ученик (заданий: 2)"));

    // A lesson written by hand (a comment, bindings, a kind switched off) opens with its
    // keys and is written back with the same ones; unchanged, it is published as it is.
    const QString hand = dir.filePath(QStringLiteral("hand.ini"));
    {
      QFile f(hand);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("; урок шестого класса\n[Tasks]\nAdd=2\nSub=0\nMul=10.0.0.5:1;10.0.0.6:2\n"
              "WordInAnyCoords=1\nWordInAnyCoordsFile=words.dat\n");
    }
    TLessonTab opened(service);
    QCOMPARE(QString::fromStdString(opened.Open(hand)), QStringLiteral("Ok"));
    QCOMPARE(opened.PlanKinds(),
             (std::vector<int>{LetterInAnyCoordsID, WordInAnyCoordsID, AddID, MulID}));
    QVERIFY(!opened.CountBox(MulID)); // bindings are kept as written, in a field of their own
    QCOMPARE(opened.ParamBox(QStringLiteral("Mul"))->text(),
             QStringLiteral("10.0.0.5:1;10.0.0.6:2"));
    QCOMPARE(QString::fromStdString(opened.PublishLesson()), QStringLiteral("Ok"));
    QFile published(hand);
    QVERIFY(published.open(QIODevice::ReadOnly));
    QVERIFY(published.readAll().startsWith("; урок шестого класса"));
    const QString copy = dir.filePath(QStringLiteral("copy.ini"));
    QCOMPARE(QString::fromStdString(opened.Save(copy)), QStringLiteral("Ok"));
    QCOMPARE(QString::fromStdString(ReadLessonKeys(copy.toStdString(), keys)),
             QStringLiteral("Ok"));
    const std::vector<std::pair<std::string, std::string>> handKeys = {
        {"WordInAnyCoords", "1"},
        {"WordInAnyCoordsFile", "words.dat"},
        {"Add", "2"},
        {"Sub", "0"},
        {"Mul", "10.0.0.5:1;10.0.0.6:2"}};
    QCOMPARE(keys, handKeys);
  }

  // Every parameter the plan reads has its Russian words.
  void everyLessonKeyHasWords() {
    for (const TLessonKey& k : LessonKeys()) {
      if (k.Kind) continue;
      const auto& words = LessonWords();
      QVERIFY2(std::any_of(words.begin(), words.end(),
                           [&k](const TLessonWords& w) { return k.Key == w.Key; }),
               k.Key.c_str());
    }
  }
};

} // namespace tarvel

QTEST_MAIN(tarvel::TestClassWindow)
#include "test_class_window.moc"
