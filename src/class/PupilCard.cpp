#include "PupilCard.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <algorithm>

#include "ClassRoster.h"

namespace tarvel {

namespace {
constexpr int Pad = 8;
const QColor RefusedColor(0xC0, 0x10, 0x10);
const QColor AcceptedColor(0x10, 0x80, 0x20);
const QColor StuckColor(0xE0, 0x30, 0x30);
const QColor UnconfirmedColor(0xB0, 0x50, 0xC0); // accepted by the workbench, not by the server
} // namespace

QImage SharpMonitor(const QImage& monitor, const QSize& box) {
  if (monitor.isNull()) return {};
  const int scale = std::min(box.width() / monitor.width(), box.height() / monitor.height());
  if (scale < 1) return monitor.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return monitor.scaled(monitor.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QString SinceText(qint64 ms) {
  const qint64 s = std::max<qint64>(0, ms / 1000);
  if (s < 60) return QStringLiteral("%1 с").arg(s);
  if (s < 3600) return QStringLiteral("%1 мин").arg(s / 60);
  return QStringLiteral("%1 ч %2 мин").arg(s / 3600).arg(s / 60 % 60);
}

TPupilCard::TPupilCard(std::shared_ptr<const TPupil> pupil, QWidget* parent)
    : QWidget(parent), pupil_(std::move(pupil)) {
  setFixedSize(CardWidth, CardHeight);
  setCursor(Qt::PointingHandCursor);
}

QString TPupilCard::FullText() const {
  const TPupil& p = *pupil_;
  QStringList lines{p.Title() + QStringLiteral(", адрес ") + p.Address};
  if (p.Task > 0) lines << QStringLiteral("Задание %1: %2").arg(QString::number(p.Task), p.Text);
  if (p.Verdict == QLatin1String("refused"))
    lines << QStringLiteral("Задание %1 не принято: %2")
                 .arg(QString::number(p.VerdictTask),
                      p.Reason.isEmpty() ? QStringLiteral("причина не указана") : p.Reason);
  else if (p.Verdict == QLatin1String("accepted"))
    lines << QStringLiteral("Задание %1 принято").arg(p.VerdictTask);
  for (const TTaskHistoryEntry* h : p.Unconfirmed())
    lines << QStringLiteral("Задание %1 сервер не подтвердил: %2")
                 .arg(QString::number(h->Task), h->Check.mid(NotConfirmedText.size()));
  lines << QStringLiteral("Щелчок открывает окно ученика, правая кнопка убирает карточку");
  return lines.join(QLatin1Char('\n'));
}

bool TPupilCard::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), FullText(), this);
    return true;
  }
  return QWidget::event(e);
}

void TPupilCard::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  const QString key = pupil_->Key;
  menu.addAction(QStringLiteral("Убрать карточку"), this, [this, key] { emit RemoveAsked(key); });
  menu.exec(e->globalPos());
}

bool TPupilCard::Stuck() const { return pupil_->Stuck(Now(), stuckAfterMs_); }

void TPupilCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Clicked(pupil_->Key);
}

void TPupilCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QDateTime now = Now();
  const bool stuck = Stuck();
  p.fillRect(rect(), stuck ? QColor(0xFF, 0xEC, 0xEC) : palette().base().color());
  p.setPen(QPen(stuck ? StuckColor : palette().mid().color(), stuck ? 3 : 1));
  p.drawRect(rect().adjusted(1, 1, -2, -2));

  const int w = width() - 2 * Pad;
  int y = Pad;
  QFont bold = font();
  bold.setBold(true);
  p.setFont(bold);
  p.setPen(palette().text().color());
  const QFontMetrics fmBold(bold);
  p.drawText(Pad, y + fmBold.ascent(), fmBold.elidedText(pupil_->Title(), Qt::ElideRight, w));
  y += fmBold.height() + 4;

  const QRect box(Pad, y, w, MonitorBox.height());
  p.fillRect(box, QColor(0xE8, 0xE8, 0xE8));
  const QImage shown = SharpMonitor(pupil_->Monitor, box.size());
  if (!shown.isNull())
    p.drawImage(box.x() + (box.width() - shown.width()) / 2,
                box.y() + (box.height() - shown.height()) / 2, shown);
  y += box.height() + 4;

  const QFontMetrics fm(font());
  auto lines = [&](const QString& text, int count, const QColor& color, const QFont& f) {
    p.setFont(f);
    p.setPen(color);
    const QRect r(Pad, y, w, QFontMetrics(f).height() * count);
    p.drawText(r, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    y += r.height();
  };
  const QColor text = palette().text().color();
  lines(pupil_->Task > 0 ? QStringLiteral("Задание %1").arg(pupil_->Task)
                         : QStringLiteral("Задания ещё нет"),
        1, text, bold);
  lines(fm.elidedText(pupil_->Text, Qt::ElideRight, w * 2 - fm.averageCharWidth() * 4), 2, text,
        font());
  const auto unconfirmed = pupil_->Unconfirmed();
  if (unconfirmed.isEmpty())
    lines(QStringLiteral("Решено заданий: %1").arg(pupil_->Done), 1, text, font());
  else
    lines(QFontMetrics(bold).elidedText(QStringLiteral("Не подтверждено: %1 из %2")
                                            .arg(unconfirmed.size())
                                            .arg(std::max<qsizetype>(pupil_->Done,
                                                                     unconfirmed.size())),
                                        Qt::ElideRight, w),
          1, UnconfirmedColor, bold);
  const bool verdictUnconfirmed =
      std::any_of(unconfirmed.begin(), unconfirmed.end(),
                  [this](const TTaskHistoryEntry* h) { return h->Task == pupil_->VerdictTask; });
  if (pupil_->Verdict == QLatin1String("accepted") && verdictUnconfirmed)
    lines(QStringLiteral("Задание %1 принято, сервер не подтвердил").arg(pupil_->VerdictTask), 2,
          UnconfirmedColor, font());
  else if (pupil_->Verdict == QLatin1String("accepted"))
    lines(QStringLiteral("Задание %1 принято").arg(pupil_->VerdictTask), 2, AcceptedColor, font());
  else if (pupil_->Verdict == QLatin1String("refused"))
    lines(fm.elidedText(QStringLiteral("Не принято: ") + (pupil_->Reason.isEmpty()
                                                              ? QStringLiteral("причина не указана")
                                                              : pupil_->Reason),
                        Qt::ElideRight, w * 2 - fm.averageCharWidth() * 4),
          2, RefusedColor, font());
  else
    lines(QStringLiteral("Проверок ещё не было"), 2, palette().mid().color(), font());
  lines(QStringLiteral("Активность: %1 назад").arg(SinceText(pupil_->LastActivity.msecsTo(now))), 1,
        text, font());
  if (stuck) {
    const QDateTime since =
        pupil_->LastAccepted.isValid() ? pupil_->LastAccepted : pupil_->FirstSeen;
    lines(QStringLiteral("Нет решённых заданий %1").arg(SinceText(since.msecsTo(now))), 2,
          StuckColor, bold);
  }
}

} // namespace tarvel
