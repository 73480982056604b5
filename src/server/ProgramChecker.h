#pragma once
// The teacher's server runs the program a pupil's workbench sent with an accepted task through
// the same judgement as tarvel-run --task, off the interface thread: a task is confirmed when the
// server's verdict is also "met". Checks wait in one queue per pupil; the next check is taken from
// the pupil whose checks have taken the least time so far (and none running), so one pupil's
// endless programs never hold up another's check: an honest pupil waits at most for one check
// in progress to end. They run on as many threads as the computer has cores (two at most: it also
// serves the teacher's window and the printer). A check is bounded by lines, as tarvel-run's
// default, and by a wall time far above what those lines take, for a computer busy elsewhere.
// When every thread is busy, a check of a pupil whose checks have taken much more time gives way
// to the one that waits (it is run again later), so an honest pupil waits about a millisecond.
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  // The machine and plan checks run with; null before Prepare succeeded.
  const TJudgeSetup* Setup() const { return setup_.get(); }

  // Queues a check of Program against Spec in Queue's turn (a pupil); Checked(Id, …) follows.
  // False when the queue is full.
  bool Submit(quint64 id, std::string spec, std::string program, const QString& queue = {});
  int Queued() const { return queued_; }
  int Queued(const QString& queue) const;

  // The check's verdict now, on the calling thread ("подтверждено" or "не подтверждено: …").
  QString Check(const std::string& spec, const std::string& program) const;

  static constexpr int MaxQueued = 256;
  // Threads that run checks (at most the cores; set before the first Submit).
  int Threads = 2;
  // Lines as tarvel-run's default; the time bound only for a computer busy elsewhere.
  TRunLimits Limits = [] {
    TRunLimits l;
    l.NoDelay = true;
    l.MaxMilliseconds = 30000;
    return l;
  }();

signals:
  // Checked: the verdict; At: when the server ended the check.
  void Checked(quint64 id, const QString& result);

private:
  struct TJob {
    quint64 Id = 0;
    std::string Spec;
    std::string Program;
  };
  // One thread's check in progress.
  struct TSlot {
    bool Busy = false;
    QString Key;
    std::atomic<bool> Yield{false}; // stop now and give way
    std::chrono::steady_clock::time_point Started;
  };
  // How much more time a pupil's checks (the running one's so far included) must have taken
  // than the waiting pupil's before the running one gives way.
  static constexpr int64_t YieldAfterUs = 200000;
  void Work(TSlot& slot);
  QString Check(const std::string& spec, const std::string& program,
                const std::function<bool()>& stop) const;

  std::shared_ptr<const TJudgeSetup> setup_;
  QString prepareError_ = QStringLiteral("проверка не подготовлена");
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<QString, std::deque<TJob>> queues_; // by pupil
  std::map<QString, int64_t> spent_;           // microseconds each pupil's checks have taken
  std::map<QString, int> running_;             // checks of each pupil running now
  QString turn_;                               // the queue served last
  std::vector<std::shared_ptr<TSlot>> slots_;
  std::vector<std::thread> workers_;
  std::atomic<int> queued_{0};
  std::atomic<bool> quit_{false};
};

} // namespace tarvel
