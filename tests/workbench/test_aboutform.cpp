// The About window: version line, and the reader that draws every text once before repeating.
#include <QSet>
#include <QtTest>
#include <random>

#include "AboutForm.h"
#include "AppInfo.h"
#include "WisdomTexts.h"

using namespace tarvel;

class TestAboutForm : public QObject {
  Q_OBJECT

private slots:
  void textsAreDistinctAndShort();
  void namesTheProgramWithItsVersion();
  void everyTextOnceBeforeAnyRepeats();
  void goingBackThenForwardReplaysTheHistory();
  void previousRightAfterOpeningKeepsTheText();

private:
  // The index in Words of the text on display, -1 when it is none of them.
  static int Shown(TAboutForm& form);
  static QString Word(int i) {
    return QString::fromUtf8(Words[i].data(), static_cast<qsizetype>(Words[i].size()));
  }
  std::mt19937 rng_;
};

int TestAboutForm::Shown(TAboutForm& form) {
  const QString text = form.Memo1().toPlainText();
  for (int i = 0; i < WordsCount; ++i)
    if (Word(i) == text) return i;
  return -1;
}

void TestAboutForm::textsAreDistinctAndShort() {
  QSet<QString> seen;
  for (int i = 0; i < WordsCount; ++i) {
    const QString text = Word(i);
    QVERIFY2(!text.trimmed().isEmpty() && text.size() <= 500, qPrintable(QString::number(i)));
    seen.insert(text);
  }
  QCOMPARE(seen.size(), WordsCount);
}

void TestAboutForm::namesTheProgramWithItsVersion() {
  TAboutForm form(rng_);
  const QStringList parts = AppVersionText().split('.');
  QCOMPARE(parts.size(), 4);
  QCOMPARE((QStringList{form.MajorNum, form.MinorNum, form.RevisionNum, form.BuildNum}), parts);
  QCOMPARE(form.Label1().text(), QStringLiteral("Программа Тарвел ") + AppVersionText());
  QCOMPARE(form.DatesLabel().text(), QStringLiteral("2023 - 2025/02/11"));
  QCOMPARE(form.windowTitle(), QStringLiteral("О программе"));
}

void TestAboutForm::everyTextOnceBeforeAnyRepeats() {
  TAboutForm form(rng_);
  QSet<int> seen;
  // Opening draws one text, Next another; the window is closed and opened again in between.
  for (int draw = 0; draw < WordsCount; ++draw) {
    if (draw % 10 == 0) {
      form.BitBtn1().click();
      form.show();
    } else {
      form.NextBtn().click();
    }
    const int shown = Shown(form);
    QVERIFY(shown >= 0);
    QVERIFY2(!seen.contains(shown), qPrintable(QStringLiteral("draw %1 repeats").arg(draw + 1)));
    seen.insert(shown);
  }
  form.NextBtn().click();
  QVERIFY(seen.contains(Shown(form)));
  int total = 0;
  for (int32_t count : form.ShowCounters()) total += count;
  QCOMPARE(total, WordsCount + 1);
}

void TestAboutForm::goingBackThenForwardReplaysTheHistory() {
  TAboutForm form(rng_);
  form.show();
  form.NextBtn().click();
  const int a = Shown(form);
  form.NextBtn().click();
  const int b = Shown(form);
  QVERIFY(a >= 0 && b >= 0 && a != b);
  const auto counters = form.ShowCounters();

  form.PrevBtn().click();
  QCOMPARE(Shown(form), a);
  form.NextBtn().click();
  QCOMPARE(Shown(form), b);
  QCOMPARE(form.ShowCounters(), counters); // replaying draws nothing new
  QCOMPARE(form.History().size(), size_t(3));
}

void TestAboutForm::previousRightAfterOpeningKeepsTheText() {
  TAboutForm form(rng_);
  form.show();
  const int first = Shown(form);
  QVERIFY(first >= 0);
  form.PrevBtn().click();
  QCOMPARE(Shown(form), first);
  QCOMPARE(form.HistoryPointer(), 0);

  // A new opening starts a new history: going back cannot reach the previous opening.
  form.BitBtn1().click();
  form.show();
  const int second = Shown(form);
  form.PrevBtn().click();
  QCOMPARE(Shown(form), second);
}

QTEST_MAIN(TestAboutForm)
#include "test_aboutform.moc"
