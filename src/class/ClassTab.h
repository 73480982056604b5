#pragma once
// The "Класс" tab: a card per pupil computer, the stuck mark setting, and the export of the class
// journal. Pupils' messages only mark their cards; the cards are drawn and placed a few times a
// second at most, so the server's replies never wait for the window (200 cards send 200
// messages a second). Cards do not move under the pointer: a new order waits until it leaves.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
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
  QList<QWidget*> Order; // null: the place of a card gone while the order was held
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
  // Whether the pointer is over the cards (tests answer instead); the order is held while it is.
  std::function<bool()> PointerOnCards;
  // A problem found at start (the names or settings file), shown above the cards.
  void Notice(const QString& text);
  QLabel NoticeLabel;
  // Draws and places the cards marked since the last time (a timer does it on its own).
  void Flush();
  // How long marked cards wait to be drawn.
  static constexpr int RedrawMs = 250;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void PupilChanged(const QString& key);
  void AddCard(const QString& key);
  void PupilRemoved(const QString& key);
  void Arrange();
  void SaveJournal();
  void UpdateLabels();

  TClassRoster& roster_;
  QMap<QString, TPupilCard*> cards_;
  QMap<QString, QPointer<TPupilWindow>> windows_;
  QTimer tick_;
  QTimer redraw_;
  QSet<QString> dirty_;
  QMap<QString, QString> placedAs_; // the title and the address shown when last placed
  bool arrangeHeld_ = false;
};

} // namespace tarvel
