/*
 * Builds a separate top-level window for one pupil of the class roster, found again by its key on
 * every refresh: the monitor picture on the left above a rich-text status label, and on the right
 * a vertical splitter with the program text over a table of the pupil's tasks. Refresh reads the
 * pupil from the roster and refills every part. The constructor calls it once, and after that the
 * roster's PupilChanged signal for this key starts a 250 ms single-shot timer, so a burst of
 * messages leads to a single redraw.
 */
#include "PupilWindow.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>

#include "CardText.h"
#include "ClassRoster.h"
#include "LessonArchive.h"
#include "PupilCard.h"

namespace tarvel {

namespace {
// The label is fixed to this size and SharpMonitor fits the pupil's monitor into the same box, so
// the layout does not move as pictures of other sizes arrive.
constexpr QSize LargeMonitor{480, 432};

// An invalid time shows as an empty cell.
QString Time(const QDateTime& t) {
  return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : QString();
}
} // namespace

TPupilWindow::TPupilWindow(TClassRoster& roster, const QString& key, QWidget* parent)
    : QWidget(parent, Qt::Window), roster_(roster), key_(key) {
  // The roster is held by reference, so it must outlive the window.
  resize(1000, 640);
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  MonitorLabel.setFixedSize(LargeMonitor);
  MonitorLabel.setAlignment(Qt::AlignCenter);
  MonitorLabel.setStyleSheet(QStringLiteral("background: #e8e8e8"));
  left->addWidget(&MonitorLabel);
  StatusLabel.setWordWrap(true);
  StatusLabel.setTextFormat(Qt::RichText); // built below with every pupil's text escaped
  StatusLabel.setTextInteractionFlags(Qt::TextSelectableByMouse);
  StatusLabel.setAlignment(Qt::AlignTop | Qt::AlignLeft);
  left->addWidget(&StatusLabel, 1);
  layout->addLayout(left);

  auto* split = new QSplitter(Qt::Vertical, this);
  ProgramText.setReadOnly(true);
  ProgramText.setLineWrapMode(QPlainTextEdit::NoWrap);
  ProgramText.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  split->addWidget(&ProgramText);
  History.setHeaderLabels({QStringLiteral("Задание"), QStringLiteral("Тип"),
                           QStringLiteral("Выдано"), QStringLiteral("Принято"),
                           QStringLiteral("Текст")});
  History.setRootIsDecorated(false);
  History.header()->setStretchLastSection(true);
  split->addWidget(&History);
  layout->addWidget(split, 1);

  // While this timer runs, further changes of the pupil are ignored, so Refresh runs at most once
  // per 250 ms however often the pupil writes.
  refresh_.setSingleShot(true);
  refresh_.setInterval(250);
  connect(&refresh_, &QTimer::timeout, this, &TPupilWindow::Refresh);
  connect(&roster, &TClassRoster::PupilChanged, this, [this](const QString& changed) {
    // Only this pupil's changes count, and only while the window is visible: a hidden window keeps
    // what it last showed until Refresh is called again.
    if (changed == key_ && isVisible() && !refresh_.isActive()) refresh_.start();
  });
  // Filled before it is first shown, so the window never opens empty.
  Refresh();
}

void TPupilWindow::Refresh() {
  const TPupil* p = roster_.Pupil(key_);
  // A pupil no longer in the roster leaves the window as it last was.
  if (!p) return;
  // A direct call makes a pending timed refresh needless.
  refresh_.stop();
  setWindowTitle(QStringLiteral("Ученик: %1, адрес %2").arg(p->Title(), p->Address));
  MonitorLabel.setPixmap(QPixmap::fromImage(SharpMonitor(p->FullMonitor(), LargeMonitor)));
  // Neither accepted nor refused: no check has come yet. Only the refused case carries the pupil's
  // reason, escaped and wrapped in a red span; the verdict is already markup, so it is not escaped
  // again below.
  QString verdict = QStringLiteral("проверок ещё не было");
  if (p->Verdict == QLatin1String("accepted"))
    verdict = QStringLiteral("задание %1 принято").arg(p->VerdictTask);
  else if (p->Verdict == QLatin1String("refused"))
    verdict = QStringLiteral("<span style='color:#c01010'>задание %1 не принято: %2</span>")
                  .arg(QString::number(p->VerdictTask), p->Reason.toHtmlEscaped());
  // The state and the run's own message ("Ok" twice says nothing more).
  const QString run = p->Message.isEmpty() || p->Message == p->State
                          ? p->State
                          : p->State + QStringLiteral(": ") + p->Message;
  StatusLabel.setText(
      QStringLiteral("<b>Задание %1</b> (%2): %3<br>Решено заданий: %4<br>Последняя "
                     "проверка: %5<br>Программа: %6<br>Адрес: %7 (сам себя называет %8)")
          // In one pass: a pupil's text holding "%5" is not taken for a place to fill.
          .arg(QString::number(p->Task), KindTitle(p->Kind).toHtmlEscaped(),
               p->Text.toHtmlEscaped(), QString::number(p->Done), verdict, run.toHtmlEscaped(),
               p->Address.toHtmlEscaped(), p->ReportedAddress.toHtmlEscaped()));
  // Setting the text only when it differs keeps the teacher's scroll position and selection when a
  // refresh brings the same program.
  if (ProgramText.toPlainText() != p->Program) ProgramText.setPlainText(p->Program);
  // The table is rebuilt whole each time from the pupil's history.
  History.clear();
  for (const TTaskHistoryEntry& h : p->History) {
    auto* item = new QTreeWidgetItem(
        {QString::number(h.Task), KindTitle(h.Kind), Time(h.Started), Time(h.Accepted), h.Text});
    item->setToolTip(4, PlainTip(h.Text)); // the whole text, never read as markup
    History.addTopLevelItem(item);
  }
}

} // namespace tarvel
