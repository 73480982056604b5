/*
 * Shows the roster as a grid of pupil cards and keeps it current without redrawing on every
 * message. A roster change only marks the pupil's key; Flush runs on a short single-shot timer,
 * creates the missing cards, repaints the marked ones and calls Arrange only when something the
 * order reads has changed. Arrange sorts the cards into TCardsPanel::Order, and Relayout moves
 * them into rows. While the pointer is over the cards, the order is held and is applied once the
 * pointer leaves. A one-second tick lapses silent pupils and refreshes the time each card shows.
 */
#include "ClassTab.h"

#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "CardText.h"
#include "ClassRoster.h"
#include "PupilCard.h"
#include "PupilWindow.h"

namespace tarvel {

namespace {
constexpr int Gap = 8;
} // namespace

// Runs of digits compared as numbers, the rest without case (QCollator's numeric mode needs ICU).
// Called for every pair a sort of 200 cards compares: it allocates nothing.
int NaturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      while (i < a.size() && a[i] == QLatin1Char('0')) ++i; // leading zeros say nothing
      while (j < b.size() && b[j] == QLatin1Char('0')) ++j;
      qsizetype ei = i, ej = j;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      // A longer run without its leading zeros is the larger number: "pc2" against "pc10" compares
      // one digit with two and returns -1, and "pc007" equals "pc7".
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      // The runs are equally long here, so the first differing digit decides.
      for (; i < ei; ++i, ++j)
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      continue;
    }
    const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  // When all compared characters are equal, the string with characters left over is the larger; 0
  // when both ended.
  return (a.size() - i > 0) - (b.size() - j > 0);
}

void TCardsPanel::Relayout() {
  const QSize card =
      CardSize.isValid() ? CardSize : QSize(TPupilCard::CardWidth, TPupilCard::CardHeight);
  // At least one card per row, even when the panel is narrower than a card: with a width of 500
  // and cards 150 wide, (500 - 8) / 158 gives 3 per row.
  const int perRow = std::max(1, (width() - Gap) / (card.width() + Gap));
  int i = 0;
  for (QWidget* w : std::as_const(Order)) {
    // A null entry is not moved but still takes its place, so the cards after it keep their
    // positions.
    if (w)
      w->move(Gap + (i % perRow) * (card.width() + Gap),
              Gap + (i / perRow) * (card.height() + Gap));
    ++i;
  }
  // Rows are counted over every place, null ones included, so the scroll area can reach the last
  // row.
  const int rows = (i + perRow - 1) / perRow;
  setMinimumHeight(Gap + rows * (card.height() + Gap));
}

void TCardsPanel::resizeEvent(QResizeEvent*) { Relayout(); }

TClassTab::TClassTab(TClassRoster& roster, int stuckMinutes, QWidget* parent)
    : QWidget(parent), roster_(roster) {
  auto* layout = new QVBoxLayout(this);
  NoticeLabel.setTextFormat(Qt::PlainText);
  NoticeLabel.setWordWrap(true);
  NoticeLabel.setStyleSheet(QStringLiteral("color: #c00000"));
  NoticeLabel.hide();
  layout->addWidget(&NoticeLabel);
  auto* top = new QHBoxLayout;
  top->addWidget(&CountLabel);
  top->addStretch(1);
  top->addWidget(new QLabel(QStringLiteral("Отмечать, если нет решённых заданий, мин:"), this));
  StuckMinutes.setRange(1, 24 * 60);
  StuckMinutes.setValue(std::clamp(stuckMinutes, 1, 24 * 60));
  top->addWidget(&StuckMinutes);
  OrderBox.addItems({QStringLiteral("По имени"), QStringLiteral("Сначала без решённых")});
  top->addWidget(&OrderBox);
  CompactBox.setText(QStringLiteral("Компактно"));
  CompactBox.setToolTip(QStringLiteral("Маленькие карточки: тридцать учеников на одном экране"));
  top->addWidget(&CompactBox);
  SaveJournalBtn.setText(QStringLiteral("Сохранить журнал…"));
  top->addWidget(&SaveJournalBtn);
  layout->addLayout(top);
  JournalLabel.setWordWrap(true);
  JournalLabel.setTextFormat(Qt::PlainText);
  CountLabel.setTextFormat(Qt::PlainText);
  JournalLabel.setTextInteractionFlags(Qt::TextSelectableByMouse);
  JournalLabel.setToolTip(QStringLiteral(
      "Сервер сам выполняет программу каждого принятого задания. В столбце «Проверка» журнала: "
      "«подтверждено» или «не подтверждено» и причина; на карточке такие задания лиловые."));
  layout->addWidget(&JournalLabel);
  Scroll.setWidgetResizable(true);
  Scroll.setWidget(&Cards);
  layout->addWidget(&Scroll, 1);

  // The order is held only when the viewport is visible and the cursor is inside it.
  PointerOnCards = [this] {
    const QWidget* view = Scroll.viewport();
    return view->isVisible() && view->rect().contains(view->mapFromGlobal(QCursor::pos()));
  };
  redraw_.setSingleShot(true);
  redraw_.setInterval(RedrawMs);
  connect(&redraw_, &QTimer::timeout, this, &TClassTab::Flush);
  Scroll.viewport()->installEventFilter(this);
  connect(&roster, &TClassRoster::PupilChanged, this, &TClassTab::PupilChanged);
  connect(&roster, &TClassRoster::PupilRemoved, this, &TClassTab::PupilRemoved);
  connect(&OrderBox, &QComboBox::currentIndexChanged, this, &TClassTab::Arrange);
  // A journaled task changes the count shown in the top label.
  connect(&roster, &TClassRoster::Journaled, this, [this] { UpdateLabels(); });
  connect(&SaveJournalBtn, &QPushButton::clicked, this, &TClassTab::SaveJournal);
  connect(&CompactBox, &QCheckBox::toggled, this, [this](bool on) {
    Cards.CardSize = on ? QSize(TPupilCard::CompactWidth, TPupilCard::CompactHeight) : QSize();
    for (TPupilCard* card : std::as_const(cards_)) card->SetCompact(on);
    Arrange();
  });
  connect(&StuckMinutes, &QSpinBox::valueChanged, this, [this](int minutes) {
    for (TPupilCard* card : std::as_const(cards_)) {
      card->SetStuckAfter(qint64(minutes) * 60 * 1000);
      card->update();
    }
    Arrange();
  });
  // The times since the last activity move on by themselves.
  tick_.setInterval(1000);
  // Runs even while the tab is hidden, so silent cards still lapse.
  connect(&tick_, &QTimer::timeout, this, [this] {
    roster_.Lapse();
    if (!isVisible()) return;
    for (TPupilCard* card : std::as_const(cards_)) card->update(); // only the visible ones paint
    // A pupil becomes stuck with time; an order held under the pointer is placed once it left.
    if (OrderBox.currentIndex() == 1 || arrangeHeld_) Arrange();
  });
  tick_.start();
  // Marks the pupils already in the roster and draws them at once instead of waiting for the
  // timer.
  for (const QString& key : roster.Order()) PupilChanged(key);
  Flush();
  if (!roster.Names().Error().isEmpty()) Notice(roster.Names().Error());
  UpdateLabels();
}

bool TClassTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Scroll.viewport() && event->type() == QEvent::Leave && arrangeHeld_)
    QTimer::singleShot(0, this, [this] { Arrange(); });
  return QWidget::eventFilter(watched, event);
}

void TClassTab::Notice(const QString& text) {
  NoticeLabel.setText(NoticeLabel.text().isEmpty() ? text
                                                   : NoticeLabel.text() + QLatin1Char('\n') + text);
  NoticeLabel.show();
}

void TClassTab::PupilChanged(const QString& key) {
  dirty_.insert(key);
  // A running timer is not restarted, so a stream of messages is drawn at most once per RedrawMs.
  if (!redraw_.isActive()) redraw_.start();
}

void TClassTab::AddCard(const QString& key) {
  std::shared_ptr<const TPupil> pupil = roster_.Shared(key);
  if (!pupil) return;
  auto* card = new TPupilCard(std::move(pupil), &Cards);
  card->SetStuckAfter(qint64(StuckMinutes.value()) * 60 * 1000);
  card->SetCompact(CompactBox.isChecked());
  card->Now = [this] { return roster_.Now(); };
  connect(card, &TPupilCard::Clicked, this, [this](const QString& k) { OpenPupil(k); });
  // Queued: the roster removes the card, and the card is deleted, only after the card's own event
  // handling has returned.
  connect(
      card, &TPupilCard::RemoveAsked, this, [this](const QString& k) { roster_.Remove(k); },
      Qt::QueuedConnection);
  connect(card, &TPupilCard::NameAsked, this, &TClassTab::NamePupil, Qt::QueuedConnection);
  cards_.insert(key, card);
  card->show();
}

void TClassTab::Flush() {
  redraw_.stop();
  // The set is emptied before the work, so keys marked during it wait for the next Flush.
  const QSet<QString> dirty = std::exchange(dirty_, {});
  bool place = false;
  for (const QString& key : dirty) {
    if (!cards_.contains(key)) {
      AddCard(key);
      place = true;
    }
    if (TPupilCard* card = cards_.value(key)) card->update();
  }
  if (place) UpdateLabels();
  // Cards of one computer and login from two addresses show their addresses.
  QHash<QString, int> computers;
  // The count is over lower-cased computer texts, so two cards of one host and login coming from
  // two addresses both show their address.
  for (TPupilCard* card : std::as_const(cards_)) ++computers[card->Pupil().Computer().toLower()];
  for (auto it = cards_.cbegin(); it != cards_.cend(); ++it) {
    TPupilCard* card = it.value();
    const bool twin = computers.value(card->Pupil().Computer().toLower()) > 1;
    if (twin != card->ShowAddress()) {
      card->SetShowAddress(twin);
      card->update();
    }
    // Placed again only when what the order reads changed (the name, the host name).
    const QString as = card->Pupil().Title() + QLatin1Char('\n') + card->TitleNote();
    // A key seen for the first time has no stored text, so a new card always causes a new
    // arrangement.
    if (placedAs_.value(it.key()) != as) {
      placedAs_[it.key()] = as;
      place = true;
    }
  }
  if (place) Arrange();
}

void TClassTab::PupilRemoved(const QString& key) {
  dirty_.remove(key);
  placedAs_.remove(key);
  // Take removes the card from cards_ before Arrange runs, so it is never placed again.
  if (TPupilCard* card = cards_.take(key)) {
    card->hide();
    // Its place stays empty while the order is held; the others do not move.
    const qsizetype at = Cards.Order.indexOf(card);
    // The card's place in the held order is kept as null; a later Arrange that is not held
    // rebuilds Order from cards_ and drops it.
    if (at >= 0) Cards.Order[at] = nullptr;
    card->deleteLater();
  }
  if (QPointer<TPupilWindow> window = windows_.take(key)) window->close();
  Arrange();
  UpdateLabels();
}

// Computer names in the order a person counts them ("pc2" before "pc10"); the stuck first when
// the teacher chose so.
void TClassTab::Arrange() {
  if (PointerOnCards && PointerOnCards()) {
    // Held: the cards stay where the teacher points; new ones take the places after the last.
    arrangeHeld_ = true;
    // Only cards missing from the order are appended, so the existing ones keep their places.
    for (TPupilCard* card : std::as_const(cards_))
      if (!Cards.Order.contains(card)) Cards.Order << card;
    Cards.Relayout();
    return;
  }
  arrangeHeld_ = false;
  QList<TPupilCard*> cards = cards_.values();
  const bool stuckFirst = OrderBox.currentIndex() == 1;
  std::stable_sort(cards.begin(), cards.end(), [&](TPupilCard* a, TPupilCard* b) {
    // With "Сначала без решённых", stuck cards go before the others, and each group stays sorted
    // by title.
    if (stuckFirst && a->Stuck() != b->Stuck()) return a->Stuck();
    const int c = NaturalCompare(a->Pupil().Title(), b->Pupil().Title());
    // Equal titles are ordered by key, so two cards with the same title never swap between
    // arrangements.
    return c != 0 ? c < 0 : a->Pupil().Key < b->Pupil().Key;
  });
  Cards.Order = QList<QWidget*>(cards.begin(), cards.end());
  Cards.Relayout();
}

TPupilWindow* TClassTab::OpenPupil(const QString& key) {
  // The QPointer becomes null once WA_DeleteOnClose deletes a closed window, so the next open
  // builds a new one.
  QPointer<TPupilWindow>& window = windows_[key];
  if (!window) {
    window = new TPupilWindow(roster_, key, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->Refresh();
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

void TClassTab::NamePupil(const QString& key) {
  const TPupil* pupil = roster_.Pupil(key);
  if (!pupil) return;
  bool ok = false;
  const QString name =
      AskName ? AskName(pupil->Name, ok)
              : QInputDialog::getText(this, QStringLiteral("Назвать ученика"),
                                      // The host name is the pupil's: never read as markup.
                                      PlainTip(QStringLiteral("Имя ученика за компьютером %1, "
                                                              "адрес %2 (пусто - без имени):")
                                                   .arg(pupil->Computer(), pupil->Address)),
                                      QLineEdit::Normal, pupil->Name, &ok);
  // A cancelled dialog leaves the name unchanged; an accepted empty text is passed on and removes
  // the name.
  if (!ok) return;
  const QString error = roster_.SetName(key, name);
  // The roster's refusal is shown in the journal label.
  if (!error.isEmpty()) JournalLabel.setText(error);
}

void TClassTab::UpdateLabels() {
  CountLabel.setText(QStringLiteral("Компьютеров: %1, решённых заданий в журнале: %2")
                         .arg(cards_.size())
                         .arg(roster_.Journal().Entries()));
  const QString error = roster_.Journal().Error();
  QString text =
      error.isEmpty() ? QStringLiteral("Журнал класса: %1").arg(roster_.Journal().Path()) : error;
  if (!roster_.Journal().Repair().isEmpty()) text += QLatin1Char('\n') + roster_.Journal().Repair();
  JournalLabel.setText(text);
}

void TClassTab::SaveJournal() {
  const QString target =
      AskJournalTarget ? AskJournalTarget()
                       : QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить журнал"),
                                                      QStringLiteral("журнал.csv"),
                                                      QStringLiteral("Таблица CSV (*.csv)"));
  // An empty target means the teacher cancelled the dialog.
  if (target.isEmpty()) return;
  const QString error = roster_.Journal().Export(target);
  JournalLabel.setText(error.isEmpty() ? QStringLiteral("Журнал сохранён: %1").arg(target) : error);
}

} // namespace tarvel
