// The shared error window: appending while open, logging, and the keys of a modal showing.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "ErrorMessage.h"
#include "lib/FileLock.h"
#include "app/Startup.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"

using namespace tarvel;

namespace {

const QString kHyphens = QStringLiteral("\r\n-------------\r\n");

// Ends a modal loop that a test failed to end, so a broken window fails the test instead of
// hanging it. The result 42 marks that the guard had to step in.
class TGuard {
public:
  explicit TGuard(QDialog& dialog) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &dialog, [&dialog] { dialog.done(42); });
    timer_.start(5000);
  }
  bool Fired() const { return !timer_.isActive(); }

private:
  QTimer timer_;
};

} // namespace

class TestErrorMessage : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void appendsWhileOpenAndLogsOnlyErrors();
  void modalKeysCloseWithTheirResult_data();
  void modalKeysCloseWithTheirResult();
  void showingAgainStartsAfresh();
  void longMessagesAreCutAndTheWindowStopsGrowing();

private:
  QString NewLogText();

  std::unique_ptr<QTemporaryDir> dir_;
  TFileLock lock_;
  std::unique_ptr<TLogger> logger_;
  qint64 logRead_ = 0;
};

void TestErrorMessage::initTestCase() {
  QDir().mkpath(QStringLiteral(TARVEL_TEST_TMP));
  dir_ = std::make_unique<QTemporaryDir>(QStringLiteral(TARVEL_TEST_TMP "/errormessage-XXXXXX"));
  QVERIFY(dir_->isValid());
  const std::string exe = dir_->filePath(QStringLiteral("tarvel")).toStdString();
  const QString iniPath = dir_->filePath(QStringLiteral("settings.ini"));
  QFile ini(iniPath);
  QVERIFY(ini.open(QIODevice::WriteOnly));
  ini.write("[System]\nLogLevel=5\nLogFilePath=" +
            dir_->filePath(QStringLiteral("errors.log")).toUtf8() + "\n");
  ini.close();

  TIniFiles files(exe, lock_);
  files.SetIniFilePath(iniPath.toStdString());
  QCOMPARE(QString::fromStdString(files.OpenIniFile()), QStringLiteral("Ok"));
  logger_ = std::make_unique<TLogger>(exe, lock_);
  QCOMPARE(QString::fromStdString(InitLogFile(*logger_, files)), QStringLiteral("Ok"));
  files.CloseIniFile();
  QVERIFY(!logger_->LogFilePath.empty());
}

// What was logged since the previous call.
QString TestErrorMessage::NewLogText() {
  QFile log(QString::fromStdString(logger_->LogFilePath));
  if (!log.open(QIODevice::ReadOnly)) return {};
  log.seek(logRead_);
  const QByteArray text = log.readAll();
  logRead_ += text.size();
  return QString::fromUtf8(text);
}

void TestErrorMessage::appendsWhileOpenAndLogsOnlyErrors() {
  TErrorMessage window(logger_.get());
  NewLogText();
  TGuard guard(window);

  window.ShowError(QStringLiteral("первая ошибка"), emNoModal);
  QVERIFY(window.isVisible());
  QCOMPARE(window.windowTitle(), QStringLiteral("Ошибка"));
  window.ShowError(QStringLiteral("вторая ошибка"), emNoModal);
  // Modal by nature, but the window is already open: the alert is appended and the call
  // returns without waiting.
  window.ShowAlert(QStringLiteral("предупреждение"));
  QVERIFY(!guard.Fired());
  QVERIFY(window.isVisible());
  QVERIFY(!window.IsModal());

  QCOMPARE(window.Text(), QStringLiteral("первая ошибка") + kHyphens +
                              QStringLiteral("вторая ошибка") + kHyphens +
                              QStringLiteral("предупреждение"));
  QCOMPARE(window.Memo1().toPlainText(),
           QStringLiteral("первая ошибка\n-------------\nвторая ошибка\n-------------\n"
                          "предупреждение"));
  QCOMPARE(window.windowTitle(), QStringLiteral("Предупреждение"));

  const QString log = NewLogText();
  QVERIFY2(log.contains(QStringLiteral(": 01: !!!Error!!! первая ошибка\r\n")), qPrintable(log));
  QVERIFY2(log.contains(QStringLiteral(": 01: !!!Error!!! вторая ошибка\r\n")), qPrintable(log));
  QVERIFY2(!log.contains(QStringLiteral("предупреждение")), qPrintable(log));
  window.close();
}

void TestErrorMessage::modalKeysCloseWithTheirResult_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("toMemo"); // pressed in the memo: the window must see it first
  QTest::addColumn<int>("result");
  QTest::newRow("Enter") << int(Qt::Key_Return) << false << int(QDialog::Accepted);
  QTest::newRow("keypad Enter in memo") << int(Qt::Key_Enter) << true << int(QDialog::Accepted);
  QTest::newRow("Esc") << int(Qt::Key_Escape) << false << int(QDialog::Rejected);
  QTest::newRow("Esc in memo") << int(Qt::Key_Escape) << true << int(QDialog::Rejected);
}

void TestErrorMessage::modalKeysCloseWithTheirResult() {
  QFETCH(int, key);
  QFETCH(bool, toMemo);
  QFETCH(int, result);
  TErrorMessage window(nullptr);
  TGuard guard(window);
  bool ranInside = false;

  QTimer::singleShot(0, &window, [&] {
    ranInside = window.isVisible() && window.OnScreen() && window.IsModal();
    // A second modal error while the first is shown is appended; it must not nest a loop.
    window.ShowError(QStringLiteral("вторая"), emModal);
    QTest::keyClick(toMemo ? static_cast<QWidget*>(&window.Memo1()) : &window,
                    static_cast<Qt::Key>(key));
  });
  window.ShowError(QStringLiteral("первая"), emModal);

  QVERIFY(ranInside);
  QCOMPARE(window.result(), result);
  QVERIFY(!window.isVisible());
  QVERIFY(!window.OnScreen());
  QCOMPARE(window.Text(), QStringLiteral("первая") + kHyphens + QStringLiteral("вторая"));
}

void TestErrorMessage::showingAgainStartsAfresh() {
  TErrorMessage window(nullptr);
  QCOMPARE(window.Memo1().toPlainText(), QStringLiteral("Сообщение об ошибке"));
  window.ShowError(QStringLiteral("старое"), emNoModal);
  window.BitBtn1().click();
  QVERIFY(!window.isVisible());
  QVERIFY(!window.OnScreen());
  QVERIFY(window.Closing());

  window.ShowError(QStringLiteral("новое"), emNoModal);
  QVERIFY(window.isVisible());
  QCOMPARE(window.Text(), QStringLiteral("новое"));
  // Cleared again, so the window keeps itself in front on this showing too.
  QVERIFY(!window.Closing());
  QVERIFY(!window.IsModal());
  window.close();
}

// A server's reply of 1 MiB without a blank once froze the window for minutes.
void TestErrorMessage::longMessagesAreCutAndTheWindowStopsGrowing() {
  TErrorMessage window(logger_.get());
  NewLogText();
  const QString huge(1 << 20, QLatin1Char('x'));
  window.ShowError(huge, emNoModal);
  QCOMPARE(window.Text(),
           QString(int(MaxShownMessageChars), QLatin1Char('x')) + QStringLiteral("…"));
  QCOMPARE(window.Memo1().toPlainText(), window.Text());
  QVERIFY(NewLogText().contains(huge)); // the log keeps the whole text

  window.close();

  TErrorMessage unlogged(nullptr);
  for (int i = 0; i < 100; ++i) unlogged.ShowError(huge, emNoModal);
  QVERIFY(unlogged.Text().size() < MaxWindowChars + qsizetype(MaxShownMessageChars) + 40);
  QVERIFY(unlogged.Text().endsWith(kHyphens + QStringLiteral("…")));
  unlogged.close();
}

QTEST_MAIN(TestErrorMessage)
#include "test_errormessage.moc"
