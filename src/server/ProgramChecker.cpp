#include "ProgramChecker.h"

#include <algorithm>
#include <chrono>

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
  return Check(spec, program, [this] { return quit_.load(); });
}

QString TProgramChecker::Check(const std::string& spec, const std::string& program,
                               const std::function<bool()>& stop) const {
  if (!setup_) return NotConfirmedText + prepareError_;
  const TVerdict v = JudgeProgram(*setup_, spec, program, Limits, stop);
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
      for (int i = 0; i < std::max(1, Threads); ++i) {
        slots_.push_back(std::make_shared<TSlot>());
        workers_.emplace_back([this, slot = slots_.back()] { Work(*slot); });
      }
    // Every thread busy: the check of the pupil who has taken the most time gives way (it goes
    // back to the head of its queue) when that is well more than this pupil's.
    // The time a pupil has taken counts the check running now.
    const auto now = std::chrono::steady_clock::now();
    auto taken = [&](const TSlot& slot) {
      return spent_[slot.Key] +
             std::chrono::duration_cast<std::chrono::microseconds>(now - slot.Started).count();
    };
    TSlot* yield = nullptr;
    for (const auto& slot : slots_) {
      if (!slot->Busy) return wake_.notify_one(), true;
      if (slot->Key != queue && taken(*slot) > spent_[queue] + YieldAfterUs &&
          (!yield || taken(*slot) > taken(*yield)))
        yield = slot.get();
    }
    if (yield) yield->Yield = true;
  }
  wake_.notify_one();
  return true;
}

void TProgramChecker::Work(TSlot& slot) {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || !queues_.empty(); });
    if (quit_) return;
    // The pupil with no check running and the least time taken so far; among equals, the one
    // after the pupil served last.
    auto best = queues_.end();
    auto rank = [this](const QString& key) {
      return std::pair{running_[key] > 0, spent_[key]};
    };
    auto it = queues_.upper_bound(turn_);
    for (size_t n = 0; n < queues_.size(); ++n, ++it) {
      if (it == queues_.end()) it = queues_.begin();
      if (best == queues_.end() || rank(it->first) < rank(best->first)) best = it;
    }
    const QString key = best->first;
    turn_ = key;
    TJob job = std::move(best->second.front());
    best->second.pop_front();
    if (best->second.empty()) queues_.erase(best);
    ++running_[key];
    slot.Busy = true;
    slot.Key = key;
    slot.Yield = false;
    const auto started = std::chrono::steady_clock::now();
    slot.Started = started;
    lock.unlock();
    const QString result = Check(job.Spec, job.Program, [this, &slot] {
      return quit_.load() || slot.Yield.load();
    });
    const int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    lock.lock();
    slot.Busy = false;
    spent_[key] += took;
    if (--running_[key] <= 0) running_.erase(key);
    if (quit_) return;
    if (slot.Yield) {
      // Given way to a pupil waiting: run again in its pupil's turn.
      queues_[key].push_front(std::move(job));
      continue;
    }
    --queued_;
    QMetaObject::invokeMethod(
        this, [this, id = job.Id, result] { emit Checked(id, result); }, Qt::QueuedConnection);
  }
}

} // namespace tarvel
