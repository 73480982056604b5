#include "LessonSummary.h"

#include <QBrush>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ClassTab.h"
#include "PupilCard.h"

namespace tarvel {

namespace {
const QColor AcceptedBack(0xDD, 0xF4, 0xDD);
const QColor RefusedBack(0xFA, 0xDD, 0xDD);
constexpr int NoSort = 1000000;

// One spreadsheet field: quoted when it holds the separator, a quote or a line break; a leading
// sign a spreadsheet would take for a formula is kept as text.
QString CsvField(QString value) {
  if (!value.isEmpty() && QStringLiteral("=+-@").contains(value[0]))
    value.prepend(QLatin1Char('\''));
  if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('"')) ||
      value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
    return QLatin1Char('"') + value.replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
  return value;
}

QString Minutes(qint64 seconds) { return SinceText(seconds * 1000); }
} // namespace

TSummaryModel::TSummaryModel(const TLessonArchive& archive, QObject* parent)
    : QAbstractTableModel(parent), archive_(archive) {}

void TSummaryModel::Refresh() {
  beginResetModel();
  rows_.clear();
  QMap<int, QMap<int, int>> kindCounts; // task: kind: pupils
  for (const TLessonPupil& p : archive_.Pupils()) {
    TRow row{
        p, NameOf ? NameOf(p.Host.isEmpty() ? p.Address : p.Host, p.Login) : QString(), {}, 0, 0};
    QDateTime last = p.FirstSeen;
    for (const TAttempt& a : p.Attempts) {
      if (a.Task <= 0) continue;
      TCell& cell = row.Cells[a.Task];
      if (cell.Accepted.isValid()) continue; // a run after acceptance changes nothing
      cell.Kind = a.Kind;
      ++cell.Attempts;
      cell.Spec = a.Spec;
      if (a.Accepted) {
        cell.Accepted = a.Time;
        cell.AcceptedAt = cell.Attempts;
        ++row.Accepted;
      } else {
        ++cell.Refused;
      }
      last = std::max(last, a.Time);
    }
    for (auto it = row.Cells.cbegin(); it != row.Cells.cend(); ++it)
      ++kindCounts[it.key()][it->Kind];
    row.Seconds = std::max<qint64>(0, p.FirstSeen.secsTo(last));
    rows_ << row;
  }
  tasks_ = kindCounts.keys();
  kinds_.clear();
  for (auto it = kindCounts.cbegin(); it != kindCounts.cend(); ++it) {
    int best = 0, most = 0;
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
    const int task = tasks_.value(column - FixedColumns);
    const auto it = row.Cells.constFind(task);
    if (it == row.Cells.cend()) return role == SortRole ? QVariant(NoSort) : QVariant();
    const TCell& cell = *it;
    switch (role) {
    case Qt::DisplayRole: return CellText(cell, cell.Kind != kinds_.value(task));
    case SortRole: return cell.Accepted.isValid() ? cell.AcceptedAt : NoSort / 2 + cell.Refused;
    case Qt::BackgroundRole: return QBrush(cell.Accepted.isValid() ? AcceptedBack : RefusedBack);
    case Qt::ToolTipRole:
      return QStringLiteral("%1\n--task %2").arg(KindTitle(cell.Kind), cell.Spec);
    default: return {};
    }
  }
  QString computer = row.Pupil.Host.isEmpty() ? row.Pupil.Address : row.Pupil.Host;
  if (!row.Pupil.Login.isEmpty()) computer += QStringLiteral(" (%1)").arg(row.Pupil.Login);
  if (!row.Pupil.Host.isEmpty()) computer += QStringLiteral(", ") + row.Pupil.Address;
  if (role == SortRole) {
    switch (column) {
    case ColName: return row.Name.isEmpty() ? computer : row.Name;
    case ColComputer: return computer;
    case ColAccepted: return row.Accepted;
    case ColTime: return row.Seconds;
    }
  }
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
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
  case ColName: return QStringLiteral("Ученик");
  case ColComputer: return QStringLiteral("Компьютер");
  case ColAccepted: return QStringLiteral("Принято");
  case ColTime: return QStringLiteral("Время работы");
  }
  return TaskHeader(tasks_.value(section - FixedColumns));
}

bool TSummaryProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const QVariant a = left.data(sortRole()), b = right.data(sortRole());
  if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
    return NaturalCompare(a.toString(), b.toString()) < 0;
  return QSortFilterProxyModel::lessThan(left, right);
}

TSummaryTab::TSummaryTab(const TLessonArchive& archive, QWidget* parent)
    : QWidget(parent), Model(archive), archive_(archive) {
  auto* layout = new QVBoxLayout(this);
  InfoLabel.setWordWrap(true);
  layout->addWidget(&InfoLabel);
  Proxy.setSourceModel(&Model);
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
  layout->addLayout(buttons);

  connect(&archive, &TLessonArchive::Changed, this, [this] {
    if (isVisible()) Refresh();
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
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Напечатать итоги урока"));
    if (dialog.exec() == QDialog::Accepted) Print(printer);
  });
  Refresh();
}

void TSummaryTab::showEvent(QShowEvent* event) {
  Refresh(); // names given since are shown
  QWidget::showEvent(event);
}

void TSummaryTab::Refresh() {
  Model.Refresh();
  Table.resizeColumnsToContents();
  InfoLabel.setText(
      QStringLiteral("Урок с %1: учеников %2, заданий %3. Щелчок по заголовку столбца сортирует.")
          .arg(archive_.Started().toString(QStringLiteral("dd.MM.yyyy HH:mm")))
          .arg(Model.rowCount())
          .arg(Model.Tasks().size()));
}

QString TSummaryTab::SaveCsv(const QString& path) const {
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
                     .arg(archive_.Started().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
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
  if (QFileInfo(path).size() <= 0)
    return QStringLiteral("Не удается сохранить итоги в %1").arg(path);
  return {};
}

} // namespace tarvel
