/*
 * Builds the "Итоги урока" table from a lesson archive and the tab that shows, sorts, saves and
 * prints it. TSummaryModel::Refresh copies each archived pupil into a row and gathers the task
 * columns from the pupils' cells and the places of the lesson's plan, naming each column by the
 * kind most pupils had there. data() then serves each cell's display text, sort key, colour and
 * tip. TSummaryProxy compares strings naturally. TSummaryTab feeds the model through the proxy
 * into the table and lets the teacher switch between the current archive and an earlier kept
 * lesson. It exports the proxy's rows in their on-screen order as CSV, printed HTML or PDF, and
 * builds a term table by reopening every kept lesson. Names and plan places appear only when the
 * NameOf and PlanOf hooks are set.
 */
#include "LessonSummary.h"

#include <QBrush>
#include <QFileInfo>
#include <algorithm>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <QVBoxLayout>

#include "CardText.h"
#include "ClassTab.h"
#include "PupilCard.h"

namespace tarvel {

namespace {
const QColor AcceptedBack(0xDD, 0xF4, 0xDD);
const QColor RefusedBack(0xFA, 0xDD, 0xDD);
// The sort key of a task cell the pupil never reached. Refused cells sort at NoSort / 2 plus their
// refusals and accepted cells at their attempt number, so in ascending order accepted cells come
// first, then refused ones, then empty ones.
constexpr int NoSort = 1000000;

// SinceText takes milliseconds, so the seconds worked are scaled by 1000 before the text is made.
QString Minutes(qint64 seconds) { return SinceText(seconds * 1000); }
} // namespace

TSummaryModel::TSummaryModel(const TLessonArchive& archive, QObject* parent)
    : QAbstractTableModel(parent), archive_(&archive) {}

// Only a pointer is kept, so the archive must outlive the model or be replaced first. The rows are
// rebuilt at once for the new lesson.
void TSummaryModel::SetArchive(const TLessonArchive& archive) {
  archive_ = &archive;
  Refresh();
}

// Everything is rebuilt inside one model reset, so attached views and the proxy drop their old
// indexes instead of pointing at rows that moved.
void TSummaryModel::Refresh() {
  beginResetModel();
  rows_.clear();
  // Besides counting kinds, this map gathers every task number any pupil reached. Its keys become
  // the task columns.
  QMap<int, QMap<int, int>> kindCounts; // task: kind: pupils
  QList<int> plan;
  for (const TLessonPupil& p : archive_->Pupils()) {
    // Cells, counts and times are the archive's, kept as attempts came: nothing is recounted.
    TRow row{p, NameOf ? NameOf(p.Host.isEmpty() ? p.Address : p.Host, p.Login) : QString(),
             p.Cells, p.AcceptedTasks, 0};
    // The time worked runs from the first sighting to the last attempt. With no valid attempt it
    // is zero, and the clamp to 0 keeps a negative span out of the Seconds column.
    const QDateTime last = p.LastAttempt.isValid() ? std::max(p.FirstSeen, p.LastAttempt)
                                                   : p.FirstSeen;
    row.Seconds = std::max<qint64>(0, p.FirstSeen.secsTo(last));
    for (auto it = row.Cells.cbegin(); it != row.Cells.cend(); ++it)
      ++kindCounts[it.key()][it->Kind];
    rows_ << row;
  }
  // PlanOf takes an address, so the plan is read for the first pupil's computer. With no pupils an
  // empty address is passed. Without a lesson identity no plan is asked for.
  if (PlanOf && !archive_->LessonId().isEmpty())
    plan = PlanOf(archive_->LessonId(), archive_->Pupils().isEmpty()
                                            ? QString()
                                            : archive_->Pupils().first().Address);
  // Touching each plan place adds it as a column even when no pupil has reached it yet. Its kind
  // count stays empty.
  for (int place = 1; place <= plan.size(); ++place) kindCounts[place];
  // QMap keys come out sorted, so columns run in task-number order: plan places first, then any
  // higher task a pupil reached.
  tasks_ = kindCounts.keys();
  kinds_.clear();
  for (auto it = kindCounts.cbegin(); it != kindCounts.cend(); ++it) {
    // The header kind starts as the plan's kind at that place, or 0 past the plan. Any kind with
    // more pupils than the best so far replaces it, so the plan's kind survives only where nobody
    // reached the task. Example: counts {2: 4, 3: 4} give kind 2, because kind 3 does not exceed
    // 4. Counts {5: 1} under a plan kind of 2 give kind 5.
    int best = it.key() <= plan.size() ? plan[it.key() - 1] : 0, most = 0;
    for (auto k = it->cbegin(); k != it->cend(); ++k)
      if (k.value() > most) best = k.key(), most = k.value();
    kinds_.insert(it.key(), best);
  }
  endResetModel();
}

int TSummaryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int TSummaryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FixedColumns + int(tasks_.size());
}

// An accepted cell shows the attempt it was accepted at and the time. Otherwise a cell with
// refusals shows their count. A cell with neither gives empty text, and no kind is added to it.
QString TSummaryModel::CellText(const TCell& cell, bool withKind) {
  QString text;
  if (cell.Accepted.isValid())
    text = QStringLiteral("✓ с %1-й попытки, %2")
               .arg(cell.AcceptedAt)
               .arg(cell.Accepted.toString(QStringLiteral("HH:mm")));
  else if (cell.Refused > 0)
    text = QStringLiteral("✗ не принято: %1").arg(cell.Refused);
  if (withKind && !text.isEmpty()) text += QStringLiteral(" (%1)").arg(KindTitle(cell.Kind));
  return text;
}

QString TSummaryModel::TaskHeader(int task) const {
  return QStringLiteral("%1. %2").arg(task).arg(KindTitle(kinds_.value(task)));
}

QVariant TSummaryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  const TRow& row = rows_[index.row()];
  const int column = index.column();
  if (column >= FixedColumns) {
    // QList::value returns 0 for an index out of range, so an unknown column looks up task 0.
    const int task = tasks_.value(column - FixedColumns);
    const auto it = row.Cells.constFind(task);
    // A task the pupil never reached is empty in every role except sorting.
    if (it == row.Cells.cend()) return role == SortRole ? QVariant(NoSort) : QVariant();
    const TCell& cell = *it;
    switch (role) {
    // The kind is written into the cell only when it differs from the kind named in the column
    // header.
    case Qt::DisplayRole: return CellText(cell, cell.Kind != kinds_.value(task));
    // Example sort keys: accepted at the 3rd attempt gives 3; refused twice gives 500002; no cell
    // gives 1000000.
    case SortRole: return cell.Accepted.isValid() ? cell.AcceptedAt : NoSort / 2 + cell.Refused;
    case Qt::BackgroundRole: return QBrush(cell.Accepted.isValid() ? AcceptedBack : RefusedBack);
    case Qt::ToolTipRole:
      // The SPEC comes from the pupil's claim: shown as the characters it is.
      return PlainTip(QStringLiteral("%1\n--task %2").arg(KindTitle(cell.Kind), cell.Spec));
    default: return {};
    }
  }
  QString computer = row.Pupil.Host.isEmpty() ? row.Pupil.Address : row.Pupil.Host;
  if (!row.Pupil.Login.isEmpty()) computer += QStringLiteral(" (%1)").arg(row.Pupil.Login);
  if (!row.Pupil.Host.isEmpty()) computer += QStringLiteral(", ") + row.Pupil.Address;
  // Sorting by name falls back to the computer text, so unnamed pupils still sort among the
  // others. The accepted count and the seconds sort as numbers, not by the minute text shown.
  if (role == SortRole) {
    switch (column) {
    case ColName: return row.Name.isEmpty() ? computer : row.Name;
    case ColComputer: return computer;
    case ColAccepted: return row.Accepted;
    case ColTime: return row.Seconds;
    }
  }
  // Fixed columns have no colour or tip, so every other role gets an invalid value.
  if (role != Qt::DisplayRole) return {};
  switch (column) {
  case ColName: return row.Name;
  case ColComputer: return computer;
  case ColAccepted: return row.Accepted;
  case ColTime: return Minutes(row.Seconds);
  }
  return {};
}

QVariant TSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only column titles are given, since the vertical header is hidden.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
  case ColName: return QStringLiteral("Ученик");
  case ColComputer: return QStringLiteral("Компьютер");
  case ColAccepted: return QStringLiteral("Принято");
  case ColTime: return QStringLiteral("Время работы");
  }
  // Any section after the fixed columns is a task column, titled by its number and its usual kind.
  return TaskHeader(tasks_.value(section - FixedColumns));
}

bool TSummaryProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // When both values are strings they go through NaturalCompare, so "pc2" sorts before "pc10".
  // Numbers and mixed values fall back to the base comparison.
  const QVariant a = left.data(sortRole()), b = right.data(sortRole());
  if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
    return NaturalCompare(a.toString(), b.toString()) < 0;
  return QSortFilterProxyModel::lessThan(left, right);
}

TSummaryTab::TSummaryTab(const TLessonArchive& archive, QWidget* parent)
    : QWidget(parent), Model(archive), archive_(archive), earlier_(archive.Root()) {
  auto* layout = new QVBoxLayout(this);
  InfoLabel.setWordWrap(true);
  auto* top = new QHBoxLayout;
  top->addWidget(&LessonBox);
  top->addWidget(&InfoLabel, 1);
  layout->addLayout(top);
  LessonBox.setToolTip(QStringLiteral("Текущий урок или один из прежних"));
  // activated fires only on the teacher's choice, not when the list is refilled programmatically.
  connect(&LessonBox, &QComboBox::activated, this, [this](int index) { ShowLesson(index); });
  Proxy.setSourceModel(&Model);
  // Sorting goes by SortRole, so attempts and times sort by number rather than by their text.
  Proxy.setSortRole(TSummaryModel::SortRole);
  Proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
  Table.setModel(&Proxy);
  Table.setSortingEnabled(true);
  Table.sortByColumn(TSummaryModel::ColName, Qt::AscendingOrder);
  Table.setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Table.verticalHeader()->hide();
  // Thirty pupils on one screen.
  Table.verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  layout->addWidget(&Table, 1);
  auto* buttons = new QHBoxLayout;
  SaveCsvBtn.setText(QStringLiteral("Сохранить таблицу…"));
  PrintBtn.setText(QStringLiteral("Напечатать…"));
  PdfBtn.setText(QStringLiteral("Сохранить в PDF…"));
  buttons->addWidget(&SaveCsvBtn);
  buttons->addWidget(&PrintBtn);
  buttons->addWidget(&PdfBtn);
  buttons->addStretch(1);
  TermCsvBtn.setText(QStringLiteral("Таблица четверти…"));
  TermPdfBtn.setText(QStringLiteral("Таблица четверти в PDF…"));
  buttons->addWidget(&TermCsvBtn);
  buttons->addWidget(&TermPdfBtn);
  layout->addLayout(buttons);

  // A change is applied only while the tab is visible and showing the current lesson. showEvent
  // refreshes on every show, so changes made while the tab was hidden still appear.
  connect(&archive, &TLessonArchive::Changed, this, [this] {
    if (isVisible() && &Model.Archive() == &archive_) Refresh();
  });
  // Each export button asks for its target through the Ask hook when it is set, else through a
  // save dialog. An empty target, as from a cancelled dialog, does nothing. Whatever the save
  // returns, an error or success, goes to InfoLabel.
  connect(&TermCsvBtn, &QPushButton::clicked, this, [this] {
    const QString target =
        AskTermCsvTarget
            ? AskTermCsvTarget()
            : QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить таблицу четверти"),
                                           QStringLiteral("четверть.csv"),
                                           QStringLiteral("Таблица CSV (*.csv)"));
    if (target.isEmpty()) return;
    const QString error = SaveTermCsv(target);
    InfoLabel.setText(error.isEmpty() ? QStringLiteral("Таблица сохранена: %1").arg(target)
                                      : error);
  });
  connect(&TermPdfBtn, &QPushButton::clicked, this, [this] {
    const QString target =
        AskTermPdfTarget
            ? AskTermPdfTarget()
            : QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить таблицу четверти в PDF"),
                                           QStringLiteral("четверть.pdf"),
                                           QStringLiteral("Документ PDF (*.pdf)"));
    if (target.isEmpty()) return;
    const QString error = SaveTermPdf(target);
    InfoLabel.setText(error.isEmpty() ? QStringLiteral("Таблица сохранена: %1").arg(target)
                                      : error);
  });
  connect(&SaveCsvBtn, &QPushButton::clicked, this, [this] {
    const QString target =
        AskCsvTarget ? AskCsvTarget()
                     : QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить итоги урока"),
                                                    QStringLiteral("итоги урока.csv"),
                                                    QStringLiteral("Таблица CSV (*.csv)"));
    if (target.isEmpty()) return;
    const QString error = SaveCsv(target);
    InfoLabel.setText(error.isEmpty() ? QStringLiteral("Итоги сохранены: %1").arg(target) : error);
  });
  connect(&PdfBtn, &QPushButton::clicked, this, [this] {
    const QString target =
        AskPdfTarget ? AskPdfTarget()
                     : QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить итоги в PDF"),
                                                    QStringLiteral("итоги урока.pdf"),
                                                    QStringLiteral("Документ PDF (*.pdf)"));
    if (target.isEmpty()) return;
    const QString error = SavePdf(target);
    InfoLabel.setText(error.isEmpty() ? QStringLiteral("Итоги сохранены: %1").arg(target) : error);
  });
  connect(&PrintBtn, &QPushButton::clicked, this, [this] {
    // Printed in landscape, the same orientation the PDF saves use.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Напечатать итоги урока"));
    if (dialog.exec() == QDialog::Accepted) Print(printer);
  });
  ListLessons();
  Refresh();
}

void TSummaryTab::showEvent(QShowEvent* event) {
  // The list is reread only while the current lesson is chosen. An earlier lesson on screen keeps
  // its index, since ShowLesson maps that index into kept_.
  if (LessonBox.currentIndex() <= 0) ListLessons();
  Refresh(); // names given since are shown
  QWidget::showEvent(event);
}

void TSummaryTab::ListLessons() {
  // The current lesson's folder is dropped from the kept list. The rest are listed in reverse, so
  // box index i maps to kept_[size - i]. Example: with three kept lessons, index 1 opens kept_[2].
  kept_ = TLessonArchive::KeptLessons(archive_.Root());
  // The current lesson is the first entry, not among the earlier ones.
  kept_.removeIf([this](const TKeptLesson& l) { return l.Folder == archive_.Folder(); });
  LessonBox.clear();
  LessonBox.addItem(QStringLiteral("Текущий урок"));
  for (auto it = kept_.crbegin(); it != kept_.crend(); ++it) LessonBox.addItem(it->Title);
}

void TSummaryTab::ShowLesson(int index) {
  // Index 0, or an index outside the list, shows the current lesson. The max() turns -1 into 0
  // when the box is set.
  if (index <= 0 || index > kept_.size()) {
    Model.SetArchive(archive_);
  } else {
    // Opening replaces whatever earlier_ held. The model then points at it.
    earlier_.Open(kept_[kept_.size() - index]);
    Model.SetArchive(earlier_);
  }
  LessonBox.setCurrentIndex(std::max(0, index));
  Refresh();
}

// The term reads every kept lesson, skips any that has no pupils, and gives each of the others a
// column. Pupils are keyed by the teacher's name, else "login@computer". When one key appears more
// than once in a lesson, the last pupil read fills its cell.
TSummaryTab::TTerm TSummaryTab::Term() const {
  TTerm term;
  QList<TKeptLesson> lessons = TLessonArchive::KeptLessons(archive_.Root());
  QMap<QString, QMap<int, QString>> cells; // pupil: lesson: "accepted of given"
  TLessonArchive reader(archive_.Root());
  for (const TKeptLesson& lesson : lessons) {
    reader.Open(lesson);
    if (reader.Pupils().isEmpty()) continue;
    const int column = int(term.Lessons.size());
    term.Lessons << lesson.Title;
    for (const TLessonPupil& p : reader.Pupils()) {
      const QString name =
          Model.NameOf ? Model.NameOf(p.Host.isEmpty() ? p.Address : p.Host, p.Login) : QString();
      const QString who = name.isEmpty() ? p.Login + QLatin1Char('@') +
                                               (p.Host.isEmpty() ? p.Address : p.Host)
                                         : name;
      // "Given" counts the plan places for the pupil's own address when a plan can be read.
      // Otherwise it counts the tasks the pupil reached. Example: 3 accepted of 5 places gives "3
      // из 5".
      const int given = Model.PlanOf && !lesson.Id.isEmpty()
                            ? int(Model.PlanOf(lesson.Id, p.Address).size())
                            : int(p.Cells.size());
      cells[who][column] = QStringLiteral("%1 из %2").arg(p.AcceptedTasks).arg(given);
    }
  }
  QStringList pupils = cells.keys();
  std::sort(pupils.begin(), pupils.end(),
            [](const QString& a, const QString& b) { return NaturalCompare(a, b) < 0; });
  for (const QString& who : pupils) {
    term.Pupils << who;
    QStringList row;
    // value(c) is empty for a lesson the pupil has no cell in, so every row has one field per
    // lesson.
    for (int c = 0; c < term.Lessons.size(); ++c) row << cells[who].value(c);
    term.Cells << row;
  }
  return term;
}

QString TSummaryTab::SaveTermCsv(const QString& path) const {
  const TTerm term = Term();
  // The BOM marks the text as UTF-8. Fields are quoted by CsvField, joined by ';' and ended with
  // CRLF.
  QString text = QStringLiteral("\uFEFF");
  auto addLine = [&text](const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) quoted << CsvField(f);
    text += quoted.join(QLatin1Char(';')) + QStringLiteral("\r\n");
  };
  addLine(QStringList{QStringLiteral("Ученик")} + term.Lessons);
  for (int r = 0; r < term.Pupils.size(); ++r) addLine(QStringList{term.Pupils[r]} + term.Cells[r]);
  QSaveFile file(path);
  // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as it
  // was.
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
    return QStringLiteral("Не удается сохранить таблицу в %1").arg(path);
  return {};
}

QString TSummaryTab::SaveTermPdf(const QString& path) const {
  const TTerm term = Term();
  QString html = QStringLiteral("<h3>Уроки: принято из выданных</h3><table border=1 "
                                "cellspacing=0 cellpadding=3><tr><th>Ученик</th>");
  // Lesson titles, names and cells are HTML-escaped, so a pupil's text prints as the characters it
  // is.
  for (const QString& l : term.Lessons) html += QStringLiteral("<th>%1</th>").arg(l.toHtmlEscaped());
  html += QStringLiteral("</tr>");
  for (int r = 0; r < term.Pupils.size(); ++r) {
    html += QStringLiteral("<tr><td>%1</td>").arg(term.Pupils[r].toHtmlEscaped());
    for (const QString& c : term.Cells[r]) html += QStringLiteral("<td>%1</td>").arg(c.toHtmlEscaped());
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table>");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageOrientation(QPageLayout::Landscape);
  QTextDocument document;
  document.setHtml(html);
  document.print(&printer);
  // QTextDocument::print reports no error, so success is judged by the written file being
  // non-empty.
  if (QFileInfo(path).size() <= 0) return QStringLiteral("Не удается сохранить таблицу в %1").arg(path);
  return {};
}

void TSummaryTab::Refresh() {
  Model.Refresh();
  // Columns are resized after every refresh, because tasks may have been added.
  Table.resizeColumnsToContents();
  InfoLabel.setText(
      QStringLiteral("Урок с %1: учеников %2, заданий %3. Щелчок по заголовку столбца сортирует.")
          .arg(Model.Archive().Started().toString(QStringLiteral("dd.MM.yyyy HH:mm")))
          .arg(Model.rowCount())
          .arg(Model.Tasks().size()));
}

QString TSummaryTab::SaveCsv(const QString& path) const {
  // Header: the fixed column titles, then two columns per task, its header and its --task form.
  QStringList head;
  for (int c = 0; c < TSummaryModel::FixedColumns; ++c)
    head << Model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  for (int task : Model.Tasks())
    head << Model.TaskHeader(task) << QStringLiteral("Задание %1: --task").arg(task);
  QString text = QStringLiteral("\uFEFF");
  auto addLine = [&text](const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) quoted << CsvField(f);
    text += quoted.join(QLatin1Char(';')) + QStringLiteral("\r\n");
  };
  addLine(head);
  // Rows are written in the proxy's order, as sorted on screen. Because the proxy reorders rows,
  // each one is found in Rows() through mapToSource. Task cells always carry their kind here.
  for (int r = 0; r < Proxy.rowCount(); ++r) {
    const TSummaryModel::TRow& row = Model.Rows()[Proxy.mapToSource(Proxy.index(r, 0)).row()];
    QStringList fields;
    for (int c = 0; c < TSummaryModel::FixedColumns; ++c)
      fields << Proxy.index(r, c).data().toString();
    for (int task : Model.Tasks()) {
      const auto it = row.Cells.constFind(task);
      fields << (it == row.Cells.cend() ? QString() : TSummaryModel::CellText(*it, true))
             << (it == row.Cells.cend() ? QString() : it->Spec);
    }
    addLine(fields);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
    return QStringLiteral("Не удается сохранить итоги в %1").arg(path);
  return {};
}

QString TSummaryTab::Html() const {
  QString html = QStringLiteral("<h3>Итоги урока с %1</h3><table border=1 cellspacing=0 "
                                "cellpadding=3><tr>")
                     .arg(Model.Archive().Started().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
  // Headers and cells are read through the proxy so the print follows the screen's order. Each
  // cell's background brush becomes a bgcolor, so accepted and refused colours print.
  for (int c = 0; c < Proxy.columnCount(); ++c)
    html +=
        QStringLiteral("<th>%1</th>")
            .arg(Proxy.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toHtmlEscaped());
  html += QStringLiteral("</tr>");
  for (int r = 0; r < Proxy.rowCount(); ++r) {
    html += QStringLiteral("<tr>");
    for (int c = 0; c < Proxy.columnCount(); ++c) {
      const QModelIndex i = Proxy.index(r, c);
      const QVariant back = i.data(Qt::BackgroundRole);
      html +=
          QStringLiteral("<td%1>%2</td>")
              .arg(back.isValid()
                       ? QStringLiteral(" bgcolor=\"%1\"").arg(back.value<QBrush>().color().name())
                       : QString(),
                   i.data().toString().toHtmlEscaped());
    }
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}

void TSummaryTab::Print(QPrinter& printer) const {
  QTextDocument document;
  document.setHtml(Html());
  document.print(&printer);
}

QString TSummaryTab::SavePdf(const QString& path) const {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageOrientation(QPageLayout::Landscape);
  Print(printer);
  // As with the term table, an empty or missing file counts as a failed save.
  if (QFileInfo(path).size() <= 0)
    return QStringLiteral("Не удается сохранить итоги в %1").arg(path);
  return {};
}

} // namespace tarvel
