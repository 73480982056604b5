#include "ProgramChecker.h"

#include <algorithm>

#include "ProgramJudge.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"

namespace tarvel {

TProgramChecker::TProgramChecker(QObject* parent) : QObject(parent) {
  Threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 2);
}

TProgramChecker::~TProgramChecker() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    queues_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

QString TProgramChecker::Prepare(const std::string& exePath, const TRunSettings& settings) {
  auto setup = std::make_shared<TJudgeSetup>();
  TFileLock lock;
  TLogger logger(exePath, lock);
  TIniFiles ini(exePath, lock, &logger);
  const Status s = PrepareRunner(settings, exePath, ini, logger, setup->Machine, setup->Catalogue);
  if (!IsOk(s)) {
    prepareError_ = QStringLiteral("нет настроек для проверки (%1)").arg(QString::fromStdString(s));
    return prepareError_;
  }
  setup_ = std::move(setup);
  prepareError_.clear();
  return {};
}

QString TProgramChecker::Check(const std::string& spec, const std::string& program) const {
  if (!setup_) return NotConfirmedText + prepareError_;
  const TVerdict v = JudgeProgram(*setup_, spec, program, Limits, [this] { return quit_.load(); });
  if (v.Passed) return ConfirmedText;
  // An endless loop ends at the line bound (or, on a busy computer, the time bound).
  if (v.State == "time" || (v.State == "limit" && !v.Verdict))
    return NotConfirmedText + QStringLiteral("программа не закончилась за %1 строк")
                                  .arg(QString::number(Limits.MaxLines));
  const QString reason = QString::fromStdString(v.Reason);
  // The server presses no keys: a game played by the pupil is not played again.
  if (v.Game)
    return NotConfirmedText +
           QStringLiteral("игру сервер повторить не может, клавиш ученика он не знает (%1)").arg(reason);
  return NotConfirmedText + QStringLiteral("другой результат: ") + reason;
}

int TProgramChecker::Queued(const QString& queue) const {
  std::lock_guard lock(mutex_);
  const auto it = queues_.find(queue);
  return it == queues_.end() ? 0 : int(it->second.size());
}

bool TProgramChecker::Submit(quint64 id, std::string spec, std::string program,
                             const QString& queue) {
  {
    std::lock_guard lock(mutex_);
    if (queued_ >= MaxQueued || quit_) return false;
    ++queued_;
    queues_[queue].push_back({id, std::move(spec), std::move(program)});
    if (workers_.empty())
      for (int i = 0; i < std::max(1, Threads); ++i) workers_.emplace_back([this] { Work(); });
  }
  wake_.notify_one();
  return true;
}

void TProgramChecker::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || !queues_.empty(); });
    if (quit_) return;
    // The next pupil after the one served last: each pupil's queue in turn.
    auto it = queues_.upper_bound(turn_);
    if (it == queues_.end()) it = queues_.begin();
    turn_ = it->first;
    TJob job = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty()) queues_.erase(it);
    lock.unlock();
    const QString result = Check(job.Spec, job.Program);
    lock.lock();
    --queued_;
    if (quit_) return;
    QMetaObject::invokeMethod(
        this, [this, id = job.Id, result] { emit Checked(id, result); }, Qt::QueuedConnection);
  }
}

} // namespace tarvel
