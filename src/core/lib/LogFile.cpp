// The log file: one file per run, a header line and one CR LF line per event.
#include "lib/LogFile.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "lib/MemIni.h"

namespace tarvel {

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// TDateTime day 0 is 30 December 1899; 1 January 1970 is day 25569.
constexpr int64_t UnixDateDelta = 25569;

const char* const HeaderLine = "Date       Time:         Thread: Level: Message";

struct TLocalTime {
  int Year, Month, Day, Hour, Minute, Second, MSec;
  double DateTime; // days since 30 December 1899, local time
};

// Days since 1 January 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

TLocalTime Now() {
  using namespace std::chrono;
  const int64_t ms =
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  int64_t secs = ms / 1000;
  int msec = static_cast<int>(ms % 1000);
  if (msec < 0) {
    msec += 1000;
    --secs;
  }
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  TLocalTime r{};
  r.Year = tm.tm_year + 1900;
  r.Month = tm.tm_mon + 1;
  r.Day = tm.tm_mday;
  r.Hour = tm.tm_hour;
  r.Minute = tm.tm_min;
  r.Second = tm.tm_sec;
  r.MSec = msec;
  const int64_t days = DaysFromCivil(r.Year, static_cast<unsigned>(r.Month),
                                     static_cast<unsigned>(r.Day)) +
                       UnixDateDelta;
  const int64_t msOfDay =
      ((static_cast<int64_t>(r.Hour) * 60 + r.Minute) * 60 + r.Second) * 1000 + r.MSec;
  r.DateTime = static_cast<double>(days) + static_cast<double>(msOfDay) / MSecsPerDay;
  return r;
}

// "hh:mm:ss.zzz" of a number of milliseconds within one day.
std::string FormatTimeOfDay(int64_t msOfDay) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", static_cast<int>(msOfDay / 3600000),
                static_cast<int>(msOfDay / 60000 % 60), static_cast<int>(msOfDay / 1000 % 60),
                static_cast<int>(msOfDay % 1000));
  return buf;
}

// The running time text: "hh:mm:ss.zzz" below one day, otherwise the value taken as a
// date-time and formatted "yy-mm-dd hh:mm:ss.zzz". A negative time (the clock was set back)
// counts as zero.
std::string FormatRunningTime(double days) {
  int64_t ms = std::llround(days * MSecsPerDay);
  if (ms < 0) ms = 0;
  if (ms < MSecsPerDay) return FormatTimeOfDay(ms);
  int year, month, day;
  CivilFromDays(ms / MSecsPerDay - UnixDateDelta, year, month, day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d ", year % 100, month, day);
  return buf + FormatTimeOfDay(ms % MSecsPerDay);
}

// The path with the extension of its file name part removed (the text from the last dot).
std::string RemoveExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && dot >= nameStart) return path.substr(0, dot);
  return path;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int CompareTextAscii(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

} // namespace

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

TLogger::TLogger(std::string executablePath, TFileLock& lock)
    : executablePath_(std::move(executablePath)), lock_(lock) {}

// Deletes the oldest files of the form <base>*.log so that at most MaxLogFiles earlier files
// remain. BaseNoExt: the log base path without extension.
static Status DeleteOldLogFiles(const std::string& baseNoExt, int32_t maxLogFiles,
                                TFileLock& lock) {
  namespace fs = std::filesystem;
  std::string dir = DirectoryOf(baseNoExt);
  std::string prefix = FileNameOf(baseNoExt);
  const std::string suffix = ".log";
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code sec;
      if (!it->is_regular_file(sec)) continue;
      std::string name = it->path().filename().string();
      if (name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    }
  }
  // The timestamps in the names make this order chronological.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int c = CompareTextAscii(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  int64_t toDelete = static_cast<int64_t>(names.size()) - std::max<int32_t>(maxLogFiles, 0);
  for (int64_t i = 0; i < toDelete; ++i) {
    std::string path = dir.empty() ? names[i] : (dir == "/" ? "/" : dir + "/") + names[i];
    TFileLockGuard guard(lock);
    if (!fs::remove(path, ec) || ec) {
      if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
      return "Cannot delete old log file " + path + ": " + ec.message();
    }
  }
  return kOk;
}

Status TLogger::InitLogFile(TIniFiles& ini) {
  // 1. The lock exists for the whole life of the object (InitCriticalSection).
  // 2. The settings file.
  if (!ini.IniFile()) {
    Status s = ini.OpenIniFile();
    if (!IsOk(s)) return s;
  }
  TMemIni& settings = *ini.IniFile();

  // 3. The settings of section "System".
  LogLevel = settings.ReadInteger("System", "LogLevel", LogLevel);
  MaxLogFiles = settings.ReadInteger("System", "MaxLogFiles", MaxLogFiles);
  std::string path =
      settings.ReadString("System", "LogFilePath", RemoveExtension(executablePath_) + ".log");

  // 4. Logging switched off.
  if (path.empty() || LogLevel <= 0) {
    fileCreated_ = false;
    logFileCreated_ = true;
    return kOk;
  }

  // 5. A relative path is relative to the executable's folder.
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path[0] != '/') {
    std::string exeDir = DirectoryOf(executablePath_);
    if (!exeDir.empty()) path = (exeDir == "/" ? "/" : exeDir + "/") + path;
  }
  const std::string baseNoExt = RemoveExtension(path);

  // 6. Old log files.
  Status s = DeleteOldLogFiles(baseNoExt, MaxLogFiles, lock_);
  if (!IsOk(s)) return s;

  // 7. This run's file with its header line.
  TLocalTime now = Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, " %04d%02d%02d %02d%02d%02d", now.Year, now.Month, now.Day,
                now.Hour, now.Minute, now.Second);
  std::string fileName = baseNoExt + stamp + ".log";
  {
    TFileLockGuard guard(lock_);
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) return "Cannot create log file " + fileName + ": " + std::strerror(errno);
    std::string header = std::string(HeaderLine) + "\r\n";
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    int err = errno;
    if (std::fclose(f) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) return "Cannot write log file " + fileName + ": " + std::strerror(err);
    LogFilePath = fileName;
  }

  // 8.
  fileCreated_ = true;
  logFileCreated_ = true;
  return kOk;
}

int32_t TLogger::ThreadNum(uint32_t threadId) const {
  TFileLockGuard guard(lock_);
  for (size_t i = 0; i < Threads.size(); ++i)
    if (Threads[i].ThreadID == threadId) return static_cast<int32_t>(i);
  return -1;
}

int32_t TLogger::AddThread(uint32_t threadId) {
  TFileLockGuard guard(lock_);
  TThreadLoggingData d;
  d.ThreadID = threadId;
  Threads.push_back(std::move(d));
  return static_cast<int32_t>(Threads.size() - 1);
}

void TLogger::WriteToLog(int32_t level, const std::string& s, uint32_t threadId) {
  if (level > LogLevel || !fileCreated_) return;
  TFileLockGuard guard(lock_);
  if (threadId == 0) threadId = CurrentThreadId();
  int32_t t = ThreadNum(threadId);
  if (t < 0) t = AddThread(threadId);

  TLocalTime now = Now();
  char head[64];
  std::snprintf(head, sizeof head, "%02d.%02d.%04d %02d:%02d:%02d.%03d: %u: ", now.Day,
                now.Month, now.Year, now.Hour, now.Minute, now.Second, now.MSec, threadId);
  std::string levelText = std::to_string(level);
  if (static_cast<int32_t>(levelText.size()) < MaxLogLevelDigits)
    levelText.insert(0, static_cast<size_t>(MaxLogLevelDigits) - levelText.size(), '0');
  std::string line = head;
  line += levelText;
  line += ": ";
  line.append(static_cast<size_t>(std::max(Threads[t].Spaces, 0)), ' ');
  line += s;
  line += "\r\n";

  // A failing write is dropped: logging must not break the caller's operation.
  std::FILE* f = std::fopen(LogFilePath.c_str(), "ab");
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void TLogger::WriteErrorToLog(const std::string& procedureName, const std::string& s,
                              uint32_t threadId) {
  WriteToLog(0, procedureName + ": Error!!! " + s, threadId);
}

void TLogger::WriteFunctionStartToLog(int32_t level, const std::string& functionName,
                                      const std::string& functionParameters,
                                      uint32_t threadId) {
  if (level > LogLevel) return;
  TFileLockGuard guard(lock_);
  if (threadId == 0) threadId = CurrentThreadId();
  WriteToLog(level, functionName + " " + functionParameters + " starting", threadId);
  int32_t t = ThreadNum(threadId);
  if (t < 0) t = AddThread(threadId);
  Threads[t].Spaces += 2;
  Threads[t].FunctionCallingStack.push_back(TFunctionCall{functionName, Now().DateTime});
}

Status TLogger::PopFunctionCall(const std::string& functionName, uint32_t threadId,
                                double end, std::string& runningTime) {
  int32_t t = ThreadNum(threadId);
  if (t < 0) t = AddThread(threadId);
  auto& stack = Threads[t].FunctionCallingStack;
  if (stack.empty() || stack.back().Name != functionName) {
    Status error = "Error in logging!!! Function " + functionName +
                   " WriteFinish calling when last function in logging stack is " +
                   (stack.empty() ? std::string() : stack.back().Name);
    WriteToLog(1, error, threadId);
    return error;
  }
  runningTime = FormatRunningTime(end - stack.back().Start);
  Threads[t].Spaces -= 2;
  stack.pop_back();
  return kOk;
}

Status TLogger::WriteFunctionEndToLog(int32_t level, const std::string& functionName,
                                      const std::string& functionParameters,
                                      uint32_t threadId) {
  const double end = Now().DateTime;
  if (level > LogLevel) return kOk;
  TFileLockGuard guard(lock_);
  if (threadId == 0) threadId = CurrentThreadId();
  std::string running;
  Status s = PopFunctionCall(functionName, threadId, end, running);
  if (!IsOk(s)) return s;
  std::string line = functionName;
  if (!functionParameters.empty()) line += " " + functionParameters;
  line += " finished in " + running;
  WriteToLog(level, line, threadId);
  return kOk;
}

Status TLogger::WriteFunctionExitOnErrorToLog(int32_t level, const std::string& functionName,
                                              const std::string& errorText, uint32_t threadId) {
  const double end = Now().DateTime;
  if (level > LogLevel) return kOk;
  TFileLockGuard guard(lock_);
  if (threadId == 0) threadId = CurrentThreadId();
  std::string running;
  Status s = PopFunctionCall(functionName, threadId, end, running);
  if (!IsOk(s)) return s;
  WriteErrorToLog(functionName, errorText + " (after " + running + ")", threadId);
  return kOk;
}

} // namespace tarvel
