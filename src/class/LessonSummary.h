#pragma once
// "Итоги урока": the pupils of the current lesson by its tasks, from what the lesson archive
// keeps of every judged run: per task the attempt it was accepted at and when, or the refused
// attempts; per pupil the tasks accepted and the time spent. The archive keeps each pupil's
// cells up to date as attempts come, so an update costs the same however long the lesson. Sortable by any column, saved as a
// spreadsheet (CSV with ";" and a BOM, each task's --task form beside it), printed or saved as PDF.
#include <QAbstractTableModel>
#include <QComboBox>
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
  // Shows another lesson (an earlier one opened from the list).
  void SetArchive(const TLessonArchive& archive);
  const TLessonArchive& Archive() const { return *archive_; }

  // What a cell sorts by: numbers where the column counts (attempts, minutes).
  static constexpr int SortRole = Qt::UserRole;
  // The columns before the tasks.
  enum { ColName, ColComputer, ColAccepted, ColTime, FixedColumns };

  void Refresh();
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Every place of the published lesson's plan and any other task a pupil reached, in order,
  // with the kind most pupils had under each.
  const QList<int>& Tasks() const { return tasks_; }
  // The teacher's name for a pupil, or empty.
  std::function<QString(const QString& computer, const QString& login)> NameOf;
  // The kinds of the published lesson's places (the archive's PlanOf for the first pupil).
  std::function<QList<int>(const QString& lesson, const QString& address)> PlanOf;

  using TCell = TTaskCell;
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
  const TLessonArchive* archive_;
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
  // The current lesson first, then the earlier ones kept ("Урок 17.12 10:40"), newest first.
  QComboBox LessonBox;
  QTableView Table;
  QPushButton SaveCsvBtn;
  QPushButton PrintBtn;
  QPushButton PdfBtn;
  QPushButton TermCsvBtn;
  QPushButton TermPdfBtn;

  // Fills the list of lessons again and shows the one at Index of it (0: the current lesson).
  void ListLessons();
  void ShowLesson(int index);
  // The term: pupils by the lessons kept, each cell "accepted of given" (given: the places of a
  // published lesson's plan, else the tasks the pupil reached).
  struct TTerm {
    QStringList Lessons;
    QStringList Pupils;
    QList<QStringList> Cells; // by pupil, by lesson
  };
  TTerm Term() const;
  QString SaveTermCsv(const QString& path) const;
  QString SaveTermPdf(const QString& path) const;
  std::function<QString()> AskTermCsvTarget;
  std::function<QString()> AskTermPdfTarget;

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
  TLessonArchive earlier_; // an earlier lesson opened from the list
  QList<TKeptLesson> kept_;
};

} // namespace tarvel
