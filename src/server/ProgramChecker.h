#pragma once
// The teacher's server runs the program a pupil's workbench sent with an accepted task through
// the same judgement as tarvel-run --task, off the interface thread: a task is confirmed when the
// server's verdict is also "met". Checks wait in a bounded queue; each has a bound on lines and
// on time.
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <string>

#include "ProgramRun.h"

namespace tarvel {

struct TJudgeSetup;

inline const QString ConfirmedText = QStringLiteral("подтверждено");
inline const QString NotConfirmedText = QStringLiteral("не подтверждено: ");

class TProgramChecker : public QObject {
  Q_OBJECT
public:
  explicit TProgramChecker(QObject* parent = nullptr);
  // Running checks end at once (stopped); queued ones are dropped.
  ~TProgramChecker() override;

  // Reads the settings, font and plan as tarvel-run does from ExecutablePath's folder. Empty, or
  // why no program can be checked (every check then says so).
  QString Prepare(const std::string& executablePath, const TRunSettings& settings = {});
  const QString& PrepareError() const { return prepareError_; }

  // Queues a check of Program against Spec; Checked(Id, …) follows. False when the queue is full.
  bool Submit(quint64 id, std::string spec, std::string program);
  int Queued() const { return queued_; }

  // The check's verdict now, on the calling thread ("подтверждено" or "не подтверждено: …").
  QString Check(const std::string& spec, const std::string& program) const;

  static constexpr int MaxQueued = 64;
  // Lines as tarvel-run's default; the time bound ends an endless loop sooner.
  TRunLimits Limits = [] {
    TRunLimits l;
    l.NoDelay = true;
    l.MaxMilliseconds = 5000;
    return l;
  }();

signals:
  void Checked(quint64 id, const QString& result);

private:
  std::shared_ptr<const TJudgeSetup> setup_;
  QString prepareError_ = QStringLiteral("проверка не подготовлена");
  QThreadPool pool_;
  std::atomic<int> queued_{0};
  std::atomic<bool> quit_{false};
};

} // namespace tarvel
