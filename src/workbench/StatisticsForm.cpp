/*
 * Shows the statistics registry in a read-only four-column table in its own window. The
 * constructor sets up the columns and headers once. Each non-spontaneous show calls Build, which
 * clears the grid and refills it with one row per property from the registry. Esc closes the
 * window.
 */
#include "StatisticsForm.h"

#include <QShortcut>
#include <QHeaderView>
#include <QShowEvent>
#include <QVBoxLayout>
#include <iterator>

#include "statistics/Statistics.h"

namespace tarvel {

namespace {

constexpr int GridMargin = 16;
constexpr int NumberColumnWidth = 32;

struct TColumn {
  const char* Title;
  int Width;
};
// The widths total 616 pixels. With the 32-pixel number column and two 16-pixel margins that makes
// 680, within the initial window width of 711.
constexpr TColumn Columns[] = {
    {"Категория", 160}, {"Параметр", 292}, {"Значение", 70}, {"Примечания", 94}};

// Without ItemIsEditable a cell can be selected but never edited, even apart from the grid's
// NoEditTriggers.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

} // namespace

TStatisticsForm::TStatisticsForm(const TStatistics& stats, QWidget* parent)
    : QWidget(parent, Qt::Window), stats_(stats), statisticsGrid_(this) {
  setObjectName(QStringLiteral("StatisticsForm"));
  setWindowTitle(QStringLiteral("Статистика"));
  resize(711, 457);
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &QWidget::close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(GridMargin, GridMargin, GridMargin, GridMargin);
  layout->addWidget(&statisticsGrid_);

  QTableWidget& grid = statisticsGrid_;
  grid.setObjectName(QStringLiteral("StatisticsGrid"));
  grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid.setColumnCount(std::size(Columns));
  grid.horizontalHeader()->setDefaultSectionSize(NumberColumnWidth);
  grid.horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  for (int i = 0; i < static_cast<int>(std::size(Columns)); ++i) {
    grid.setHorizontalHeaderItem(i, new QTableWidgetItem(QString::fromUtf8(Columns[i].Title)));
    grid.setColumnWidth(i, Columns[i].Width);
  }
  // The vertical header is the grid's fixed first column: it carries the row numbers.
  grid.verticalHeader()->setFixedWidth(NumberColumnWidth);
  grid.verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

void TStatisticsForm::showEvent(QShowEvent* event) {
  // Rebuild when the window appears, not when it is merely restored from minimised.
  if (!event->spontaneous()) Build();
  QWidget::showEvent(event);
}

void TStatisticsForm::Build() {
  const std::vector<TProperty>& data = stats_.Data();
  QTableWidget& grid = statisticsGrid_;
  grid.clearContents();
  // clearContents keeps the row count, so setRowCount then trims or extends the grid to exactly
  // the number of properties.
  grid.setRowCount(static_cast<int>(data.size()));
  for (int i = 0; i < static_cast<int>(data.size()); ++i) {
    const TProperty& prop = data[i];
    // Category 0, negative categories and any category at or past the end of CatNames all leave
    // the category cell empty.
    const bool known = prop.Category > 0 && prop.Category < static_cast<int>(CatNames.size());
    // The row numbers count from 1: row index 0 shows "1".
    grid.setVerticalHeaderItem(i, Cell(QString::number(i + 1)));
    grid.setItem(i, 0, Cell(known ? QString::fromStdString(CatNames[prop.Category]) : QString()));
    grid.setItem(i, 1, Cell(QString::fromStdString(prop.Name)));
    grid.setItem(i, 2, Cell(QString::number(prop.Value)));
    grid.setItem(i, 3, Cell(QString::fromStdString(prop.Comments)));
  }
}

} // namespace tarvel
