/*
 * Sends progress messages to the classroom server from one low-priority thread. Post puts a job
 * into the slot of its kind under the mutex, replacing any job still waiting there, and wakes the
 * thread. Run takes the waiting job with the lowest slot number and releases the lock while
 * Exchange builds the command and talks to the server. It then counts the outcome and sets the
 * pause before the next try. The destructor sets quit_ and joins, and a running Exchange notices
 * this through its tick.
 */
#include "ProgressReporter.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "ClassroomProtocol.h"
#include "lib/LogFile.h"

namespace tarvel {

namespace {
constexpr int LogLevelServer = 2;
constexpr int QuitCheckMs = 50; // how soon an exchange notices the end of the program
} // namespace

TProgressReporter::TProgressReporter(TLogger* logger) : logger_(logger) {
  thread_.reset(QThread::create([this] { Run(); }));
  thread_->start(QThread::LowPriority);
}

TProgressReporter::~TProgressReporter() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  // Run returns at its next check of quit_, and Exchange returns within one QuitCheckMs tick.
  thread_->wait();
}

void TProgressReporter::Post(TSlot slot, const std::string& host, quint16 port, TBuild build) {
  {
    std::lock_guard lock(mutex_);
    // Once the server has shown it knows no such commands, or once shutdown has begun, new posts
    // are dropped.
    if (stopped_ || quit_) return;
    slots_[size_t(slot)] = std::make_unique<TJob>(TJob{host, port, std::move(build)});
  }
  wake_.notify_all();
}

bool TProgressReporter::Stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

int TProgressReporter::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

int TProgressReporter::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

int TProgressReporter::Refused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

bool TProgressReporter::UnknownCommand(const std::string& reply) {
  // Both refusals of a server without these commands: "Неизвестная команда" and
  // "Неизвестная версия протокола или команда".
  return reply.rfind("Неизвестная ", 0) == 0;
}

void TProgressReporter::Log(const std::string& line) {
  if (logger_) logger_->WriteToLog(LogLevelServer, line);
}

void TProgressReporter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto ready = [this] {
      if (quit_) return true;
      // Quit wins over a pause, and during a pause no waiting job is taken.
      if (std::chrono::steady_clock::now() < pauseUntil_) return false;
      for (const auto& s : slots_)
        if (s) return true;
      return false;
    };
    // A pause is slept out with wait_until; otherwise the thread sleeps until Post or the
    // destructor notifies. The loop also absorbs spurious wakeups.
    while (!ready()) {
      if (std::chrono::steady_clock::now() < pauseUntil_)
        wake_.wait_until(lock, pauseUntil_);
      else
        wake_.wait(lock);
    }
    if (quit_) return;
    // Slots are taken in order, so a waiting status goes before a monitor picture, and that goes
    // before a program.
    size_t slot = 0;
    while (!slots_[slot]) ++slot;
    std::unique_ptr<TJob> job = std::move(slots_[slot]);
    // The lock must be free during the exchange: Build may be slow, Post must not block, and
    // Exchange's tick locks mutex_ itself.
    lock.unlock();
    std::string reply;
    const TOutcome outcome = Exchange(*job, job->Build(), reply);
    lock.lock();
    switch (outcome) {
    case oOk:
      ++sent_;
      refusalPauseMs_ = 0;
      break;
    case oRefused:
      ++refused_;
      // The refusal pause starts at RetryPauseMs and then doubles up to the cap. With the defaults
      // it goes 5000, 10000, 20000, 40000, 60000, 60000 ms, and a success resets it to 0.
      refusalPauseMs_ =
          std::min(MaxRefusalPauseMs, refusalPauseMs_ ? refusalPauseMs_ * 2 : RetryPauseMs);
      // A job posted meanwhile is newer and wins; otherwise the refused job is tried again.
      if (!slots_[slot]) slots_[slot] = std::move(job);
      pauseUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(refusalPauseMs_);
      lock.unlock();
      Log("The classroom server refused a progress message, tried again later: " + reply);
      lock.lock();
      break;
    case oUnknown:
      // Reporting stops for good: waiting jobs are dropped, and Post refuses new ones.
      stopped_ = true;
      for (auto& s : slots_) s.reset();
      lock.unlock();
      Log("The classroom server does not take progress messages: " + reply);
      lock.lock();
      break;
    case oFailed:
      ++failed_;
      // Tried again after the pause, unless a newer message of the kind is waiting.
      if (!slots_[slot]) slots_[slot] = std::move(job);
      // A failed exchange always waits the fixed RetryPauseMs and leaves the refusal pause as it
      // was.
      pauseUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(RetryPauseMs);
      break;
    case oQuit: return;
    }
  }
}

// One connection: the command block, one reply block. Driven by the thread's own event loop so
// that the end of the program interrupts it at once.
TProgressReporter::TOutcome TProgressReporter::Exchange(const TJob& job, const std::string& command,
                                                        std::string& reply) {
  // An empty build counts as sent, and no connection is made.
  if (command.empty()) return oOk; // nothing to say
  QTcpSocket socket;
  QEventLoop loop;
  QTimer tick;
  TBlockReader reader(MaxReplyLength);
  const QDeadlineTimer deadline(ExchangeTimeoutMs);
  // The outcome stays oFailed when connecting fails, the socket errors, or the deadline runs out
  // before a whole reply block arrives.
  TOutcome outcome = oFailed;
  const QByteArray block = QByteArray::fromStdString(EncodeCommandBlock(command));
  QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(block); });
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
    const QByteArray part = socket.readAll();
    reader.Feed(part.constData(), size_t(part.size()));
    switch (reader.Next(reply)) {
    case TBlockReader::bsNeedMore: return;
    case TBlockReader::bsBlock:
      // A reply that is not ok but begins with the unknown-command prefix stops reporting; any
      // other reply is a refusal to retry.
      outcome = IsOk(reply) ? oOk : UnknownCommand(reply) ? oUnknown : oRefused;
      break;
    // An oversized reply is treated like a server that does not know the commands.
    case TBlockReader::bsTooLong: outcome = oUnknown; break;
    }
    loop.quit();
  });
  QObject::connect(&socket, &QTcpSocket::errorOccurred, [&] { loop.quit(); });
  QObject::connect(&tick, &QTimer::timeout, [&] {
    std::lock_guard lock(mutex_);
    if (quit_) outcome = oQuit;
    // The deadline counts from before the connect, so it bounds connecting, sending and the reply
    // together.
    if (quit_ || deadline.hasExpired()) loop.quit();
  });
  tick.start(QuitCheckMs);
  socket.connectToHost(QString::fromStdString(job.Host), job.Port);
  loop.exec();
  socket.abort();
  return outcome;
}

} // namespace tarvel
