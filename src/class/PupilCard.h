#pragma once
// One pupil's card on the "Класс" tab: the computer's name, a sharp enlarged picture of its
// monitor, the task, tasks done, the last judgement, the time since the last message, and a red
// mark when no task has been accepted for too long; tasks the server's check did not confirm in
// a colour of their own. A click opens the pupil's window; the tooltip holds every text whole
// (and why a task was not confirmed), and the context menu removes the card.
#include <QDateTime>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tarvel {

struct TPupil;

// A monitor picture enlarged by whole pixels (nearest neighbour) to fit Box, or reduced smoothly
// when even one pixel per pixel does not fit.
QImage SharpMonitor(const QImage& monitor, const QSize& box);
// "12 с", "5 мин", "2 ч 10 мин".
QString SinceText(qint64 ms);

class TPupilCard : public QWidget {
  Q_OBJECT
public:
  TPupilCard(std::shared_ptr<const TPupil> pupil, QWidget* parent = nullptr);

  static constexpr int CardWidth = 200;
  static constexpr int CardHeight = 350;
  static constexpr QSize MonitorBox{184, 166};
  // The compact card: thirty of them fit a 1366 × 768 screen (six in a row, five rows).
  static constexpr int CompactWidth = 200;
  static constexpr int CompactHeight = 108;

  void SetCompact(bool compact);
  bool Compact() const { return compact_; }

  void SetStuckAfter(qint64 ms) { stuckAfterMs_ = ms; }
  // Another card has the same computer and login (another address): the address tells them apart.
  void SetShowAddress(bool on) { showAddress_ = on; }
  bool ShowAddress() const { return showAddress_; }
  // The small text beside the name: the computer when the pupil is named, the address when it
  // has to tell this card from another.
  QString TitleNote() const;
  bool Stuck() const;
  const TPupil& Pupil() const { return *pupil_; }
  // The texts of the card whole, as its tooltip has them.
  QString FullText() const;
  // The server's clock (tests move it).
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

signals:
  void Clicked(const QString& key);
  void RemoveAsked(const QString& key);
  // "Назвать ученика…" or a double click on the name.
  void NameAsked(const QString& key);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

private:
  void PaintCompact(QPainter& p, bool stuck);
  // Paints the name (the computer smaller beside it when the pupil is named); its height.
  int PaintTitle(QPainter& p, int y, int width);
  bool OnName(const QPoint& at) const;

  bool compact_ = false;
  bool showAddress_ = false;
  // A click on the name waits to see whether it is the first of a double click.
  QTimer nameClick_;
  // Kept while the card lives: the roster may drop the pupil first.
  std::shared_ptr<const TPupil> pupil_;
  qint64 stuckAfterMs_ = 10 * 60 * 1000;
};

} // namespace tarvel
