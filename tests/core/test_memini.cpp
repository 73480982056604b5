// The settings file.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 reports false "may be used uninitialized" warnings inside <regex> in the sanitized build.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/FileLock.h"
#include "app/Startup.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"

using namespace tarvel;
using namespace tarvel::testing;
namespace fs = std::filesystem;

namespace {

// The keys of a section as the settings readers get them.
std::vector<std::string> Keys(TMemIni& ini, const std::string& section) {
  std::vector<std::pair<std::string, std::string>> values{{"stale", ""}};
  ini.ReadSectionValues(section, values);
  std::vector<std::string> out;
  for (const auto& [key, value] : values) out.push_back(key);
  return out;
}

// The message parts of a log file's lines (after "<date> <time>: <thread>: <level>: "),
// each prefixed with its level and ": ".
std::vector<std::string> LogMessages(const std::string& path) {
  std::vector<std::string> result;
  std::string text = ReadFile(path);
  static const std::regex line(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}: \d+: (\d+: .*)$)");
  size_t pos = text.find("\r\n"); // skip the header
  if (pos == std::string::npos) return result;
  pos += 2;
  while (pos < text.size()) {
    size_t eol = text.find("\r\n", pos);
    if (eol == std::string::npos) eol = text.size();
    std::string l = text.substr(pos, eol - pos);
    std::smatch m;
    result.push_back(std::regex_match(l, m, line) ? m[1].str() : "?? " + l);
    // Skipping 2 bytes steps over the CRLF; after a final line without CRLF, pos goes past size
    // and the loop ends.
    pos = eol + 2;
  }
  return result;
}

// Each test gets a fresh directory. Make writes the text first and then constructs the settings
// object with no logger, sharing this fixture's open list and lock.
class MemIniTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = FreshTestDir();
    path = dir + "/settings.ini";
  }
  std::unique_ptr<TMemIni> Make(const std::string& text) {
    WriteFile(path, text);
    return std::make_unique<TMemIni>(path, opened, nullptr, lock);
  }

  std::string dir, path;
  TFileLock lock;
  std::vector<std::string> opened;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Typed reads

struct IntCase {
  const char* line; // the line of section [System] (empty: no key)
  int32_t expected;
};
// Lets gtest print the tested line in brackets when a parameter fails.
void PrintTo(const IntCase& c, std::ostream* os) { *os << "[" << c.line << "]"; }

class MemIniReadInteger : public MemIniTest, public ::testing::WithParamInterface<IntCase> {};

// Spaces around the key and value are trimmed, and a sign is accepted. Trailing text, inner
// spaces, hex, an empty value and values outside int32 all fall back to 77: 2147483648 does, while
// INT32_MIN is still read.
TEST_P(MemIniReadInteger, ConvertsOrFallsBackToDefault) {
  auto ini = Make(std::string("[System]\n") + GetParam().line + "\n");
  EXPECT_EQ(ini->ReadInteger("System", "LogLevel", 77), GetParam().expected)
      << "line: " << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MemIniReadInteger,
    ::testing::Values(IntCase{"LogLevel=3", 3}, IntCase{"LogLevel =   3   ", 3},
                      IntCase{"  LogLevel=3", 3}, IntCase{"LogLevel=3x", 77},
                      IntCase{"LogLevel=", 77}, IntCase{"", 77}, IntCase{"LogLevel=abc", 77},
                      IntCase{"LogLevel=-5", -5}, IntCase{"LogLevel=+12", 12},
                      IntCase{"LogLevel=2147483647", 2147483647},
                      IntCase{"LogLevel=2147483648", 77},
                      IntCase{"LogLevel=-2147483648", INT32_MIN}, IntCase{"LogLevel=3 4", 77},
                      IntCase{"LogLevel=0x10", 77}, IntCase{"OtherKey=5", 77}));

struct BoolCase {
  const char* line;
  bool def;
  bool expected;
};
void PrintTo(const BoolCase& c, std::ostream* os) { *os << "[" << c.line << "] default " << c.def; }

class MemIniReadBool : public MemIniTest, public ::testing::WithParamInterface<BoolCase> {};

// The value is true only when its trimmed first character is '1', so "10" is true and "true",
// "yes" and "-1" are false. An empty value or a missing key returns the default.
TEST_P(MemIniReadBool, TrueExactlyWhenFirstCharacterIsOne) {
  auto ini = Make(std::string("[Interface]\n") + GetParam().line + "\n");
  EXPECT_EQ(ini->ReadBool("Interface", "TestMode", GetParam().def), GetParam().expected)
      << "line: " << GetParam().line << " default " << GetParam().def;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MemIniReadBool,
    ::testing::Values(BoolCase{"TestMode=1", false, true}, BoolCase{"TestMode=10", false, true},
                      BoolCase{"TestMode= 1 ", false, true}, BoolCase{"TestMode=0", true, false},
                      BoolCase{"TestMode=true", true, false}, BoolCase{"TestMode=yes", true, false},
                      BoolCase{"TestMode=-1", true, false}, BoolCase{"TestMode=", true, true},
                      BoolCase{"TestMode=", false, false}, BoolCase{"", true, true},
                      BoolCase{"", false, false}));

// Only the outer spaces are trimmed, and the inner double space survives. The line is split at its
// first '=', so the '=' in the URL query stays in the value.
TEST_F(MemIniTest, ReadStringKeepsInnerTextAndSplitsAtFirstEqualsSign) {
  auto ini = Make("[Network]\n"
                  "  InternetPageAddress  =  http://example.org/ip?a=b  \n"
                  "Name = Иван  Петров\n"
                  "Empty=\n");
  EXPECT_EQ(ini->ReadString("Network", "InternetPageAddress", "x"), "http://example.org/ip?a=b");
  EXPECT_EQ(ini->ReadString("Network", "Name", "x"), "Иван  Петров");
  EXPECT_EQ(ini->ReadString("Network", "Empty", "x"), ""); // present but empty: not the default
  EXPECT_EQ(ini->ReadString("Network", "Missing", "def"), "def");
  EXPECT_EQ(ini->ReadString("NoSuchSection", "Name", "def"), "def");
}

// Case is also ignored for Cyrillic names, so "ТЕСТ" is found as "тест", and the comparison is not
// limited to ASCII.
TEST_F(MemIniTest, SectionAndKeyNamesIgnoreCase) {
  auto ini = Make("[network]\nmentorixport=9000\n[ТЕСТ]\nКлюч=1\n");
  EXPECT_EQ(ini->ReadString("Network", "MentorixPort", ""), "9000");
  EXPECT_EQ(ini->ReadString("NETWORK", "MENTORIXPORT", ""), "9000");
  EXPECT_EQ(ini->ReadString("тест", "ключ", ""), "1");
}

TEST_F(MemIniTest, CommentsBomCrLfAndLinesOutsideSections) {
  // The BOM is skipped, and lines before the first section are ignored. ';' and '#' comments are
  // skipped even when indented. Lines without '=' or with an empty key add no key. Spaces inside
  // and around the brackets of a section header are trimmed, and CRLF line ends are accepted.
  auto ini = Make("\xEF\xBB\xBF"
                  "Orphan=1\r\n"
                  "; comment=2\r\n"
                  "[Tasks]\r\n"
                  "  # Add=9\r\n"
                  "; Add=8\r\n"
                  "Add=2\r\n"
                  "no equals sign here\r\n"
                  "=5\r\n"
                  "\r\n"
                  "  [ Registers ]  \r\n"
                  "E=16");
  EXPECT_EQ(ini->ReadString("Tasks", "Add", ""), "2");
  EXPECT_EQ(ini->ReadString("Tasks", "Orphan", "none"), "none");
  // The only key is Add: the comment lines, "no equals sign here" and "=5" contribute nothing.
  EXPECT_EQ(Keys(*ini, "Tasks"), std::vector<std::string>{"Add"});
  EXPECT_EQ(ini->ReadString("Registers", "E", ""), "16"); // last line without a line end
}

TEST_F(MemIniTest, BomIsOnlySkippedAtTheStart) {
  // A first line that is a section name right after the BOM is found.
  auto ini = Make("\xEF\xBB\xBF[System]\nLogLevel=4\n");
  EXPECT_EQ(ini->ReadInteger("System", "LogLevel", 1), 4);
}

// The first occurrence of a key wins, and "e=8" counts as a repeat of E. A second [registers]
// continues the first section, and its F=1 is ignored because F already exists. Keys keep their
// first spelling and file order.
TEST_F(MemIniTest, DuplicateKeysFirstWinsAndSectionListsKeysInFileOrder) {
  auto ini = Make("[Registers]\nE=16\nF=32\ne=8\nG=8\n[Other]\nX=1\n[registers]\nH=24\nF=1\n");
  EXPECT_EQ(ini->ReadString("Registers", "E", ""), "16");
  EXPECT_EQ(ini->ReadString("Registers", "F", ""), "32");
  EXPECT_EQ(ini->ReadString("Registers", "H", ""), "24"); // a repeated section continues the first
  EXPECT_EQ(Keys(*ini, "REGISTERS"), (std::vector<std::string>{"E", "F", "G", "H"}));
  EXPECT_TRUE(Keys(*ini, "Missing").empty());
}

// A missing file reads as an empty document: every read gives its default, nothing is pending, and
// no file is created.
TEST_F(MemIniTest, MissingFileIsAnEmptyDocument) {
  TMemIni ini(dir + "/absent.ini", opened, nullptr, lock);
  EXPECT_EQ(ini.ReadString("System", "LogFilePath", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("System", "LogLevel", 1), 1);
  EXPECT_TRUE(ini.ReadBool("Interface", "TestMode", true));
  EXPECT_FALSE(ini.NeedUpdate());
  EXPECT_FALSE(fs::exists(dir + "/absent.ini"));
}

TEST_F(MemIniTest, UnreadableFileThrowsWithItsMessage) {
  // Opening a directory fails; the exception text must contain the path, and the path must not
  // stay in the open list.
  fs::create_directory(path); // a directory cannot be read as a file
  try {
    TMemIni ini(path, opened, nullptr, lock);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_TRUE(opened.empty());
}

// A second object for a path already in the open list throws the exact message and leaves the list
// unchanged. Once the first object is destroyed, the path can be opened again.
TEST_F(MemIniTest, SecondObjectForTheSameFileFailsUntilTheFirstIsDestroyed) {
  auto first = Make("[A]\nk=v\n");
  EXPECT_EQ(opened, std::vector<std::string>{path});
  try {
    TMemIni second(path, opened, nullptr, lock);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Ini-file " + path + " already opened");
  }
  EXPECT_EQ(opened.size(), 1u);
  first.reset();
  EXPECT_TRUE(opened.empty());
  TMemIni again(path, opened, nullptr, lock);
  EXPECT_EQ(again.ReadString("A", "k", ""), "v");
}

// ---------------------------------------------------------------------------------------------
// Writes

TEST_F(MemIniTest, WritesSetNeedUpdateAndUpdateFileWritesTheDocumentBack) {
  auto ini = Make("[System]\nLogLevel=1\n");
  EXPECT_FALSE(ini->NeedUpdate());
  ini->WriteString("System", "logLevel", "5"); // an existing key, any case
  EXPECT_TRUE(ini->NeedUpdate());
  ini->WriteString("System", "MaxLogFiles", "-3");
  ini->WriteString("Interface", "TestMode", "1");
  ini->WriteString("Interface", "Other", "0");
  ini->WriteString("Tasks", "Add", "10.0.0.5:А");
  EXPECT_EQ(ini->ReadInteger("System", "LogLevel", 0), 5);
  EXPECT_EQ(ini->ReadString("Interface", "Other", ""), "0");
  // UpdateFile writes the document back and clears NeedUpdate.
  ini->UpdateFile();
  EXPECT_FALSE(ini->NeedUpdate());
  // The object must be destroyed first, or the constructor below would throw because the path is
  // still open.
  ini.reset();

  TMemIni back(path, opened, nullptr, lock);
  EXPECT_EQ(back.ReadString("System", "LogLevel", ""), "5");
  EXPECT_EQ(back.ReadInteger("System", "MaxLogFiles", 0), -3);
  EXPECT_TRUE(back.ReadBool("Interface", "TestMode", false));
  EXPECT_EQ(back.ReadString("Interface", "Other", ""), "0");
  EXPECT_EQ(back.ReadString("Tasks", "Add", ""), "10.0.0.5:А");
  EXPECT_EQ(Keys(back, "System"), (std::vector<std::string>{"LogLevel", "MaxLogFiles"}));
}

TEST_F(MemIniTest, UpdateFileFailureThrows) {
  std::vector<std::string> openedHere;
  // Construction succeeds because a missing file is an empty document; only writing it back into
  // the missing directory throws.
  TMemIni ini(dir + "/no/such/dir/x.ini", openedHere, nullptr, lock);
  ini.WriteString("A", "b", "c");
  EXPECT_THROW(ini.UpdateFile(), std::runtime_error);
}

// ---------------------------------------------------------------------------------------------
// OpenIniFile / CloseIniFile

class IniFilesTest : public ::testing::Test {
protected:
  // The settings path is the executable path with its extension replaced by ".ini", as the next
  // test shows.
  void SetUp() override {
    dir = FreshTestDir();
    exe = dir + "/Tarvel.exe";
    iniPath = dir + "/Tarvel.ini";
  }
  std::string dir, exe, iniPath;
  TFileLock lock;
};

// Only the last extension of the file name is replaced, or ".ini" is appended when there is none.
// A dot in a directory name is not an extension, so "tarvel.bin.x" becomes "tarvel.bin.ini".
TEST(IniFilesPath, ExtensionOfTheExecutableIsReplaced) {
  TFileLock lock;
  struct {
    const char* exe;
    const char* ini;
  } cases[] = {{"/opt/tarvel/Tarvel.exe", "/opt/tarvel/Tarvel.ini"},
               {"/opt/tarvel/tarvel", "/opt/tarvel/tarvel.ini"},
               {"/opt/tar.vel/tarvel", "/opt/tar.vel/tarvel.ini"},
               {"/opt/tarvel/tarvel.bin.x", "/opt/tarvel/tarvel.bin.ini"}};
  for (const auto& c : cases) {
    TIniFiles files(c.exe, lock);
    EXPECT_EQ(files.GetIniFilePath(), c.ini) << c.exe;
  }
  TIniFiles files("/opt/tarvel/tarvel", lock);
  // An explicit path replaces the derived one.
  files.SetIniFilePath("/tmp/other.ini");
  EXPECT_EQ(files.GetIniFilePath(), "/tmp/other.ini");
}

// The BOM, comments, mixed line ends, spacing and the missing final newline must all survive an
// open and a close with no writes, so closing does not rewrite an unchanged document.
TEST_F(IniFilesTest, OpenCloseLeavesTheFileByteForByteUnchanged) {
  const std::string text = "\xEF\xBB\xBF; settings\r\n[System]\r\n  LogLevel =  3  \r\n\r\n"
                           "[Tasks]\nAdd=2\n# end";
  WriteFile(iniPath, text);
  TIniFiles files(exe, lock);
  EXPECT_EQ(files.IniFile(), nullptr);
  ASSERT_EQ(files.OpenIniFile(), "Ok");
  ASSERT_NE(files.IniFile(), nullptr);
  EXPECT_EQ(files.IniFile()->FileName(), iniPath);
  EXPECT_EQ(files.IniFile()->ReadInteger("System", "LogLevel", 1), 3);
  EXPECT_EQ(files.CloseIniFile(), "Ok");
  EXPECT_EQ(files.IniFile(), nullptr);
  EXPECT_EQ(ReadFile(iniPath), text);
}

// A second open returns an error status and keeps the first object. A second close reports that
// nothing is open, and the file can be opened again after a close.
TEST_F(IniFilesTest, SecondOpenKeepsTheFirstObject) {
  TIniFiles files(exe, lock);
  ASSERT_EQ(files.OpenIniFile(), "Ok");
  TMemIni* first = files.IniFile();
  EXPECT_EQ(files.OpenIniFile(), "Ini-file already opened");
  EXPECT_EQ(files.IniFile(), first);
  EXPECT_EQ(files.CloseIniFile(), "Ok");
  EXPECT_EQ(files.CloseIniFile(), "Ini-file is not opened");
  EXPECT_EQ(files.OpenIniFile(), "Ok"); // open again after a close
  EXPECT_EQ(files.CloseIniFile(), "Ok");
}

TEST_F(IniFilesTest, CloseWithoutOpen) {
  TIniFiles files(exe, lock);
  EXPECT_EQ(files.CloseIniFile(), "Ini-file is not opened");
}

// A missing settings file opens as empty, and closing it without writes creates no file.
TEST_F(IniFilesTest, MissingSettingsFileIsNoError) {
  TIniFiles files(exe, lock);
  ASSERT_EQ(files.OpenIniFile(), "Ok");
  EXPECT_EQ(files.IniFile()->ReadInteger("VirtualHardware", "MemorySize", 1000), 1000);
  EXPECT_EQ(files.CloseIniFile(), "Ok");
  EXPECT_FALSE(fs::exists(iniPath)); // nothing written back
}

// A directory at the settings path makes the open fail with a status that contains the path, and
// no object is kept.
TEST_F(IniFilesTest, UnreadableSettingsFileGivesTheErrorText) {
  fs::create_directory(iniPath);
  TIniFiles files(exe, lock);
  Status s = files.OpenIniFile();
  EXPECT_NE(s, "Ok");
  EXPECT_NE(s.find(iniPath), std::string::npos) << s;
  EXPECT_EQ(files.IniFile(), nullptr);
}

// After a write, closing saves the document, so reopening it shows the old key x together with the
// new key y.
TEST_F(IniFilesTest, CloseWritesBackOnlyAfterAWrite) {
  WriteFile(iniPath, "[A]\nx=1\n");
  TIniFiles files(exe, lock);
  ASSERT_EQ(files.OpenIniFile(), "Ok");
  files.IniFile()->WriteString("A", "y", "2");
  EXPECT_EQ(files.CloseIniFile(), "Ok");
  ASSERT_EQ(files.OpenIniFile(), "Ok");
  EXPECT_EQ(files.IniFile()->ReadString("A", "x", ""), "1");
  EXPECT_EQ(files.IniFile()->ReadString("A", "y", ""), "2");
  EXPECT_EQ(files.CloseIniFile(), "Ok");
}

TEST_F(IniFilesTest, SetIniFilePathIsUsedByOpen) {
  WriteFile(dir + "/custom.ini", "[System]\nLogLevel=9\n");
  TIniFiles files(exe, lock);
  // The path has to be set before OpenIniFile, which uses it.
  files.SetIniFilePath(dir + "/custom.ini");
  ASSERT_EQ(files.OpenIniFile(), "Ok");
  EXPECT_EQ(files.IniFile()->ReadInteger("System", "LogLevel", 1), 9);
}

// ---------------------------------------------------------------------------------------------
// Logging of the settings object (levels 4 and 5)

TEST_F(IniFilesTest, OperationsAreLoggedAtLevelsFourAndFive) {
  // The settings ask for level 5. Logging starts only after InitLogFile, so the Create done by the
  // first open does not appear. Each operation logs a "starting" line and a "finished in" line:
  // reads and writes at level 05, and Create, Destroy and UpdateFile at 04.
  WriteFile(iniPath, "[System]\nLogLevel=5\nFlag=1\n");
  TLogger logger(exe, lock);
  {
    // The inner scope destroys the files object, and with it the second settings object, before
    // the log is read.
    TIniFiles files(exe, lock, &logger);
    ASSERT_EQ(files.OpenIniFile(), "Ok"); // logging not active yet: nothing logged
    ASSERT_EQ(InitLogFile(logger, files), "Ok");
    ASSERT_FALSE(logger.LogFilePath.empty());
    files.IniFile()->ReadInteger("System", "LogLevel", 1);
    files.IniFile()->ReadBool("System", "Flag", false);
    files.IniFile()->WriteString("System", "Secret", "value-not-logged");
    files.IniFile()->UpdateFile();
    // Because UpdateFile already cleared NeedUpdate, this close logs only Destroy and no second
    // UpdateFile.
    EXPECT_EQ(files.CloseIniFile(), "Ok");
    EXPECT_EQ(files.OpenIniFile(), "Ok");
  } // destruction of the files object destroys the second TMemIni

  // The integer and boolean reads are both logged as ReadString, with the path, the section and
  // the key.
  const std::string rs = "05: TMemIni.ReadString " + iniPath + ": System: ";
  std::vector<std::string> msgs = LogMessages(logger.LogFilePath);
  std::vector<std::string> expectedPrefixes = {
      rs + "LogLevel starting",
      "05: TMemIni.ReadString finished in ",
      rs + "Flag starting",
      "05: TMemIni.ReadString finished in ",
      "05: TMemIni.WriteString " + iniPath + ": System: Secret starting",
      "05: TMemIni.WriteString finished in ",
      "04: TMemIni.UpdateFile " + iniPath + " starting",
      "04: TMemIni.UpdateFile finished in ",
      "04: TMemIni.Destroy " + iniPath + " starting",
      "04: TMemIni.Destroy finished in ",
      "04: TMemIni.Create " + iniPath + " starting",
      "04: TMemIni.Create finished in ",
      "04: TMemIni.Destroy " + iniPath + " starting",
      "04: TMemIni.Destroy finished in ",
  };
  // The sizes are compared first so the loop cannot index past either vector, and rfind(prefix, 0)
  // == 0 tests for a prefix.
  ASSERT_EQ(msgs.size(), expectedPrefixes.size()) << ReadFile(logger.LogFilePath);
  for (size_t i = 0; i < msgs.size(); ++i)
    EXPECT_EQ(msgs[i].rfind(expectedPrefixes[i], 0), 0u) << i << ": " << msgs[i];
  // The duration is written as hh:mm:ss.mmm.
  EXPECT_TRUE(std::regex_match(
      msgs[1], std::regex(R"(05: TMemIni.ReadString finished in \d\d:\d\d:\d\d\.\d{3})")))
      << msgs[1];
  // Values that are written are never copied into the log.
  EXPECT_EQ(ReadFile(logger.LogFilePath).find("value-not-logged"), std::string::npos);
  // An empty call stack shows that every "starting" line was matched by its "finished" line.
  EXPECT_TRUE(logger.Threads.at(0).FunctionCallingStack.empty());
}

// At level 4 the level-5 read is not logged. InitLogFile opens the settings itself, so IniFile is
// set without an explicit open, and only the Destroy done by the close is logged.
TEST_F(IniFilesTest, ReadsAreNotLoggedBelowLevelFive) {
  WriteFile(iniPath, "[System]\nLogLevel=4\n");
  TLogger logger(exe, lock);
  TIniFiles files(exe, lock, &logger);
  ASSERT_EQ(InitLogFile(logger, files), "Ok"); // opens the settings file itself
  ASSERT_NE(files.IniFile(), nullptr);
  files.IniFile()->ReadString("System", "LogLevel", "");
  EXPECT_EQ(files.CloseIniFile(), "Ok");
  std::vector<std::string> msgs = LogMessages(logger.LogFilePath);
  ASSERT_EQ(msgs.size(), 2u) << ReadFile(logger.LogFilePath);
  EXPECT_EQ(msgs[0], "04: TMemIni.Destroy " + iniPath + " starting");
  EXPECT_EQ(msgs[1].rfind("04: TMemIni.Destroy finished in ", 0), 0u);
}

TEST_F(IniFilesTest, AlreadyOpenedIsLoggedAsAnErrorExit) {
  WriteFile(iniPath, "[System]\nLogLevel=4\n");
  TLogger logger(exe, lock);
  TIniFiles files(exe, lock, &logger);
  ASSERT_EQ(files.OpenIniFile(), "Ok");
  ASSERT_EQ(InitLogFile(logger, files), "Ok");
  // A separate list that already holds the path makes this constructor throw "already opened".
  std::vector<std::string> openedHere{iniPath};
  EXPECT_THROW({ TMemIni second(iniPath, openedHere, &logger, lock); }, std::runtime_error);
  std::vector<std::string> msgs = LogMessages(logger.LogFilePath);
  ASSERT_EQ(msgs.size(), 2u) << ReadFile(logger.LogFilePath);
  EXPECT_EQ(msgs[0], "04: TMemIni.Create " + iniPath + " starting");
  // The failing Create logs an error exit at level 00 with the message and the elapsed time.
  EXPECT_TRUE(std::regex_match(
      msgs[1], std::regex("00: TMemIni\\.Create: Error!!! Ini-file .* already opened "
                          "\\(after \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\)")))
      << msgs[1];
  // An empty stack and zero Spaces show that the exception also unwound the logger's call depth
  // and indentation.
  EXPECT_TRUE(logger.Threads.at(0).FunctionCallingStack.empty());
  EXPECT_EQ(logger.Threads.at(0).Spaces, 0);
}
