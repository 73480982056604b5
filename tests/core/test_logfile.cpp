// The log file and the file lock.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports false "may be used uninitialized" warnings inside <regex> in the sanitized build.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/FileLock.h"
#include "app/Startup.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"

using namespace tarvel;
using namespace tarvel::testing;
namespace fs = std::filesystem;

namespace {

// The lines of a file that uses CR LF line ends (the CR LF removed).
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find("\r\n", pos);
    // A last piece that has no CR LF is kept with "<no CR LF>" appended, so a torn final line
    // shows up in any comparison.
    if (eol == std::string::npos) {
      lines.push_back(text.substr(pos) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(pos, eol - pos));
    // Skip the two bytes of the CR LF before looking for the next line.
    pos = eol + 2;
  }
  return lines;
}

// This header is the first line of every new log file.
const std::string Header = "Date       Time:         Thread: Level: Message";
const std::string TimeRe = R"(\d\d:\d\d:\d\d\.\d{3})";

// Formats t the way the stamp in a log file name looks, "YYYYMMDD HHMMSS" in local time, so stamps
// compare as strings in time order.
std::string LocalStamp(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d %H%M%S", &tm);
  return buf;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class LogFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = FreshTestDir();
    exe = dir + "/tarvel";
  }
  void TearDown() override {
    // The settings object was handed the logger pointer, so it must go first or it could log
    // through a destroyed logger.
    ini.reset(); // before the logger it may log to
    logger.reset();
  }
  // Writes the settings file beside the executable (unless null) and runs InitLogFile.
  Status Init(const char* iniText) {
    if (iniText) WriteFile(exe + ".ini", iniText);
    // Assigning a new logger destroys the previous one, so callers that run Init twice reset ini
    // first.
    logger = std::make_unique<TLogger>(exe, lock);
    ini = std::make_unique<TIniFiles>(exe, lock, logger.get());
    return InitLogFile(*logger, *ini);
  }
  // The lines after the header, without the "<date> <time>: <thread>: " part.
  std::vector<std::string> Messages() {
    std::vector<std::string> lines = CrLfLines(ReadFile(logger->LogFilePath));
    std::vector<std::string> result;
    // The pattern strips the date, the time and the thread id, leaving the level and the message.
    static const std::regex re(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}: \d+: (.*)$)");
    // Starting at 1 skips the header line.
    for (size_t i = 1; i < lines.size(); ++i) {
      std::smatch m;
      result.push_back(std::regex_match(lines[i], m, re) ? m[1].str() : "?? " + lines[i]);
    }
    return result;
  }

  std::string dir, exe;
  TFileLock lock;
  std::unique_ptr<TLogger> logger;
  std::unique_ptr<TIniFiles> ini;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// InitLogFile: names, folders, switching off

TEST_F(LogFileTest, DefaultFileBesideTheExecutableWithHeader) {
  // The stamps taken before and after bracket the stamp in the file name; because stamps compare
  // as strings, the name must fall between them.
  std::time_t before = std::time(nullptr);
  ASSERT_EQ(Init(nullptr), "Ok"); // no settings file: every key takes its default
  std::time_t after = std::time(nullptr);
  EXPECT_TRUE(logger->LogFileCreated());
  EXPECT_EQ(logger->LogLevel, 1);
  EXPECT_EQ(logger->MaxLogFiles, 15);
  const std::string& path = logger->LogFilePath;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(path, m, std::regex("(.*)/tarvel (\\d{8} \\d{6})\\.log"))) << path;
  EXPECT_EQ(m[1].str(), dir);
  EXPECT_GE(m[2].str(), LocalStamp(before));
  EXPECT_LE(m[2].str(), LocalStamp(after));
  EXPECT_EQ(ReadFile(path), Header + "\r\n");
  EXPECT_NE(ini->IniFile(), nullptr); // InitLogFile opened the settings file and left it open
}

TEST_F(LogFileTest, ExtensionOfTheExecutableIsNotPartOfTheName) {
  exe = dir + "/Tarvel.exe";
  ASSERT_EQ(Init(nullptr), "Ok");
  EXPECT_TRUE(
      std::regex_match(logger->LogFilePath, std::regex(dir + "/Tarvel \\d{8} \\d{6}\\.log")))
      << logger->LogFilePath;
}

TEST_F(LogFileTest, RelativePathWithBackslashesIsBesideTheExecutable) {
  fs::create_directory(dir + "/logs");
  // The relative path with a backslash resolves beside the executable, and "run.txt" becomes "run
  // <stamp>.log": the given extension is replaced.
  ASSERT_EQ(Init("[System]\nLogFilePath=logs\\run.txt\n"), "Ok");
  EXPECT_TRUE(
      std::regex_match(logger->LogFilePath, std::regex(dir + "/logs/run \\d{8} \\d{6}\\.log")))
      << logger->LogFilePath;
  EXPECT_EQ(FilesIn(dir + "/logs").size(), 1u);
  EXPECT_EQ(ReadFile(logger->LogFilePath), Header + "\r\n");
}

TEST_F(LogFileTest, MissingLogFolderFails) {
  // Here the logs folder is not created. InitLogFile does not create it, so it returns a non-empty
  // failure and the logger stays disabled.
  Status s = Init("[System]\nLogFilePath=logs\\run.txt\n");
  EXPECT_NE(s, "Ok");
  EXPECT_FALSE(s.empty());
  EXPECT_FALSE(logger->LogFileCreated());
  EXPECT_FALSE(logger->Enabled(0));
  // Writing after a failed start does nothing and returns normally.
  logger->WriteErrorToLog("P", "nothing is written"); // and nothing breaks
  EXPECT_FALSE(fs::exists(dir + "/logs"));
}

TEST_F(LogFileTest, AbsolutePathIsUsedAsIs) {
  fs::create_directory(dir + "/abs");
  std::string settings = "[System]\nLogFilePath=" + dir + "/abs/journal.log\nLogLevel=3\n";
  ASSERT_EQ(Init(settings.c_str()), "Ok");
  EXPECT_EQ(logger->LogLevel, 3);
  EXPECT_TRUE(
      std::regex_match(logger->LogFilePath, std::regex(dir + "/abs/journal \\d{8} \\d{6}\\.log")))
      << logger->LogFilePath;
}

struct OffCase {
  const char* settings;
};
void PrintTo(const OffCase& c, std::ostream* os) {
  std::string text = c.settings;
  std::replace(text.begin(), text.end(), '\n', ' ');
  *os << text;
}

class LogFileOff : public LogFileTest, public ::testing::WithParamInterface<OffCase> {};

TEST_P(LogFileOff, NoFileIsCreatedOldFilesStayAndNothingIsWritten) {
  // Twenty old logs follow the default name pattern. With logging off, none of them is pruned,
  // even though MaxLogFiles is 0.
  for (int i = 0; i < 20; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/tarvel 20200101 0000%02d.log", i);
    WriteFile(dir + name, "old");
  }
  ASSERT_EQ(Init(GetParam().settings), "Ok");
  EXPECT_TRUE(logger->LogFileCreated());
  EXPECT_TRUE(logger->LogFilePath.empty());
  logger->WriteErrorToLog("Proc", "error");
  logger->WriteToLog(0, "level zero");
  logger->WriteFunctionStartToLog(0, "F", "");
  logger->WriteFunctionEndToLog(0, "F", "");
  EXPECT_FALSE(logger->Enabled(0));
  // Twenty old logs plus the settings file make 21: no new log was added and none was deleted.
  EXPECT_EQ(FilesIn(dir).size(), 21u); // the 20 old ones and the settings file
}

INSTANTIATE_TEST_SUITE_P(Table, LogFileOff,
                         ::testing::Values(OffCase{"[System]\nLogLevel=0\nMaxLogFiles=0\n"},
                                           OffCase{"[System]\nLogLevel=-1\nMaxLogFiles=0\n"},
                                           OffCase{"[System]\nLogFilePath=\nMaxLogFiles=0\n"},
                                           OffCase{"[System]\nLogFilePath=  \nMaxLogFiles=0\n"}));

TEST_F(LogFileTest, UnreadableSettingsFileFailsInitLogFile) {
  // A folder at the settings path makes reading the settings fail, and the message names that
  // path.
  fs::create_directory(exe + ".ini");
  Status s = Init(nullptr);
  EXPECT_NE(s, "Ok");
  EXPECT_NE(s.find(exe + ".ini"), std::string::npos) << s;
  EXPECT_FALSE(logger->LogFileCreated());
}

// ---------------------------------------------------------------------------------------------
// Deleting old log files

struct PruneCase {
  int earlier;
  int maxLogFiles;
  int remaining; // earlier files left
};
void PrintTo(const PruneCase& c, std::ostream* os) {
  *os << c.earlier << " earlier, MaxLogFiles " << c.maxLogFiles;
}

class LogFilePrune : public LogFileTest, public ::testing::WithParamInterface<PruneCase> {};

TEST_P(LogFilePrune, OldestAreDeleted) {
  const PruneCase& c = GetParam();
  std::vector<std::string> earlier;
  for (int i = 0; i < c.earlier; ++i) {
    char name[64];
    // Created in scrambled order; the name is what counts.
    std::snprintf(name, sizeof name, "tarvel 2020%02d01 1200%02d.log", (i * 7) % 12 + 1, i);
    earlier.push_back(name);
    WriteFile(dir + "/" + name, "old");
  }
  // Sorted names are oldest first, so the files that survive are the last `remaining` of them.
  std::sort(earlier.begin(), earlier.end());
  // Unrelated files are never touched.
  for (const char* other :
       {"notes.log", "tarvel.txt", "xtarvel 20000101 000000.log", "tarvel-run 20000101 000000.log"})
    WriteFile(dir + "/" + other, "keep");
  // A folder whose name matches the log pattern must not be deleted either.
  fs::create_directory(dir + "/tarvel folder.log");

  std::string settings = "[System]\nMaxLogFiles=" + std::to_string(c.maxLogFiles) + "\n";
  ASSERT_EQ(Init(settings.c_str()), "Ok");
  EXPECT_EQ(logger->MaxLogFiles, c.maxLogFiles);

  // MaxLogFiles limits the earlier files kept alongside the new one. With 17 earlier files and a
  // limit of 15, the newest 15 stay plus the new log; with a limit of 0, only the new log stays.
  std::vector<std::string> expected(earlier.end() - c.remaining, earlier.end());
  expected.push_back(fs::path(logger->LogFilePath).filename().string());
  for (const char* other : {"notes.log", "tarvel folder.log", "tarvel-run 20000101 000000.log",
                            "tarvel.ini", "tarvel.txt", "xtarvel 20000101 000000.log"})
    expected.push_back(other);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(dir), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LogFilePrune,
                         ::testing::Values(PruneCase{17, 15, 15}, PruneCase{16, 15, 15},
                                           PruneCase{15, 15, 15}, PruneCase{3, 15, 3},
                                           PruneCase{0, 15, 0}, PruneCase{5, 0, 0},
                                           PruneCase{5, 1, 1}, PruneCase{5, 4, 4}));

// Only this program's own names count: another program's logs sharing the prefix and a
// teacher's notes survive even MaxLogFiles=0.
TEST_F(LogFileTest, OnlyNamesOfThisProgramsPatternAreDeleted) {
  // These names differ from "tarvel <8 digits> <6 digits>[_n].log" in prefix, letter case, digit
  // count, suffix or extension, so MaxLogFiles=0 must leave every one of them.
  const std::vector<std::string> others = {"tarvel-run 20200101 000000.log",
                                           "tarvel-notes.log",
                                           "tarvel A.log",
                                           "tarvel 20200101 00000.log",
                                           "tarvel 20200101 000000x.log",
                                           "tarvel 20200101 000000_.log",
                                           "tarvel 20200101 000000_2.txt",
                                           "TARVEL 20200101 000000.log"};
  for (const std::string& name : others) WriteFile(dir + "/" + name, "keep");
  // These two do match the pattern, one with a counter, so both are deleted.
  for (const char* name : {"tarvel 20200101 000000.log", "tarvel 20200101 000000_2.log"})
    WriteFile(dir + "/" + name, "old");
  ASSERT_EQ(Init("[System]\nMaxLogFiles=0\n"), "Ok");
  std::vector<std::string> expected = others;
  expected.push_back("tarvel.ini");
  expected.push_back(fs::path(logger->LogFilePath).filename().string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(dir), expected);
}

// Runs started within one second take the next free name; the counter orders them for the
// clean-up (by number, so _10 is newer than _9).
TEST_F(LogFileTest, RunsInTheSameSecondGetTheirOwnFiles) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    // ini is reset before Init replaces the logger it points to.
    ini.reset();
    ASSERT_EQ(Init("[System]\nMaxLogFiles=100\n"), "Ok");
    logger->WriteToLog(1, "run " + std::to_string(i));
    paths.push_back(logger->LogFilePath);
  }
  std::sort(paths.begin(), paths.end());
  // After sorting, std::unique returning end means no two runs got the same path.
  EXPECT_EQ(std::unique(paths.begin(), paths.end()), paths.end());
  // Each file holds only the header and its own run's line, so no run wrote into another run's
  // file.
  for (const std::string& p : paths) EXPECT_EQ(CrLfLines(ReadFile(p)).size(), 2u) << p;

  const std::string stamp = " 20200101 000000";
  for (const char* counter : {"", "_2", "_9", "_10"})
    WriteFile(dir + "/old" + stamp + counter + ".log", "old");
  ini.reset();
  std::string settings = "[System]\nMaxLogFiles=1\nLogFilePath=" + dir + "/old.log\n";
  // With MaxLogFiles=1 only _10 survives. Counters are compared as numbers; as strings, _9 would
  // sort after _10.
  ASSERT_EQ(Init(settings.c_str()), "Ok");
  EXPECT_TRUE(fs::exists(dir + "/old" + stamp + "_10.log"));
  for (const char* counter : {"", "_2", "_9"})
    EXPECT_FALSE(fs::exists(dir + "/old" + stamp + counter + ".log")) << counter;
}

// Two programs starting together in one folder both prune the same oldest file: the one that
// finds it already removed goes on.
TEST(LogFileRace, AnOldFileRemovedByAnotherProgramIsNoError) {
  const std::string dir = FreshTestDir();
  auto starts = [&](int* failures) {
    for (int i = 0; i < 2000; ++i) {
      // A separate lock per start, as two processes would each have, so the two threads do not
      // shut each other out of pruning.
      TFileLock lock; // one per program, as two processes have
      TLogger logger(dir + "/tarvel", lock);
      TLogSettings settings;
      settings.MaxLogFiles = 1;
      settings.LogFilePath = dir + "/race.log";
      // Any start that fails to begin a log is counted; finding the oldest file already removed
      // must not count as a failure.
      if (logger.InitLogFile(settings) != "Ok") ++*failures;
    }
  };
  int first = 0, second = 0;
  std::thread other(starts, &second);
  starts(&first);
  other.join();
  EXPECT_EQ(first + second, 0);
}

// A trace at a high level stops at the size limit with one last line; later writes are
// dropped and the caller goes on.
TEST_F(LogFileTest, FileStopsGrowingAtTheLimitWithALastLine) {
  ASSERT_EQ(Init("[System]\nLogLevel=10\n"), "Ok");
  // The limit is set after Init, so only the trace lines below are measured against it.
  logger->MaxLogFileBytes = 4000;
  for (int i = 0; i < 1000; ++i) logger->WriteToLog(10, "trace line " + std::to_string(i));
  const std::string text = ReadFile(logger->LogFilePath);
  // The extra 200 bytes leave room for the final notice line.
  EXPECT_LE(text.size(), 4000u + 200u);
  const std::vector<std::string> lines = CrLfLines(text);
  ASSERT_GT(lines.size(), 10u);
  EXPECT_TRUE(
      lines.back().ends_with("10: Log file size limit reached: the rest of this run is not logged"))
      << lines.back();
  // The line before the notice is still an ordinary trace line, so the notice comes right after
  // the last line that fit.
  EXPECT_NE(lines[lines.size() - 2].find("trace line"), std::string::npos);
}

TEST_F(LogFileTest, SecondRunKeepsTheFirstRunsFile) {
  ASSERT_EQ(Init("[System]\nMaxLogFiles=1\n"), "Ok");
  std::string first = logger->LogFilePath;
  ini.reset();
  // The 1.1 s sleep gives the second run a different stamp. MaxLogFiles=1 is still read from the
  // first run's settings file, so the first file is kept as the one earlier log.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // a new timestamp
  ASSERT_EQ(Init(nullptr), "Ok");
  EXPECT_NE(logger->LogFilePath, first);
  EXPECT_TRUE(fs::exists(first));
  EXPECT_TRUE(fs::exists(logger->LogFilePath));
}

// ---------------------------------------------------------------------------------------------
// Lines

TEST_F(LogFileTest, LineFormat) {
  ASSERT_EQ(Init(nullptr), "Ok");
  // CurrentThreadId is the kernel thread id returned by gettid.
  EXPECT_EQ(CurrentThreadId(), static_cast<uint32_t>(::syscall(SYS_gettid)));
  logger->WriteToLog(1, "Application Started");
  // An explicit thread id, 4812, is printed in place of the caller's own id.
  logger->WriteToLog(1, "Другой поток", 4812);
  // Errors are written at level 00, with "Error!!!" after the procedure name.
  logger->WriteErrorToLog("DoPush", "Stack overflow");
  std::vector<std::string> lines = CrLfLines(ReadFile(logger->LogFilePath));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], Header);
  const std::string date = R"(\d\d\.\d\d\.\d{4} )" + TimeRe + ": ";
  const std::string tid = std::to_string(CurrentThreadId());
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(date + tid + ": 01: Application Started")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(date + "4812: 01: Другой поток"))) << lines[2];
  EXPECT_TRUE(
      std::regex_match(lines[3], std::regex(date + tid + ": 00: DoPush: Error!!! Stack overflow")))
      << lines[3];
  // Today's date, day first.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char today[16];
  std::strftime(today, sizeof today, "%d.%m.%Y", &tm);
  // The first ten characters are today's date, day first, as dd.mm.yyyy.
  EXPECT_EQ(lines[1].substr(0, 10), today);
  // Writing for thread 4812 registered it in the thread table, just as the caller's own thread was
  // registered.
  EXPECT_GE(logger->ThreadNum(4812), 0);
  EXPECT_GE(logger->ThreadNum(CurrentThreadId()), 0);
}

struct LevelCase {
  int32_t level;
  int32_t digits;
  const char* text;
};
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << "level " << c.level << ", " << c.digits << " digits";
}

class LogFileLevels : public LogFileTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LogFileLevels, LevelIsZeroPaddedNeverCut) {
  ASSERT_EQ(Init("[System]\nLogLevel=200\n"), "Ok");
  // MaxLogLevelDigits is a minimum width with zero padding: level 5 at 2 digits gives "05", 123 at
  // 2 digits stays "123", and 7 at 0 digits gives "7".
  logger->MaxLogLevelDigits = GetParam().digits;
  logger->WriteToLog(GetParam().level, "m");
  std::vector<std::string> msgs = Messages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], std::string(GetParam().text) + ": m");
}

INSTANTIATE_TEST_SUITE_P(Table, LogFileLevels,
                         ::testing::Values(LevelCase{5, 2, "05"}, LevelCase{10, 2, "10"},
                                           LevelCase{123, 2, "123"}, LevelCase{0, 2, "00"},
                                           LevelCase{5, 3, "005"}, LevelCase{1, 1, "1"},
                                           LevelCase{7, 0, "7"}, LevelCase{200, 4, "0200"}));

TEST_F(LogFileTest, LevelsAboveLogLevelAreNotWritten) {
  // LogLevel=2 lets levels up to 2 through and drops level 3 and above.
  ASSERT_EQ(Init("[System]\nLogLevel=2\n"), "Ok");
  EXPECT_TRUE(logger->Enabled(2));
  EXPECT_FALSE(logger->Enabled(3));
  logger->WriteToLog(3, "no");
  logger->WriteToLog(10, "no");
  logger->WriteToLog(2, "yes");
  logger->WriteFunctionStartToLog(3, "Hidden", "x");
  // Function starts and ends above the level neither write nor push, so the ends still return Ok
  // and the stack stays empty.
  EXPECT_EQ(logger->WriteFunctionEndToLog(3, "Hidden", ""), "Ok");
  EXPECT_EQ(logger->WriteFunctionExitOnErrorToLog(3, "Hidden", "e"), "Ok");
  EXPECT_EQ(Messages(), std::vector<std::string>{"02: yes"});
  int32_t t = logger->ThreadNum(CurrentThreadId());
  ASSERT_GE(t, 0);
  EXPECT_TRUE(logger->Threads[t].FunctionCallingStack.empty());
  EXPECT_EQ(logger->Threads[t].Spaces, 0);
}

TEST_F(LogFileTest, NothingIsWrittenBeforeInitLogFile) {
  TLogger early(exe, lock);
  EXPECT_FALSE(early.LogFileCreated());
  EXPECT_FALSE(early.Enabled(0));
  early.WriteToLog(0, "x");
  early.WriteErrorToLog("P", "x");
  EXPECT_TRUE(early.LogFilePath.empty());
  EXPECT_EQ(FilesIn(dir).size(), 0u);
}

TEST_F(LogFileTest, AFailingWriteDoesNotBreakTheCaller) {
  fs::create_directory(dir + "/logs");
  ASSERT_EQ(Init("[System]\nLogFilePath=logs/run\n"), "Ok");
  fs::remove_all(dir + "/logs");
  EXPECT_NO_THROW(logger->WriteToLog(1, "lost"));
  EXPECT_FALSE(fs::exists(dir + "/logs"));
}

// ---------------------------------------------------------------------------------------------
// Function call logging

TEST_F(LogFileTest, NestedCallsAreIndented) {
  ASSERT_EQ(Init(nullptr), "Ok");
  logger->WriteFunctionStartToLog(1, "Outer", "p=1");
  logger->WriteFunctionStartToLog(1, "Inner", "");
  logger->WriteToLog(1, "between");
  EXPECT_EQ(logger->WriteFunctionEndToLog(1, "Inner", ""), "Ok");
  EXPECT_EQ(logger->WriteFunctionEndToLog(1, "Outer", "done"), "Ok");
  logger->WriteToLog(1, "after");
  std::vector<std::string> msgs = Messages();
  ASSERT_EQ(msgs.size(), 6u);
  EXPECT_EQ(msgs[0], "01: Outer p=1 starting");
  // Each nesting level adds two spaces. The empty parameters leave two blanks between the name and
  // "starting".
  EXPECT_EQ(msgs[1], "01:   Inner  starting"); // empty parameters: two blanks
  // A plain line at depth 2 gets four spaces.
  EXPECT_EQ(msgs[2], "01:     between");
  EXPECT_TRUE(std::regex_match(msgs[3], std::regex("01:   Inner finished in " + TimeRe)))
      << msgs[3];
  EXPECT_TRUE(std::regex_match(msgs[4], std::regex("01: Outer done finished in " + TimeRe)))
      << msgs[4];
  EXPECT_EQ(msgs[5], "01: after");
  int32_t t = logger->ThreadNum(CurrentThreadId());
  EXPECT_EQ(logger->Threads[t].Spaces, 0);
  EXPECT_TRUE(logger->Threads[t].FunctionCallingStack.empty());
}

TEST_F(LogFileTest, EndForAnotherNameReportsAndLeavesTheStack) {
  ASSERT_EQ(Init(nullptr), "Ok");
  logger->WriteFunctionStartToLog(1, "Outer", "");
  logger->WriteFunctionStartToLog(1, "Inner", "");
  const std::string expected = "Error in logging!!! Function Outer WriteFinish calling when last "
                               "function in logging stack is Inner";
  // An end for the wrong name returns the error text and writes it at level 1. It pops nothing, so
  // both entries and the four spaces of indentation remain.
  EXPECT_EQ(logger->WriteFunctionEndToLog(1, "Outer", ""), expected);
  EXPECT_EQ(logger->WriteFunctionExitOnErrorToLog(1, "Outer", "e"), expected);
  int32_t t = logger->ThreadNum(CurrentThreadId());
  EXPECT_EQ(logger->Threads[t].Spaces, 4);
  ASSERT_EQ(logger->Threads[t].FunctionCallingStack.size(), 2u);
  EXPECT_EQ(logger->Threads[t].FunctionCallingStack[1].Name, "Inner");
  std::vector<std::string> msgs = Messages();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[2], "01:     " + expected); // level 1, at the current indentation
  EXPECT_EQ(msgs[3], "01:     " + expected);
}

TEST_F(LogFileTest, EndWithAnEmptyStack) {
  ASSERT_EQ(Init("[System]\nLogLevel=5\n"), "Ok");
  const std::string expected =
      "Error in logging!!! Function F WriteFinish calling when last function in logging stack is ";
  // With an empty stack, the message ends right after "is ". It is written at level 1 even though
  // the calls used levels 5 and 4.
  EXPECT_EQ(logger->WriteFunctionEndToLog(5, "F", "x"), expected);
  EXPECT_EQ(logger->WriteFunctionExitOnErrorToLog(4, "F", "x"), expected);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"01: " + expected, "01: " + expected}));
}

TEST_F(LogFileTest, ExitOnErrorWritesAnErrorLineWithTheRunningTime) {
  ASSERT_EQ(Init("[System]\nLogLevel=4\n"), "Ok");
  logger->WriteFunctionStartToLog(4, "TMemIni.Create", "a.ini");
  // Exit on error pops the entry like an end does, but writes a level 00 error line with the
  // elapsed time in parentheses.
  EXPECT_EQ(logger->WriteFunctionExitOnErrorToLog(4, "TMemIni.Create", "boom"), "Ok");
  std::vector<std::string> msgs = Messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0], "04: TMemIni.Create a.ini starting");
  EXPECT_TRUE(std::regex_match(
      msgs[1], std::regex(R"(00: TMemIni\.Create: Error!!! boom \(after )" + TimeRe + R"(\))")))
      << msgs[1];
}

struct RunningCase {
  // Start is measured in days, so subtracting 2.5/24 makes the call look 2 h 30 min old.
  double shiftDays; // subtracted from the start time
  const char* pattern;
};
void PrintTo(const RunningCase& c, std::ostream* os) { *os << c.shiftDays << " days"; }

class LogFileRunningTime : public LogFileTest, public ::testing::WithParamInterface<RunningCase> {};

TEST_P(LogFileRunningTime, Format) {
  ASSERT_EQ(Init(nullptr), "Ok");
  logger->WriteFunctionStartToLog(1, "Long", "");
  int32_t t = logger->ThreadNum(CurrentThreadId());
  // This moves the start of the newest stack entry back, so the end reports a longer running time
  // without waiting.
  logger->Threads[t].FunctionCallingStack.back().Start -= GetParam().shiftDays;
  EXPECT_EQ(logger->WriteFunctionEndToLog(1, "Long", ""), "Ok");
  std::vector<std::string> msgs = Messages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_TRUE(std::regex_match(
      msgs[1], std::regex(std::string("01: Long finished in ") + GetParam().pattern)))
      << msgs[1];
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogFileRunningTime,
    ::testing::Values(RunningCase{0, R"(00:00:0\d\.\d{3})"},
                      RunningCase{2.5 / 24, R"(02:30:0\d\.\d{3})"},
                      RunningCase{(23 * 3600 + 59 * 60 + 50) / 86400.0, R"(23:59:5\d\.\d{3})"},
                      RunningCase{1.5, R"(99-12-31 12:00:0\d\.\d{3})"},
                      RunningCase{35.25, R"(00-02-03 06:00:0\d\.\d{3})"},
                      RunningCase{-1, R"(00:00:00\.000)"})); // clock set back: zero

// ---------------------------------------------------------------------------------------------
// Threads and the file lock

TEST_F(LogFileTest, ThreadTable) {
  // A logger on which InitLogFile has not run starts with an empty thread table, and AddThread
  // returns the index of each new entry in order.
  TLogger l(exe, lock);
  EXPECT_EQ(l.ThreadNum(123), -1);
  EXPECT_EQ(l.AddThread(123), 0);
  EXPECT_EQ(l.AddThread(456), 1);
  EXPECT_EQ(l.ThreadNum(456), 1);
  EXPECT_EQ(l.Threads[0].ThreadID, 123u);
  EXPECT_EQ(l.Threads[0].Spaces, 0);
  EXPECT_TRUE(l.Threads[0].FunctionCallingStack.empty());
}

TEST_F(LogFileTest, SeveralThreadsKeepTheirOwnIndentationAndWholeLines) {
  ASSERT_EQ(Init(nullptr), "Ok");
  constexpr int Rounds = 150;
  constexpr int ThreadCount = 4;
  std::vector<std::thread> workers;
  std::vector<uint32_t> ids(ThreadCount);
  for (int w = 0; w < ThreadCount; ++w)
    workers.emplace_back([&, w] {
      ids[w] = CurrentThreadId();
      for (int i = 0; i < Rounds; ++i) {
        logger->WriteFunctionStartToLog(1, "Work", std::to_string(w));
        logger->WriteToLog(1, "inside " + std::to_string(w));
        logger->WriteFunctionEndToLog(1, "Work", "");
      }
    });
  for (auto& th : workers) th.join();

  std::vector<std::string> lines = CrLfLines(ReadFile(logger->LogFilePath));
  // Four threads × 150 rounds × 3 lines each, plus the header. Every line must also match whole,
  // so no two threads' lines were interleaved.
  ASSERT_EQ(lines.size(), 1u + ThreadCount * Rounds * 3);
  static const std::regex re(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}: (\d+): 01: (.*)$)");
  std::vector<int> inside(ThreadCount);
  for (size_t i = 1; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, re)) << lines[i];
    uint32_t id = static_cast<uint32_t>(std::stoul(m[1].str()));
    auto it = std::find(ids.begin(), ids.end(), id);
    ASSERT_NE(it, ids.end()) << lines[i];
    int w = static_cast<int>(it - ids.begin());
    std::string msg = m[2].str();
    // "inside" lines carry exactly two spaces, each thread's own depth of one, not the sum over
    // threads.
    if (msg.rfind("  inside ", 0) == 0) {
      EXPECT_EQ(msg, "  inside " + std::to_string(w));
      ++inside[w];
    } else {
      // Start and end lines sit at depth zero in every thread.
      EXPECT_EQ(msg.rfind("Work ", 0), 0u) << msg; // start and end lines are not indented
    }
  }
  for (int w = 0; w < ThreadCount; ++w) {
    EXPECT_EQ(inside[w], Rounds);
    int32_t t = logger->ThreadNum(ids[w]);
    ASSERT_GE(t, 0);
    EXPECT_EQ(logger->Threads[t].Spaces, 0);
    EXPECT_TRUE(logger->Threads[t].FunctionCallingStack.empty());
  }
}

TEST_F(LogFileTest, ThreadSafeDeleteFile) {
  const std::string file = dir + "/victim.txt";
  WriteFile(file, "x");
  // ThreadSafeDeleteFile returns true only when a file was removed; a missing file or a folder
  // gives false, and the folder stays.
  EXPECT_TRUE(ThreadSafeDeleteFile(lock, file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(ThreadSafeDeleteFile(lock, file)); // already gone
  fs::create_directory(dir + "/folder");
  EXPECT_FALSE(ThreadSafeDeleteFile(lock, dir + "/folder"));
  EXPECT_TRUE(fs::exists(dir + "/folder"));
  // The lock is recursive: a holder may delete too.
  WriteFile(file, "x");
  {
    TFileLockGuard held(lock);
    // The lock is already held by this thread, so the delete only succeeds if taking it again does
    // not block.
    EXPECT_TRUE(ThreadSafeDeleteFile(lock, file));
  }
}

TEST_F(LogFileTest, DeleteWaitsForTheLockHolder) {
  const std::string file = dir + "/victim.txt";
  WriteFile(file, "x");
  bool deleted = false;
  std::thread other;
  {
    TFileLockGuard held(lock);
    other = std::thread([&] { deleted = ThreadSafeDeleteFile(lock, file); });
    // The 100 ms sleep gives the other thread time to block on the lock; the file must still be
    // there while this scope holds it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(fs::exists(file)); // still there while the lock is held
  }
  // Once the guard is released, the blocked delete goes ahead and reports success.
  other.join();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(fs::exists(file));
}
