#include "ClassTab.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ClassRoster.h"
#include "PupilCard.h"
#include "PupilWindow.h"

namespace tarvel {

namespace {
constexpr int Gap = 8;
} // namespace

// Runs of digits compared as numbers, the rest without case (QCollator's numeric mode needs ICU).
int NaturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      const QString na = a.mid(i, ei - i).remove(QRegularExpression(QStringLiteral("^0+")));
      const QString nb = b.mid(j, ej - j).remove(QRegularExpression(QStringLiteral("^0+")));
      if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
      if (const int c = na.compare(nb); c != 0) return c;
      i = ei;
      j = ej;
      continue;
    }
    const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  return (a.size() - i > 0) - (b.size() - j > 0);
}

void TCardsPanel::Relayout() {
  const QSize card =
      CardSize.isValid() ? CardSize : QSize(TPupilCard::CardWidth, TPupilCard::CardHeight);
  const int perRow = std::max(1, (width() - Gap) / (card.width() + Gap));
  int i = 0;
  for (QWidget* w : std::as_const(Order)) {
    w->move(Gap + (i % perRow) * (card.width() + Gap), Gap + (i / perRow) * (card.height() + Gap));
    ++i;
  }
  const int rows = (i + perRow - 1) / perRow;
  setMinimumHeight(Gap + rows * (card.height() + Gap));
}

void TCardsPanel::resizeEvent(QResizeEvent*) { Relayout(); }

TClassTab::TClassTab(TClassRoster& roster, int stuckMinutes, QWidget* parent)
    : QWidget(parent), roster_(roster) {
  auto* layout = new QVBoxLayout(this);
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
  JournalLabel.setTextInteractionFlags(Qt::TextSelectableByMouse);
  JournalLabel.setToolTip(QStringLiteral(
      "Сервер сам выполняет программу каждого принятого задания. В столбце «Проверка» журнала: "
      "«подтверждено» или «не подтверждено» и причина; на карточке такие задания лиловые."));
  layout->addWidget(&JournalLabel);
  Scroll.setWidgetResizable(true);
  Scroll.setWidget(&Cards);
  layout->addWidget(&Scroll, 1);

  connect(&roster, &TClassRoster::PupilChanged, this, &TClassTab::PupilChanged);
  connect(&roster, &TClassRoster::PupilRemoved, this, &TClassTab::PupilRemoved);
  connect(&OrderBox, &QComboBox::currentIndexChanged, this, &TClassTab::Arrange);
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
  connect(&tick_, &QTimer::timeout, this, [this] {
    roster_.Lapse();
    if (!isVisible()) return;
    for (TPupilCard* card : std::as_const(cards_)) card->update();
    if (OrderBox.currentIndex() == 1) Arrange(); // a pupil becomes stuck with time
  });
  tick_.start();
  for (const QString& key : roster.Order()) PupilChanged(key);
  UpdateLabels();
}

void TClassTab::PupilChanged(const QString& key) {
  TPupilCard* card = cards_.value(key);
  if (!card) {
    std::shared_ptr<const TPupil> pupil = roster_.Shared(key);
    if (!pupil) return;
    card = new TPupilCard(std::move(pupil), &Cards);
    card->SetStuckAfter(qint64(StuckMinutes.value()) * 60 * 1000);
    card->SetCompact(CompactBox.isChecked());
    card->Now = [this] { return roster_.Now(); };
    connect(card, &TPupilCard::Clicked, this, [this](const QString& k) { OpenPupil(k); });
    connect(
        card, &TPupilCard::RemoveAsked, this, [this](const QString& k) { roster_.Remove(k); },
        Qt::QueuedConnection);
    connect(card, &TPupilCard::NameAsked, this, &TClassTab::NamePupil, Qt::QueuedConnection);
    cards_.insert(key, card);
    card->show();
    UpdateLabels();
  }
  Arrange(); // the host name may have changed
  card->update();
}

void TClassTab::PupilRemoved(const QString& key) {
  if (TPupilCard* card = cards_.take(key)) {
    card->hide();
    card->deleteLater();
  }
  if (QPointer<TPupilWindow> window = windows_.take(key)) window->close();
  Arrange();
  UpdateLabels();
}

// Computer names in the order a person counts them ("pc2" before "pc10"); the stuck first when
// the teacher chose so.
void TClassTab::Arrange() {
  QList<TPupilCard*> cards = cards_.values();
  const bool stuckFirst = OrderBox.currentIndex() == 1;
  std::stable_sort(cards.begin(), cards.end(), [&](TPupilCard* a, TPupilCard* b) {
    if (stuckFirst && a->Stuck() != b->Stuck()) return a->Stuck();
    const int c = NaturalCompare(a->Pupil().Title(), b->Pupil().Title());
    return c != 0 ? c < 0 : a->Pupil().Key < b->Pupil().Key;
  });
  Cards.Order = QList<QWidget*>(cards.begin(), cards.end());
  Cards.Relayout();
}

TPupilWindow* TClassTab::OpenPupil(const QString& key) {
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
                                      QStringLiteral("Имя ученика за компьютером %1 (пусто - "
                                                     "без имени):")
                                          .arg(pupil->Computer()),
                                      QLineEdit::Normal, pupil->Name, &ok);
  if (!ok) return;
  const QString error = roster_.SetName(key, name);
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
  if (target.isEmpty()) return;
  const QString error = roster_.Journal().Export(target);
  JournalLabel.setText(error.isEmpty() ? QStringLiteral("Журнал сохранён: %1").arg(target) : error);
}

} // namespace tarvel
