#pragma once
// Tells the classroom server what the pupil is doing (status, monitor, program), on a thread of
// its own so that the window never waits for the network. Only the latest message of each kind
// waits to be sent; a server that is down or refuses for now ("Слишком много учеников") is tried
// again after a pause that grows; a server that does not know the commands (one that only
// prints) is told nothing more until the next start.
#include <QThread>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tarvel {

class TLogger;

class TProgressReporter {
public:
  enum TSlot { slStatus = 0, slMonitor = 1, slProgram = 2 };
  // Builds the command text; runs on the sending thread (the monitor picture is encoded there).
  using TBuild = std::function<std::string()>;

  explicit TProgressReporter(TLogger* logger = nullptr);
  // Waits for the thread: an exchange in progress is abandoned within a moment.
  ~TProgressReporter();
  TProgressReporter(const TProgressReporter&) = delete;
  TProgressReporter& operator=(const TProgressReporter&) = delete;

  // Queues the message of its kind to Host:Port in place of one still waiting.
  void Post(TSlot slot, const std::string& host, quint16 port, TBuild build);
  // The server does not know the commands: nothing more is sent.
  bool Stopped() const;
  int Sent() const;
  int Failed() const;
  int Refused() const;
  // The reply of a server that does not know a command.
  static bool UnknownCommand(const std::string& reply);

  // The whole exchange (connect, command, reply) and the pause after a failed one.
  int ExchangeTimeoutMs = 2000;
  int RetryPauseMs = 5000;
  // A refusal's pause doubles up to this.
  int MaxRefusalPauseMs = 60000;

private:
  struct TJob {
    std::string Host;
    quint16 Port = 0;
    TBuild Build;
  };
  enum TOutcome { oOk, oRefused, oUnknown, oFailed, oQuit };

  void Run();
  TOutcome Exchange(const TJob& job, const std::string& command, std::string& reply);
  void Log(const std::string& line);

  TLogger* logger_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::array<std::unique_ptr<TJob>, 3> slots_;
  bool quit_ = false;
  bool stopped_ = false;
  int sent_ = 0;
  int failed_ = 0;
  int refused_ = 0;
  int refusalPauseMs_ = 0;
  std::chrono::steady_clock::time_point pauseUntil_{};
  std::unique_ptr<QThread> thread_;
};

} // namespace tarvel
