#pragma once
// "Итоги урока": the pupils of the current lesson by its tasks, from what the lesson archive
// keeps of every judged run: per task the attempt it was accepted at and when, or the refused
// attempts; per pupil the tasks accepted and the time spent. Sortable by any column, saved as a
// spreadsheet (CSV with ";" and a BOM, each task's --task form beside it), printed or saved as PDF.
#include <QAbstractTableModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QWidget>
#include <functional>

#include "LessonArchive.h"

class QPrinter;

namespace tarvel {

class TSummaryModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TSummaryModel(const TLessonArchive& archive, QObject* parent = nullptr);

  // What a cell sorts by: numbers where the column counts (attempts, minutes).
  static constexpr int SortRole = Qt::UserRole;
  // The columns before the tasks.
  enum { ColName, ColComputer, ColAccepted, ColTime, FixedColumns };

  void Refresh();
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The lesson's task numbers, in order, with the kind most pupils had under each.
  const QList<int>& Tasks() const { return tasks_; }
  // The teacher's name for a pupil, or empty.
  std::function<QString(const QString& computer, const QString& login)> NameOf;

  struct TCell {
    int Kind = 0;
    int Attempts = 0; // judged runs of the task
    int Refused = 0;
    QDateTime Accepted; // null: not accepted
    int AcceptedAt = 0; // the attempt (of this task) it was accepted at
    QString Spec;       // of the accepted run, else of the last one
  };
  struct TRow {
    TLessonPupil Pupil; // a shared copy: the archive goes on
    QString Name;
    QMap<int, TCell> Cells;
    int Accepted = 0;
    qint64 Seconds = 0;
  };
  const QList<TRow>& Rows() const { return rows_; }
  static QString CellText(const TCell& cell, bool withKind);
  QString TaskHeader(int task) const;

private:
  const TLessonArchive& archive_;
  QList<TRow> rows_;
  QList<int> tasks_;
  QMap<int, int> kinds_; // task number: its usual kind
};

// Sorts names and computers as a person counts them ("pc2" before "pc10"), numbers as numbers.
class TSummaryProxy : public QSortFilterProxyModel {
public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class TSummaryTab : public QWidget {
  Q_OBJECT
public:
  explicit TSummaryTab(const TLessonArchive& archive, QWidget* parent = nullptr);

  TSummaryModel Model;
  TSummaryProxy Proxy;
  QLabel InfoLabel;
  QTableView Table;
  QPushButton SaveCsvBtn;
  QPushButton PrintBtn;
  QPushButton PdfBtn;

  // The table as shown (in its order) for a spreadsheet; empty or why it could not be written.
  QString SaveCsv(const QString& path) const;
  QString SavePdf(const QString& path) const;
  void Print(QPrinter& printer) const;
  // Where "Сохранить таблицу…" and "Сохранить в PDF…" save; null asks with the file dialog.
  std::function<QString()> AskCsvTarget;
  std::function<QString()> AskPdfTarget;

protected:
  void showEvent(QShowEvent* event) override;

private:
  QString Html() const;
  void Refresh();

  const TLessonArchive& archive_;
};

} // namespace tarvel
