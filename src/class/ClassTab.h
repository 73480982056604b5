#pragma once
// The "Класс" tab: a card per pupil computer, refreshed as messages come and every second (the
// time since the last activity), the stuck mark setting, and the export of the class journal.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tarvel {

class TClassRoster;
class TPupilCard;
class TPupilWindow;

// Computer names in the order a person counts them: "pc2" before "pc10".
int NaturalCompare(const QString& a, const QString& b);

// Places the cards in rows as wide as the panel, in the order given.
class TCardsPanel : public QWidget {
public:
  using QWidget::QWidget;
  void Relayout();
  QList<QWidget*> Order;
  QSize CardSize;

protected:
  void resizeEvent(QResizeEvent* event) override;
};

class TClassTab : public QWidget {
  Q_OBJECT
public:
  TClassTab(TClassRoster& roster, int stuckMinutes, QWidget* parent = nullptr);

  QLabel CountLabel;
  QSpinBox StuckMinutes;
  QComboBox OrderBox; // by name, or the stuck first
  QCheckBox CompactBox;
  QPushButton SaveJournalBtn;
  QLabel JournalLabel;
  QScrollArea Scroll;
  TCardsPanel Cards;

  TPupilCard* Card(const QString& key) const { return cards_.value(key); }
  // The pupil's window, opened (or raised) as a click on the card does.
  TPupilWindow* OpenPupil(const QString& key);
  // Where "Сохранить журнал…" saves; null asks with the file dialog (tests answer instead).
  std::function<QString()> AskJournalTarget;
  // The name the teacher gives (Current shown to change); null asks with a dialog.
  std::function<QString(const QString& current, bool& ok)> AskName;
  void NamePupil(const QString& key);

private:
  void PupilChanged(const QString& key);
  void PupilRemoved(const QString& key);
  void Arrange();
  void SaveJournal();
  void UpdateLabels();

  TClassRoster& roster_;
  QMap<QString, TPupilCard*> cards_;
  QMap<QString, QPointer<TPupilWindow>> windows_;
  QTimer tick_;
};

} // namespace tarvel
