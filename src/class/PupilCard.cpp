/*
 * Draws one pupil's card for the teacher's class view and turns clicks on it into signals carrying
 * the pupil's key. The card holds a shared, read-only pupil and repaints it from that each time.
 * Full size gives the title, the monitor picture and wrapped lines for task, count, verdict,
 * activity and stuck time. Compact size puts a small monitor with short lines beside it. A click
 * on the name line waits one double-click interval so that a double click can ask for naming
 * instead of opening the pupil; the tooltip and context menu give the full text and naming or
 * removal.
 */
#include "PupilCard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <algorithm>

#include "CardText.h"
#include "ClassRoster.h"

namespace tarvel {

namespace {
// Margin in pixels around the content; OnName also uses it as the top of the name line.
constexpr int Pad = 8;
const QColor RefusedColor(0xC0, 0x10, 0x10);
const QColor AcceptedColor(0x10, 0x80, 0x20);
const QColor StuckColor(0xE0, 0x30, 0x30);
const QColor UnconfirmedColor(0xB0, 0x50, 0xC0); // accepted by the workbench, not by the server

// The total is raised to the unconfirmed count, so 3 unconfirmed with Done 2 reads "3 из 3", never
// more unconfirmed than solved.
QString UnconfirmedText(const TPupil& pupil, const QList<const TTaskHistoryEntry*>& unconfirmed) {
  return QStringLiteral("Не подтверждено: %1 из %2")
      .arg(unconfirmed.size())
      .arg(std::max<qsizetype>(pupil.Done, unconfirmed.size()));
}

// The last verdict is an acceptance the server did not confirm.
bool VerdictUnconfirmed(const TPupil& pupil, const QList<const TTaskHistoryEntry*>& unconfirmed) {
  // Matches by task number only, so any unconfirmed entry for the verdict's task marks the
  // verdict.
  return std::any_of(unconfirmed.begin(), unconfirmed.end(),
                     [&pupil](const TTaskHistoryEntry* h) { return h->Task == pupil.VerdictTask; });
}
} // namespace

// Enlarges the monitor by the largest whole factor that fits the box, without smoothing, so its
// pixels stay sharp: 40x30 in a 160x100 box gets min(4, 3) = 3 and is drawn 120x90. When the
// picture is larger than the box in either side, the factor is 0 and the picture is shrunk
// smoothly instead, keeping its proportions.
QImage SharpMonitor(const QImage& monitor, const QSize& box) {
  if (monitor.isNull()) return {};
  const int scale = std::min(box.width() / monitor.width(), box.height() / monitor.height());
  if (scale < 1) return monitor.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return monitor.scaled(monitor.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A negative span shows as 0 s. From an hour on, minutes are the remainder: 3725000 ms is 3725 s,
// giving "1 ч 2 мин".
QString SinceText(qint64 ms) {
  const qint64 s = std::max<qint64>(0, ms / 1000);
  if (s < 60) return QStringLiteral("%1 с").arg(s);
  if (s < 3600) return QStringLiteral("%1 мин").arg(s / 60);
  return QStringLiteral("%1 ч %2 мин").arg(s / 3600).arg(s / 60 % 60);
}

// The size is fixed, full by default; the single-shot timer holds a pending single click on the
// name, which fires Clicked when it runs out.
TPupilCard::TPupilCard(std::shared_ptr<const TPupil> pupil, QWidget* parent)
    : QWidget(parent), pupil_(std::move(pupil)) {
  setFixedSize(CardWidth, CardHeight);
  setCursor(Qt::PointingHandCursor);
  nameClick_.setSingleShot(true);
  connect(&nameClick_, &QTimer::timeout, this, [this] { emit Clicked(pupil_->Key); });
}

// Only the size changes here; the next paint picks its layout from compact_.
void TPupilCard::SetCompact(bool compact) {
  compact_ = compact;
  setFixedSize(compact ? CompactWidth : CardWidth, compact ? CompactHeight : CardHeight);
  update();
}

// Builds the tooltip's text, which has every text whole where painted lines may be cut. The first
// line leads with the name only when one is set. The check text of each unconfirmed entry is shown
// past the length of NotConfirmedText, dropping that leading part.
QString TPupilCard::FullText() const {
  const TPupil& p = *pupil_;
  QStringList lines{p.Name.isEmpty() ? p.Computer() + QStringLiteral(", адрес ") + p.Address
                                     : p.Name + QStringLiteral(", ") + p.Computer() +
                                           QStringLiteral(", адрес ") + p.Address};
  const auto unconfirmed = p.Unconfirmed();
  if (p.Task > 0) lines << QStringLiteral("Задание %1: %2").arg(QString::number(p.Task), p.Text);
  if (p.Verdict == QLatin1String("refused"))
    lines << QStringLiteral("Задание %1 не принято: %2")
                 .arg(QString::number(p.VerdictTask),
                      p.Reason.isEmpty() ? QStringLiteral("причина не указана") : p.Reason);
  else if (p.Verdict == QLatin1String("accepted"))
    lines << QStringLiteral("Задание %1 принято").arg(p.VerdictTask) + p.CheckNote(p.VerdictTask);
  lines << QStringLiteral("Решено заданий: %1").arg(p.Done);
  if (!unconfirmed.isEmpty()) lines << UnconfirmedText(p, unconfirmed);
  for (const TTaskHistoryEntry* h : unconfirmed)
    lines << QStringLiteral("Задание %1 сервер не подтвердил: %2")
                 .arg(QString::number(h->Task), h->Check.mid(NotConfirmedText.size()));
  lines << QStringLiteral(
      "Щелчок открывает окно ученика, двойной щелчок по имени называет ученика, "
      "правая кнопка - меню");
  return lines.join(QLatin1Char('\n'));
}

// The tooltip text is built from the pupil at the moment it shows, so it matches the latest state.
bool TPupilCard::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    // A host name or a reason with markup in it is shown as the characters it is.
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), PlainTip(FullText()), this);
    return true;
  }
  return QWidget::event(e);
}

void TPupilCard::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  // The key is captured by value, so each action's signal names this pupil.
  const QString key = pupil_->Key;
  menu.addAction(QStringLiteral("Назвать ученика…"), this, [this, key] { emit NameAsked(key); });
  menu.addAction(QStringLiteral("Убрать карточку"), this, [this, key] { emit RemoveAsked(key); });
  menu.exec(e->globalPos());
}

// Stuckness is worked out afresh from the current time and the card's threshold on every call.
bool TPupilCard::Stuck() const { return pupil_->Stuck(Now(), stuckAfterMs_); }

// Any point above the top margin plus one bold line plus 2 pixels counts as the name, whatever its
// x.
bool TPupilCard::OnName(const QPoint& at) const {
  QFont bold = font();
  bold.setBold(true);
  return at.y() < Pad + QFontMetrics(bold).height() + 2;
}

void TPupilCard::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Other buttons, and a release outside the card (after dragging off it), do nothing.
  if (event->button() != Qt::LeftButton || !rect().contains(at)) return;
  // On the name the click is only timed; Clicked comes when the timer ends without a double click.
  if (OnName(at))
    nameClick_.start(QApplication::doubleClickInterval());
  else
    emit Clicked(pupil_->Key);
}

// Stopping the timer cancels the pending single click, so a double click on the name asks for a
// name without also opening the pupil.
void TPupilCard::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !OnName(event->position().toPoint())) return;
  nameClick_.stop();
  emit NameAsked(pupil_->Key);
}

// With the address hidden, an unnamed pupil gets no note; with it shown, the computer is added
// only when a name is set.
QString TPupilCard::TitleNote() const {
  const TPupil& p = *pupil_;
  if (!showAddress_) return p.Name.isEmpty() ? QString() : p.Computer();
  return p.Name.isEmpty() ? p.Address : p.Computer() + QStringLiteral(", ") + p.Address;
}

// The note is drawn first, right-aligned in a smaller font and allowed half the width. The bold
// title is then elided into what remains, less a 6-pixel gap. Returns one bold line's height.
int TPupilCard::PaintTitle(QPainter& p, int y, int w) {
  QFont bold = font();
  bold.setBold(true);
  const QFontMetrics fmBold(bold);
  int nameWidth = w;
  if (const QString note = TitleNote(); !note.isEmpty()) {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QFontMetrics fm(small);
    const QString shown = ElideWords(note, small, w / 2);
    p.setFont(small);
    p.setPen(palette().placeholderText().color());
    p.drawText(QRect(Pad, y, w, fmBold.height()), Qt::AlignRight | Qt::AlignVCenter, shown);
    nameWidth = w - fm.horizontalAdvance(shown) - 6;
  }
  p.setFont(bold);
  p.setPen(palette().text().color());
  p.drawText(Pad, y + fmBold.ascent(), ElideWords(pupil_->Title(), bold, nameWidth));
  return fmBold.height();
}

// Background and border are painted before the layout is chosen, so compact cards also show the
// stuck red.
void TPupilCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QDateTime now = Now();
  const bool stuck = Stuck();
  p.fillRect(rect(), stuck ? QColor(0xFF, 0xEC, 0xEC) : palette().base().color());
  p.setPen(QPen(stuck ? StuckColor : palette().mid().color(), stuck ? 3 : 1));
  p.drawRect(rect().adjusted(1, 1, -2, -2));

  if (compact_) return PaintCompact(p, stuck);

  const int w = width() - 2 * Pad;
  int y = Pad;
  QFont bold = font();
  bold.setBold(true);
  y += PaintTitle(p, y, w) + 4;

  // The box spans the content width at MonitorBox's height; the grey shows wherever the centred
  // picture does not reach.
  const QRect box(Pad, y, w, MonitorBox.height());
  p.fillRect(box, QColor(0xE8, 0xE8, 0xE8));
  const QImage shown = SharpMonitor(pupil_->Monitor, box.size());
  if (!shown.isNull())
    p.drawImage(box.x() + (box.width() - shown.width()) / 2,
                box.y() + (box.height() - shown.height()) / 2, shown);
  y += box.height() + 4;

  // Each text takes the lines it needs up to its share, wrapped at words; the last line it may
  // have ends with "…" after a whole word. The tooltip has every text whole.
  auto lines = [&](const QString& text, int count, const QColor& color, const QFont& f) {
    p.setPen(color);
    // A single line draws in FitFont's font but advances by the given font's height, so every
    // one-line row takes the same room.
    if (count == 1) {
      const QFont fitted = FitFont(text, f, w);
      p.setFont(fitted);
      const QFontMetrics fm(fitted);
      p.drawText(Pad, y + fm.ascent(), ElideWords(text, fitted, w));
      y += QFontMetrics(f).height();
      return;
    }
    p.setFont(f);
    const QFontMetrics fm(f);
    // Several lines keep the given font and advance once per line FitLines returns, up to count.
    for (const QString& line : FitLines(text, f, w, count)) {
      p.drawText(Pad, y + fm.ascent(), line);
      y += fm.height();
    }
  };
  const QColor text = palette().text().color();
  lines(pupil_->Task > 0 ? QStringLiteral("Задание %1").arg(pupil_->Task)
                         : QStringLiteral("Задания ещё нет"),
        1, text, bold);
  // The task text and a refusal's reason take a third line when the card has room for it beside
  // the lines that always come (two of text, the count, two of verdict, the activity, the mark).
  int spare = (height() - Pad - y) / QFontMetrics(font()).height() - (6 + (stuck ? 2 : 0));
  // The third line is taken only when the text really wraps into three.
  const int textLines = spare > 0 && FitLines(pupil_->Text, font(), w, 3).size() == 3 ? 3 : 2;
  spare -= textLines - 2;
  lines(pupil_->Text, textLines, text, font());
  const auto unconfirmed = pupil_->Unconfirmed();
  if (unconfirmed.isEmpty())
    lines(QStringLiteral("Решено заданий: %1").arg(pupil_->Done), 1, text, font());
  else
    lines(UnconfirmedText(*pupil_, unconfirmed), 1, UnconfirmedColor, bold);
  const bool verdictUnconfirmed = VerdictUnconfirmed(*pupil_, unconfirmed);
  // An accepted verdict on an unconfirmed task is spelled out in the unconfirmed colour. A refusal
  // takes a third line only while spare is still above zero.
  if (pupil_->Verdict == QLatin1String("accepted") && verdictUnconfirmed)
    lines(QStringLiteral("Задание %1 принято, сервер не подтвердил").arg(pupil_->VerdictTask), 2,
          UnconfirmedColor, font());
  else if (pupil_->Verdict == QLatin1String("accepted"))
    lines(QStringLiteral("Задание %1 принято").arg(pupil_->VerdictTask), 2, AcceptedColor, font());
  else if (pupil_->Verdict == QLatin1String("refused"))
    lines(QStringLiteral("Не принято: ") +
              (pupil_->Reason.isEmpty() ? QStringLiteral("причина не указана") : pupil_->Reason),
          spare > 0 ? 3 : 2, RefusedColor, font());
  else
    lines(QStringLiteral("Проверок ещё не было"), 2, palette().mid().color(), font());
  // All times are measured to the same now taken at the start of painting, so they agree.
  lines(QStringLiteral("Активность: %1 назад").arg(SinceText(pupil_->LastActivity.msecsTo(now))), 1,
        text, font());
  if (stuck) {
    // Stuck time runs from the last accepted solution, or from when the pupil was first seen if
    // none was accepted.
    const QDateTime since =
        pupil_->LastAccepted.isValid() ? pupil_->LastAccepted : pupil_->FirstSeen;
    // The time is kept on one line when the card wraps the text.
    lines(QStringLiteral("Нет решённых заданий %1")
              .arg(SinceText(since.msecsTo(now)).replace(QLatin1Char(' '), QChar(0xA0))),
          2, StuckColor, bold);
  }
}

// The name over the monitor at its own size, the task, the last verdict and the stuck time beside.
void TPupilCard::PaintCompact(QPainter& p, bool stuck) {
  // The compact layout starts 2 pixels higher and uses a fixed 80x72 monitor box; the text column
  // begins 6 pixels right of it.
  const QDateTime now = Now();
  const int w = width() - 2 * Pad;
  int y = Pad - 2;
  y += PaintTitle(p, y, w) + 2;
  const QSize box(80, 72);
  p.fillRect(QRect(QPoint(Pad, y), box), QColor(0xE8, 0xE8, 0xE8));
  const QImage shown = SharpMonitor(pupil_->Monitor, box);
  if (!shown.isNull())
    p.drawImage(Pad + (box.width() - shown.width()) / 2, y + (box.height() - shown.height()) / 2,
                shown);
  const int x = Pad + box.width() + 6;
  const int tw = width() - Pad - x;
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.9);
  p.setFont(small);
  const QFontMetrics fm(small);
  // y always advances by rows full lines, even when FitLines returns fewer, so later lines keep
  // fixed places.
  auto line = [&](const QString& text, const QColor& color, int rows = 1) {
    p.setPen(color);
    const QRect r(x, y, tw, fm.height() * rows);
    int row = 0;
    for (const QString& shown : FitLines(text, small, tw, rows)) {
      p.drawText(r.x(), y + row * fm.height() + fm.ascent(), shown);
      ++row;
    }
    y += r.height();
  };
  const QColor text = palette().text().color();
  line(pupil_->Task > 0 ? QStringLiteral("Задание %1").arg(pupil_->Task)
                        : QStringLiteral("Задания ещё нет"),
       text);
  const auto unconfirmed = pupil_->Unconfirmed();
  if (unconfirmed.isEmpty())
    line(QStringLiteral("Решено: %1").arg(pupil_->Done), text);
  else
    line(QStringLiteral("Не подтв.: %1").arg(unconfirmed.size()), UnconfirmedColor);
  if (pupil_->Verdict == QLatin1String("accepted"))
    line(QStringLiteral("№%1 принято").arg(pupil_->VerdictTask),
         VerdictUnconfirmed(*pupil_, unconfirmed) ? UnconfirmedColor : AcceptedColor);
  else if (pupil_->Verdict == QLatin1String("refused"))
    line(QStringLiteral("№%1 не принято").arg(pupil_->VerdictTask), RefusedColor);
  else
    line(QStringLiteral("Проверок нет"), palette().mid().color());
  if (stuck) {
    const QDateTime since =
        pupil_->LastAccepted.isValid() ? pupil_->LastAccepted : pupil_->FirstSeen;
    // Here the time keeps ordinary spaces and may wrap into the second row.
    line(QStringLiteral("Без решённых %1").arg(SinceText(since.msecsTo(now))), StuckColor, 2);
  } else {
    // Activity is shown only when the pupil is not stuck; the stuck time takes its row otherwise.
    line(QStringLiteral("%1 назад").arg(SinceText(pupil_->LastActivity.msecsTo(now))), text);
  }
}

} // namespace tarvel
