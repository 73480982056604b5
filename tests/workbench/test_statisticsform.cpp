// The statistics window: titles, one numbered row per property, and rebuilding only on show.
#include <QHeaderView>
#include <QTableWidget>
#include <QtTest>

#include "StatisticsForm.h"
#include "statistics/Statistics.h"

using namespace tarvel;

namespace {

// Returns the vertical header text followed by each column's text. A missing header or cell
// becomes an empty string, so whole rows can be compared as lists.
QStringList RowText(const QTableWidget& grid, int row) {
  QStringList cells{grid.verticalHeaderItem(row) ? grid.verticalHeaderItem(row)->text() : ""};
  for (int c = 0; c < grid.columnCount(); ++c)
    cells << (grid.item(row, c) ? grid.item(row, c)->text() : QString());
  return cells;
}

} // namespace

class TestStatisticsForm : public QObject {
  Q_OBJECT

private slots:
  void emptyRegistryGivesTitlesOnly() {
    TStatistics stats;
    TStatisticsForm form(stats);
    // Called directly, without showing the form, so the columns are checked on an empty table.
    form.Build();
    QTableWidget& grid = form.Grid();
    QCOMPARE(grid.rowCount(), 0);
    const QStringList titles{"Категория", "Параметр", "Значение", "Примечания"};
    const QList<int> widths{160, 292, 70, 94};
    QCOMPARE(grid.columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c) {
      QCOMPARE(grid.horizontalHeaderItem(c)->text(), titles[c]);
      // The four titled columns keep fixed widths and centred titles even when there are no rows.
      QCOMPARE(grid.columnWidth(c), widths[c]);
    }
    QCOMPARE(grid.horizontalHeader()->defaultAlignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
  }

  void rowsInRegistryOrder() {
    TStatistics stats;
    stats.IncProperty(CatNumber, "5");
    stats.IncProperty(CatCommand, "MOV");
    // A second increment of the same property raises its count to 2 rather than adding a row.
    stats.IncProperty(CatCommand, "MOV");
    // IncProperty returns a key for the row, which SetComments uses to fill the last column of
    // that row only.
    const int call = stats.IncProperty(CatSubroutineCall, "SUB1");
    stats.SetComments(call, "3");

    TStatisticsForm form(stats);
    form.Build();
    const QTableWidget& grid = form.Grid();
    QCOMPARE(grid.rowCount(), 3);
    // The vertical header numbers rows from 1, in the order the properties were first added.
    QCOMPARE(RowText(grid, 0), (QStringList{"1", "число", "5", "1", ""}));
    QCOMPARE(RowText(grid, 1), (QStringList{"2", "команда", "MOV", "2", ""}));
    QCOMPARE(RowText(grid, 2), (QStringList{"3", "вызов подпрограммы", "SUB1", "1", "3"}));
  }

  void rebuildsOnlyWhenShown() {
    TStatistics stats;
    stats.IncProperty(CatCommand, "MOV");
    TStatisticsForm form(stats);
    QCOMPARE(form.Grid().rowCount(), 0); // nothing built before the first show
    form.show();
    QCOMPARE(form.Grid().rowCount(), 1);

    stats.IncProperty(CatCommand, "ADD");
    // Showing an open window does not rebuild, so the added ADD appears only after the window is
    // closed and shown again.
    form.show(); // already open: the snapshot stays
    QCOMPARE(form.Grid().rowCount(), 1);

    form.close();
    form.show();
    QCOMPARE(form.Grid().rowCount(), 2);

    stats.Clear();
    // Hiding counts like closing: the next show rebuilds from the cleared registry, leaving zero
    // rows.
    form.hide();
    form.show();
    QCOMPARE(form.Grid().rowCount(), 0);
  }

  void windowLayout() {
    TStatistics stats;
    TStatisticsForm form(stats);
    QCOMPARE(form.windowTitle(), QStringLiteral("Статистика"));
    QVERIFY(form.isWindow());
    form.show();
    QCOMPARE(form.size(), QSize(711, 457));
    // The grid keeps a 16-pixel margin on every side and follows a resize.
    QCOMPARE(form.Grid().geometry(), QRect(16, 16, 711 - 32, 457 - 32));
    form.resize(811, 557);
    QCOMPARE(form.Grid().geometry(), QRect(16, 16, 811 - 32, 557 - 32));
  }
};

QTEST_MAIN(TestStatisticsForm)
#include "test_statisticsform.moc"
