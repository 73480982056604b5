#pragma once
// The class page's one view of the teacher's records: the roster's pupils as cards and pages,
// the lesson archive's attempts and summary. Nothing else of the page includes those headers.
#include <QHash>
#include <functional>

#include "PageSource.h"

namespace tarvel {

class TClassRoster;
class TLessonArchive;
class TSummaryModel;

class TClassPageSource : public TPageSource {
  Q_OBJECT
public:
  TClassPageSource(const TClassRoster& roster, const TLessonArchive& archive,
                   QObject* parent = nullptr);
  ~TClassPageSource() override;

  // The stuck mark's time, as the "Класс" tab has it now.
  std::function<qint64()> StuckAfterMs = [] { return qint64(10) * 60 * 1000; };

  QList<int> Ids() const override;
  std::optional<TPageCard> Card(int id) const override;
  std::optional<TPagePupil> Pupil(int id) const override;
  QImage FullMonitor(int id) const override;
  TPageSummary Summary() const override;

private:
  int IdOf(const QString& key);

  const TClassRoster& roster_;
  const TLessonArchive& archive_;
  std::unique_ptr<TSummaryModel> summary_;
  QHash<QString, int> ids_; // roster key: the page's id (the key holds the pupil's address)
  QHash<int, QString> keys_;
  int nextId_ = 1;
};

} // namespace tarvel
