#pragma once
// One log file per run: a header line, then one line per event with timestamp, thread,
// zero-padded level and message, indented by the depth of logged function calls.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/FileLock.h"
#include "lib/Status.h"

namespace tarvel {

// The "System" keys that shape logging, as read from the settings (the start-up reads them).
struct TLogSettings {
  int32_t LogLevel = 1;
  int32_t MaxLogFiles = 15;
  // Base name of the log files; unless absolute, relative to LogFolder (Locations.h): the
  // executable's folder, or the user's state folder for an installation. Empty: logging off.
  std::string LogFilePath;
};

struct TFunctionCall {
  std::string Name;
  double Start = 0; // days since 30 December 1899, fraction = time of day
};

struct TThreadLoggingData {
  uint32_t ThreadID = 0;
  int32_t Spaces = 0;
  std::vector<TFunctionCall> FunctionCallingStack;
};

class TLogger {
public:
  // ExecutablePath: the full path of the running executable (defaults and relative paths
  // are taken from it). Lock: the process-wide file lock.
  TLogger(std::string executablePath, TFileLock& lock);

  // The default "LogFilePath": the executable's name without extension, followed by ".log",
  // in LogFolder (beside the executable in a writable portable folder).
  std::string DefaultLogFilePath() const;
  // Deletes old logs of this program's own name pattern and creates this run's file: the base
  // name, " YYYYMMDD hhnnss", and when that name is taken "_2", "_3"…, then ".log".
  Status InitLogFile(const TLogSettings& settings);

  void WriteToLog(int32_t level, const std::string& s, uint32_t threadId = 0);
  void WriteErrorToLog(const std::string& procedureName, const std::string& s,
                       uint32_t threadId = 0);
  void WriteFunctionStartToLog(int32_t level, const std::string& functionName,
                               const std::string& functionParameters, uint32_t threadId = 0);
  Status WriteFunctionEndToLog(int32_t level, const std::string& functionName,
                               const std::string& functionParameters, uint32_t threadId = 0);
  Status WriteFunctionExitOnErrorToLog(int32_t level, const std::string& functionName,
                                       const std::string& errorText, uint32_t threadId = 0);

  // Cheap test for hot paths: would a line of this level be written?
  bool Enabled(int32_t level) const { return fileCreated_ && level <= LogLevel; }
  bool LogFileCreated() const { return logFileCreated_; }
  // Why this run keeps no log though the settings ask for one ("Журнал не ведётся: …"), empty
  // otherwise. Said on the error output too; a window shows it where a user sees it.
  const std::string& NoLogMessage() const { return noLogMessage_; }

  int32_t ThreadNum(uint32_t threadId) const;
  int32_t AddThread(uint32_t threadId);

  int32_t LogLevel = 1;
  int32_t MaxLogFiles = 15;
  int32_t MaxLogLevelDigits = 2;
  // A file stops growing here with a last line saying so; the program goes on.
  int64_t MaxLogFileBytes = int64_t{100} << 20;
  std::string LogFilePath; // this run's log file once InitLogFile has created it
  std::vector<TThreadLoggingData> Threads;

private:
  // Checks that FunctionName is on top of the calling stack of thread ThreadId (already
  // resolved) and pops it, giving the running time text; otherwise writes and returns the
  // "Error in logging!!!" text. Called with the lock held.
  Status PopFunctionCall(const std::string& functionName, uint32_t threadId, double end,
                         std::string& runningTime);
  // The end of a logged function that started at level Level: pops it as PopFunctionCall,
  // "Ok" without anything written when the level is not logged.
  Status FinishCall(int32_t level, const std::string& functionName, uint32_t& threadId,
                    std::string& runningTime);
  // The thread's index in Threads, added when it has none. Called with the lock held.
  int32_t ThreadIndex(uint32_t threadId);
  Status Unlogged(); // this run writes no file

  std::string executablePath_;
  TFileLock& lock_;
  bool logFileCreated_ = false; // InitLogFile finished (also with logging off)
  bool fileCreated_ = false;    // a file exists to write to
  int64_t fileBytes_ = 0;       // what this run has written to it
  bool cut_ = false;            // the size limit was reached
  std::string noLogMessage_;
};

// The identifier of the calling thread as the log shows it.
uint32_t CurrentThreadId();

} // namespace tarvel
