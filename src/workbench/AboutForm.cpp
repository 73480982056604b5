/*
 * Builds the About dialog and drives its text reader. Each show that is not spontaneous clears the
 * history and draws a text. The forward button first replays the entries that the back button
 * stepped past, and only draws a new text at the end of the history. Show counters last as long as
 * the dialog, across openings, while the history and its pointer belong to one opening. The shared
 * generator is reseeded from the clock in the constructor.
 */
#include "AboutForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "AppInfo.h"

namespace tarvel {

TAboutForm::TAboutForm(std::mt19937& rng, QWidget* parent)
    : QDialog(parent), rng_(rng), label1_(this), datesLabel_(this), label6_(this), memo1_(this),
      prevBtn_(this), nextBtn_(this), bitBtn1_(this) {
  setWindowTitle(QStringLiteral("О программе"));

  // The version comes from the build's project version; missing parts read as 0.
  const QStringList parts = AppVersionText().split(QLatin1Char('.'));
  QString* numbers[] = {&MajorNum, &MinorNum, &RevisionNum, &BuildNum};
  // For example, "2.1" gives 2, 1, 0, 0. A part that is not a number also reads as 0 through
  // toUInt.
  for (int i = 0; i < 4; ++i)
    *numbers[i] = QString::number(i < parts.size() ? parts[i].toUInt() : 0u);
  label1_.setText(QStringLiteral("Программа Тарвел ") + MajorNum + '.' + MinorNum + '.' +
                  RevisionNum + '.' + BuildNum);
  datesLabel_.setText(QStringLiteral("2023 - 2025/02/11"));
  label6_.setText(QStringLiteral("Мудрые мысли"));
  QFont titleFont = label1_.font();
  titleFont.setBold(true);
  titleFont.setPointSize(titleFont.pointSize() + 4);
  label1_.setFont(titleFont);
  for (QLabel* label : {&label1_, &datesLabel_, &label6_}) label->setAlignment(Qt::AlignHCenter);

  memo1_.setReadOnly(true);
  memo1_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo1_.setMinimumSize(412, 128);
  QPalette memoPalette = memo1_.palette();
  // The pane takes the button colour as its background, so the read-only text does not look like
  // an input field.
  memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
  memo1_.setPalette(memoPalette);

  QFont arrowFont = prevBtn_.font();
  arrowFont.setPointSize(24);
  arrowFont.setBold(true);
  prevBtn_.setText(QStringLiteral("<"));
  nextBtn_.setText(QStringLiteral(">"));
  for (QPushButton* button : {&prevBtn_, &nextBtn_}) {
    button->setFont(arrowFont);
    button->setFixedSize(30, 128);
    // The arrows are not auto-default, so Enter goes to the default OK button instead of the arrow
    // that has focus.
    button->setAutoDefault(false);
  }
  bitBtn1_.setText(QStringLiteral("OK"));
  bitBtn1_.setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  bitBtn1_.setDefault(true);

  auto* reader = new QHBoxLayout;
  reader->addWidget(&prevBtn_);
  reader->addWidget(&memo1_, 1);
  reader->addWidget(&nextBtn_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(&bitBtn1_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&label1_);
  layout->addWidget(&datesLabel_);
  layout->addStretch(1);
  layout->addWidget(&label6_);
  layout->addLayout(reader, 2);
  layout->addStretch(1);
  layout->addLayout(buttons);
  setFixedSize(532, 412);
  if (const QScreen* screen = QApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }

  connect(&prevBtn_, &QPushButton::clicked, this, &TAboutForm::PrevBtnClick);
  connect(&nextBtn_, &QPushButton::clicked, this, &TAboutForm::ShowNext);
  connect(&bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);

  rng_.seed(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
}

void TAboutForm::showEvent(QShowEvent* event) {
  // A window restored from the task bar is not a new opening.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

void TAboutForm::FormShow() {
  history_.clear();
  // With -1 and an empty history, ShowNext sees the pointer equal to size minus one, so it draws a
  // new text.
  historyPointer_ = -1;
  ShowNext();
}

void TAboutForm::ShowNext() {
  // For example, with history 3, 7, 2 and pointer 0 after two backs, this shows 7 and leaves the
  // counters alone.
  if (historyPointer_ < static_cast<int32_t>(history_.size()) - 1) {
    // The pupil went back before: replay the history before drawing anything new.
    ++historyPointer_;
    ShowWord(history_[historyPointer_]);
    return;
  }
  // Picks are rejected until one has the lowest count: with counts 1, 0, 1 only index 1 is kept.
  // WordsCount must be at least one for min_element to have an element to read.
  const int32_t minShows = *std::min_element(showCounters_.begin(), showCounters_.end());
  std::uniform_int_distribution<int> pick(0, WordsCount - 1);
  int k = pick(rng_);
  while (showCounters_[k] != minShows) k = pick(rng_);
  ++showCounters_[k];
  // This branch runs only when the pointer is at the end, so appending never skips over entries
  // still ahead of it.
  history_.push_back(k);
  historyPointer_ = static_cast<int32_t>(history_.size()) - 1;
  ShowWord(k);
}

void TAboutForm::PrevBtnClick() {
  // Index 0 is the oldest entry, so going back stops there.
  if (historyPointer_ >= 1) {
    --historyPointer_;
    ShowWord(history_[historyPointer_]);
  }
}

void TAboutForm::ShowWord(int index) {
  const std::string_view text = Words[index];
  memo1_.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace tarvel
