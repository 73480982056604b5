#pragma once
// Lists the statistics registry of the last run. The list is a snapshot taken when the window
// is shown; it is not refreshed while the window stays open.
#include <QTableWidget>
#include <QWidget>

namespace tarvel {

class TStatistics;

class TStatisticsForm : public QWidget {
  Q_OBJECT
public:
  explicit TStatisticsForm(const TStatistics& stats, QWidget* parent = nullptr);

  // Fills the grid from the registry: one row per property, numbered from 1.
  void Build();
  QTableWidget& Grid() { return statisticsGrid_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  const TStatistics& stats_;
  QTableWidget statisticsGrid_;
};

} // namespace tarvel
