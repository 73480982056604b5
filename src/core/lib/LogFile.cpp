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

#include "lib/FileErrors.h"
#include "lib/Locations.h"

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
  const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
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
  const int64_t days =
      DaysFromCivil(r.Year, static_cast<unsigned>(r.Month), static_cast<unsigned>(r.Day)) +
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

} // namespace

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

TLogger::TLogger(std::string executablePath, TFileLock& lock)
    : executablePath_(std::move(executablePath)), lock_(lock) {}

namespace {

constexpr const char* kLogExtension = ".log";
constexpr int kMaxLogNameCounter = 9999;
const char* const kLogCutLine = "Log file size limit reached: the rest of this run is not logged";

bool AllDigits(const std::string& s, size_t pos, size_t n) {
  if (pos + n > s.size()) return false;
  for (size_t i = pos; i < pos + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// A log of this program: Prefix, " YYYYMMDD hhnnss", optionally "_" and a counter, ".log".
// Anything else in the folder (another program's logs, a teacher's notes) is not ours.
// Key: the stamp and the counter (1 without one), which orders the logs by age.
bool OwnLogName(const std::string& name, const std::string& prefix,
                std::pair<std::string, int64_t>& key) {
  const std::string ext = kLogExtension;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  size_t p = prefix.size();
  if (name.size() < p + 16 + ext.size()) return false;
  if (name[p] != ' ' || !AllDigits(name, p + 1, 8) || name[p + 9] != ' ' ||
      !AllDigits(name, p + 10, 6))
    return false;
  key = {name.substr(p + 1, 15), 1};
  p += 16;
  if (name.compare(p, std::string::npos, ext) == 0) return true;
  if (name[p] != '_') return false;
  const size_t digits = name.size() - ext.size() - (p + 1);
  if (digits == 0 || digits > 9 || !AllDigits(name, p + 1, digits) ||
      name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
    return false;
  key.second = std::stoll(name.substr(p + 1, digits));
  return true;
}

std::string InFolder(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : (dir == "/" ? "/" : dir + "/") + name;
}

// Deletes the oldest logs of this program so that at most MaxLogFiles earlier ones remain.
// BaseNoExt: the log base path without extension.
Status DeleteOldLogFiles(const std::string& baseNoExt, int32_t maxLogFiles, TFileLock& lock) {
  namespace fs = std::filesystem;
  const std::string dir = DirectoryOf(baseNoExt);
  const std::string prefix = FileNameOf(baseNoExt);
  std::vector<std::pair<std::pair<std::string, int64_t>, std::string>> logs;
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code sec;
      if (!it->is_regular_file(sec)) continue;
      std::string name = it->path().filename().string();
      std::pair<std::string, int64_t> key;
      if (OwnLogName(name, prefix, key)) logs.emplace_back(std::move(key), std::move(name));
    }
  }
  std::sort(logs.begin(), logs.end());
  int64_t toDelete = static_cast<int64_t>(logs.size()) - std::max<int32_t>(maxLogFiles, 0);
  for (int64_t i = 0; i < toDelete; ++i) {
    const std::string path = InFolder(dir, logs[static_cast<size_t>(i)].second);
    TFileLockGuard guard(lock);
    // Another program started in the same folder may have removed it first: that is no error.
    if (!fs::remove(path, ec) && ec && ec != std::errc::no_such_file_or_directory)
      return FileErrorText("Не удается удалить старый файл журнала", path, ec.value());
  }
  return kOk;
}

} // namespace

std::string TLogger::DefaultLogFilePath() const {
  return InFolder(LogFolder(executablePath_), FileNameOf(RemoveExtension(executablePath_))) +
         kLogExtension;
}

Status TLogger::InitLogFile(const TLogSettings& settings) {
  noLogMessage_.clear();
  LogLevel = settings.LogLevel;
  MaxLogFiles = settings.MaxLogFiles;
  std::string path = settings.LogFilePath;

  // Logging switched off.
  if (path.empty() || LogLevel <= 0) return Unlogged();

  // A relative path is relative to the executable's folder (the state folder when that is
  // read-only or an installation's).
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path[0] != '/') {
    std::string logDir = LogFolder(executablePath_);
    if (!logDir.empty()) path = InFolder(logDir, path);
  }
  const std::string baseNoExt = RemoveExtension(path);
  // Without a state folder the program runs unlogged rather than not at all: a read-only
  // installation must start.
  if (Status made = MakeStateFolder(DirectoryOf(baseNoExt)); !IsOk(made)) {
    std::fprintf(stderr, "%s\n", made.c_str());
    noLogMessage_ = made;
    return Unlogged();
  }

  Status s = DeleteOldLogFiles(baseNoExt, MaxLogFiles, lock_);
  if (!IsOk(s)) return s;

  // This run's file with its header line. Runs started within the same second take the next
  // free name instead of overwriting each other's log.
  TLocalTime now = Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, " %04d%02d%02d %02d%02d%02d", now.Year, now.Month, now.Day,
                now.Hour, now.Minute, now.Second);
  TFileLockGuard guard(lock_);
  std::FILE* f = nullptr;
  std::string fileName;
  for (int counter = 1; counter <= kMaxLogNameCounter && !f; ++counter) {
    fileName =
        baseNoExt + stamp + (counter > 1 ? "_" + std::to_string(counter) : "") + kLogExtension;
    f = std::fopen(fileName.c_str(), "wbx");
    if (!f && errno != EEXIST) break;
  }
  // Creating a file, "not found" can only mean its folder.
  if (!f)
    return FileErrorText("Не удается создать файл журнала", fileName,
                         errno == ENOENT ? ENOTDIR : errno);
  std::string header = std::string(HeaderLine) + "\r\n";
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  int err = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return FileErrorText("Не удается записать файл журнала", fileName, err);
  LogFilePath = fileName;
  fileBytes_ = static_cast<int64_t>(header.size());
  cut_ = false;
  fileCreated_ = true;
  logFileCreated_ = true;
  return kOk;
}

Status TLogger::Unlogged() {
  fileCreated_ = false;
  logFileCreated_ = true;
  return kOk;
}

int32_t TLogger::ThreadIndex(uint32_t threadId) {
  const int32_t t = ThreadNum(threadId);
  return t >= 0 ? t : AddThread(threadId);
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
  const int32_t t = ThreadIndex(threadId);

  TLocalTime now = Now();
  char head[64];
  std::snprintf(head, sizeof head, "%02d.%02d.%04d %02d:%02d:%02d.%03d: %u: ", now.Day, now.Month,
                now.Year, now.Hour, now.Minute, now.Second, now.MSec, threadId);
  std::string levelText = std::to_string(level);
  if (static_cast<int32_t>(levelText.size()) < MaxLogLevelDigits)
    levelText.insert(0, static_cast<size_t>(MaxLogLevelDigits) - levelText.size(), '0');
  std::string line = head;
  line += levelText;
  line += ": ";
  line.append(static_cast<size_t>(std::max(Threads[t].Spaces, 0)), ' ');
  line += s;
  line += "\r\n";

  // A trace at a high level may run for hours: past the size limit one last line says the
  // rest is missing, and the disk is spared.
  if (cut_) return;
  if (fileBytes_ + static_cast<int64_t>(line.size()) > MaxLogFileBytes) {
    cut_ = true;
    line = std::string(head) + levelText + ": " + kLogCutLine + "\r\n";
  }
  // A failing write is dropped: logging must not break the caller's operation.
  std::FILE* f = std::fopen(LogFilePath.c_str(), "ab");
  if (!f) return;
  fileBytes_ += static_cast<int64_t>(std::fwrite(line.data(), 1, line.size(), f));
  std::fclose(f);
}

void TLogger::WriteErrorToLog(const std::string& procedureName, const std::string& s,
                              uint32_t threadId) {
  WriteToLog(0, procedureName + ": Error!!! " + s, threadId);
}

void TLogger::WriteFunctionStartToLog(int32_t level, const std::string& functionName,
                                      const std::string& functionParameters, uint32_t threadId) {
  if (level > LogLevel) return;
  TFileLockGuard guard(lock_);
  if (threadId == 0) threadId = CurrentThreadId();
  WriteToLog(level, functionName + " " + functionParameters + " starting", threadId);
  const int32_t t = ThreadIndex(threadId);
  Threads[t].Spaces += 2;
  Threads[t].FunctionCallingStack.push_back(TFunctionCall{functionName, Now().DateTime});
}

Status TLogger::PopFunctionCall(const std::string& functionName, uint32_t threadId, double end,
                                std::string& runningTime) {
  const int32_t t = ThreadIndex(threadId);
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

Status TLogger::FinishCall(int32_t level, const std::string& functionName, uint32_t& threadId,
                          std::string& runningTime) {
  const double end = Now().DateTime;
  if (level > LogLevel) return kOk;
  if (threadId == 0) threadId = CurrentThreadId();
  return PopFunctionCall(functionName, threadId, end, runningTime);
}

Status TLogger::WriteFunctionEndToLog(int32_t level, const std::string& functionName,
                                      const std::string& functionParameters, uint32_t threadId) {
  TFileLockGuard guard(lock_);
  std::string running;
  Status s = FinishCall(level, functionName, threadId, running);
  if (!IsOk(s) || running.empty()) return s;
  std::string line = functionName;
  if (!functionParameters.empty()) line += " " + functionParameters;
  line += " finished in " + running;
  WriteToLog(level, line, threadId);
  return kOk;
}

Status TLogger::WriteFunctionExitOnErrorToLog(int32_t level, const std::string& functionName,
                                              const std::string& errorText, uint32_t threadId) {
  TFileLockGuard guard(lock_);
  std::string running;
  Status s = FinishCall(level, functionName, threadId, running);
  if (!IsOk(s) || running.empty()) return s;
  WriteErrorToLog(functionName, errorText + " (after " + running + ")", threadId);
  return kOk;
}

} // namespace tarvel
