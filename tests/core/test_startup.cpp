// The start-up shared by the workbench and the runner: order, failures, data files, registers.
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <cerrno>
#include <climits>
#include <new>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DataFiles.h"
#include "app/Startup.h"
#include "lib/FileErrors.h"
#include "lib/FileLock.h"
#include "lib/OutOfMemory.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "machine/Machine.h"
#include "tasks/TaskCatalogue.h"

using namespace tarvel;
using namespace tarvel::testing;
namespace fs = std::filesystem;

namespace {

// A start-up in a fresh folder: the executable "app/tarvel" with its settings file, the
// working folder "work"; the font and the dictionary lie beside the executable.
class StartupTest : public ::testing::Test {
protected:
  // Members are initialised in declaration order, so dir and exe must stay declared before lock,
  // logger and ini: exe is built from dir, logger takes exe and the lock, and ini takes the
  // logger.
  StartupTest()
      : dir(FreshTestDir()), exe(dir + "/app/tarvel"), logger(exe, lock), ini(exe, lock, &logger) {}

  // The font and the dictionary go only into the executable's folder, so any start-up that finds
  // them shows the lookup beside the executable works.
  void SetUp() override {
    fs::create_directories(dir + "/app");
    fs::create_directories(dir + "/work");
    fs::copy_file(std::string(TARVEL_SOURCE_DIR) + "/data/8X8WIN1251.FNT",
                  dir + "/app/8X8WIN1251.FNT");
    WriteFile(dir + "/app/words.dat", "КОТ\n");
  }

  // Each call rewrites the settings file and starts up with the fixture's shared objects, so a
  // test can inspect the machine, tasks, network settings and ini after the call.
  TStartupResult Run(const std::string& settings) {
    WriteFile(exe + ".ini", settings);
    TDataFiles files(dir + "/work", exe);
    TStartupParts parts{ini, logger, machine, tasks, network, files, lookup, {}};
    return RunStartup(parts);
  }

  std::string Log() { return ReadFile(logger.LogFilePath); }

  std::string dir, exe;
  TFileLock lock;
  TLogger logger;
  TIniFiles ini;
  TMachine machine;
  TTaskCatalogue tasks;
  TNetworkSettings network;
  // Empty by default; tests that care set it before calling Run.
  std::function<Status(const TNetworkSettings&, std::string&)> lookup;
};

} // namespace

// Find looks in the working folder first, then beside the executable; a file found nowhere still
// resolves into the working folder, an absolute path comes back unchanged and an empty name stays
// empty.
TEST(DataFiles, WorkingFolderFirstThenBesideTheExecutable) {
  const std::string dir = FreshTestDir();
  fs::create_directories(dir + "/app");
  fs::create_directories(dir + "/work");
  WriteFile(dir + "/app/both.txt", "");
  WriteFile(dir + "/work/both.txt", "");
  WriteFile(dir + "/app/exe-only.txt", "");
  const TDataFiles files(dir + "/work", dir + "/app/tarvel");
  EXPECT_EQ(files.Find("both.txt"), dir + "/work/both.txt");
  EXPECT_EQ(files.Find("exe-only.txt"), dir + "/app/exe-only.txt");
  EXPECT_EQ(files.Find("nowhere.txt"), dir + "/work/nowhere.txt"); // where messages point
  EXPECT_EQ(files.Find(dir + "/app/both.txt"), dir + "/app/both.txt");
  EXPECT_EQ(files.Find(""), "");
}

TEST(FileErrors, CommonCausesInRussian) {
  // Causes without their own wording, as EIO here, fall back to a generic text carrying the
  // numeric code.
  const std::vector<std::pair<int, std::string>> table = {
      {EACCES, "нет доступа"},
      {EPERM, "нет доступа"},
      {ENOENT, "файл не найден"},
      {EISDIR, "это папка"},
      {ENOTDIR, "папка не найдена"},
      {ENOSPC, "нет места на диске"},
      {EIO, "ошибка ввода-вывода (код " + std::to_string(EIO) + ")"},
  };
  for (const auto& [err, reason] : table) EXPECT_EQ(FileErrorReason(err), reason) << err;
  // The text joins the action, the file name and the reason as "action file: reason".
  EXPECT_EQ(FileErrorText("Не удается прочитать файл", "a.txt", ENOENT),
            "Не удается прочитать файл a.txt: файл не найден");
}

TEST_F(StartupTest, FromAnotherFolderFindsFontAndDictionaryBesideTheExecutable) {
  const TStartupResult r = Run("[Tasks]\nWordInAnyCoords=1\n");
  EXPECT_TRUE(r.Ok()) << r.Fatal << " / " << r.Font;
  EXPECT_EQ(tasks.Tasks[WordInAnyCoordsID].Strings, std::vector<std::string>{"КОТ"});
  // Glyphs take 8 bytes each, so this is row 2 of glyph 0xC0; a non-zero row shows the font file
  // was read from beside the executable.
  EXPECT_NE(machine.Font8x8[0xC0 * 8 + 2], 0); // a row of "А"
  EXPECT_NE(Log().find("01: Application Started"), std::string::npos);
  // The settings file is closed once start-up ends.
  EXPECT_EQ(ini.IniFile(), nullptr); // closed at the end
}

TEST_F(StartupTest, FailuresInOrderWithRussianFileReasons) {
  struct Case {
    const char* settings;
    std::string fatal;
  };
  // Each case fails at a different stage, from memory size through registers and roles to the task
  // dictionary, and the exact Russian message is checked.
  const std::vector<Case> cases = {
      {"[VirtualHardware]\nMemorySize=0\n", "Неверный размер памяти в ini-файле: 0"},
      {"[Registers]\nX=40\n",
       "ПРевышение максимального размера для регистра X. Максимальный размер регистра = 4"},
      {"[RegistersRoles]\nCounter=Q\n", "Counter Q не найден"},
      {"[Tasks]\nWordInAnyCoordsFile=missing.dat\n",
       "Не удается прочитать словарь для задания 3 из файла missing.dat - файл не найден"},
      {"[Tasks]\nWordInAnyCoordsFile=.\n",
       "Не удается прочитать словарь для задания 3 из файла . - это папка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // Closing the settings and replacing the catalogue gives each case the state of a fresh
    // fixture.
    ini.CloseIniFile();
    TTaskCatalogue fresh;
    tasks = fresh;
    EXPECT_EQ(Run(c.settings).Fatal, c.fatal);
    EXPECT_EQ(ini.IniFile(), nullptr);
  }
}

TEST_F(StartupTest, SettingsFileThatIsAFolderNamesTheReasonInRussian) {
  fs::create_directory(exe + ".ini");
  TDataFiles files(dir + "/work", exe);
  // No lookup function is passed here; the failure comes from reading the settings file itself.
  TStartupParts parts{ini, logger, machine, tasks, network, files, nullptr, {}};
  EXPECT_EQ(RunStartup(parts).Fatal,
            "Не удается прочитать файл настроек " + exe + ".ini: это папка");
}

TEST_F(StartupTest, MemoryRunningOutIsTheRussianFatalMessageAndClosesTheSettings) {
  // The lookup throws bad_alloc, which start-up reports as the out-of-memory message instead of
  // letting it escape.
  lookup = [](const TNetworkSettings&, std::string&) -> Status { throw std::bad_alloc(); };
  EXPECT_EQ(Run("[System]\nLogLevel=0\n").Fatal, OutOfMemoryMessage);
  EXPECT_EQ(ini.IniFile(), nullptr);
  // Reopening succeeds, which shows the failed start-up left the settings file fully closed.
  EXPECT_EQ(ini.OpenIniFile(), kOk); // nothing left half open
}

TEST_F(StartupTest, StackPointerMustHoldTheMemorySize) {
  struct Case {
    const char* settings;
    std::string fatal;
  };
  // The stack pointer needs enough bits for the memory size: 65535 fits 16 bits but 65536 needs
  // 17, and the default 1000 bytes needs 10 since 2^9 is 512; A widened to 10 bits passes even
  // when named in lower case.
  const std::vector<Case> cases = {
      {"[VirtualHardware]\nMemorySize=65535\n", "Ok"},
      {"[VirtualHardware]\nMemorySize=65536\n",
       "Регистр SP (16 бит) не может быть указателем стека при размере памяти 65536 байт: "
       "нужно не меньше 17 бит"},
      {"[RegistersRoles]\nStackPointer=A\n",
       "Регистр A (8 бит) не может быть указателем стека при размере памяти 1000 байт: "
       "нужно не меньше 10 бит"},
      {"[Registers]\nA=10\n[RegistersRoles]\nStackPointer=a\n", "Ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // The machine is reset so one case's registers cannot carry into the next.
    TMachine fresh;
    machine = fresh;
    EXPECT_EQ(Run(c.settings).Fatal, c.fatal);
  }
}

TEST_F(StartupTest, AddressLookupFailureIsShownOnlyWhenSomethingIsBoundToAnAddress) {
  int lookups = 0;
  // The lookup runs on every start-up and reports failure; the checks inside it run at call time,
  // so they show the page address is already read while the server address is not yet.
  lookup = [&](const TNetworkSettings& n, std::string& clientIP) {
    ++lookups;
    EXPECT_EQ(n.InternetPageAddress, "http://school.example/");
    EXPECT_EQ(n.MentorixServerAddress, ""); // the server keys come after the lookup
    clientIP = "127.0.0.1";
    return Status("нет связи");
  };
  struct Case {
    const char* tasks;
    const char* words;
    bool shown;
  };
  // The error is shown only when something names an address, either the Add task's address list or
  // a dictionary word prefixed with one.
  const std::vector<Case> cases = {
      {"", "КОТ\n", false},
      {"Add=127.0.0.1:2;10.0.0.5:1\n", "КОТ\n", true},
      {"WordInAnyCoords=1\n", "10.0.0.5:КИТ\nКОТ\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tasks);
    ini.CloseIniFile();
    tasks = TTaskCatalogue();
    network = TNetworkSettings();
    // The dictionary is rewritten per case because the third case binds a word to an address.
    WriteFile(dir + "/app/words.dat", c.words);
    const TStartupResult r =
        Run(std::string("[Network]\nInternetPageAddress=http://school.example/\n"
                        "MentorixServerAddress=10.1.1.1\n[Tasks]\n") +
            c.tasks);
    EXPECT_TRUE(r.Ok()) << r.Fatal;
    EXPECT_EQ(r.ClientAddress, "нет связи");
    EXPECT_EQ(r.ShowClientAddressError, c.shown);
    // The server address is still read after a failed lookup.
    EXPECT_EQ(network.MentorixServerAddress, "10.1.1.1");
  }
  // One lookup per start-up, even when no task names an address.
  EXPECT_EQ(lookups, 3);
}

// ---------------------------------------------------------------------------------------------
// Registers from the settings

TEST(RegisterSettings, ManyKeysAreReadInOrderWithTheFirstOfDuplicates) {
  const std::string dir = FreshTestDir();
  std::string text = "[Registers]\nA=16\n";
  constexpr int kCount = 50000;
  // Widths cycle from 1 to 32 bits, so R7 gets 8.
  for (int i = 0; i < kCount; ++i)
    text += "R" + std::to_string(i) + "=" + std::to_string(i % 32 + 1) + "\n";
  text += "r7=3\nSP=20\n";
  WriteFile(dir + "/t.ini", text);
  TFileLock lock;
  std::vector<std::string> opened;
  TMemIni ini(dir + "/t.ini", opened, nullptr, lock);
  TMachine m;
  std::vector<std::pair<std::string, std::string>> entries;
  ini.ReadSectionValues("Registers", entries);
  // A, the 50000 R keys and SP; the later r7 is dropped as a repeat of R7, since the first of
  // duplicates wins.
  ASSERT_EQ(entries.size(), static_cast<size_t>(kCount + 2)); // r7 repeats R7
  ASSERT_EQ(m.AddRegistersFromStrings(entries), "Ok");
  // A and SP replace existing registers (indexes 0 and 4), so only the 50000 new keys grow past
  // the 5 built-in registers.
  ASSERT_EQ(m.RegisterDescriptions.size(), static_cast<size_t>(5 + kCount));
  EXPECT_EQ(m.RegisterDescriptions[0].Bits, 16);
  EXPECT_EQ(m.RegisterDescriptions[4].Bits, 20);
  EXPECT_EQ(m.RegisterDescriptions[5 + 7].Name, "R7");
  // R7 keeps 8 bits from its first entry, not the 3 given by r7.
  EXPECT_EQ(m.RegisterDescriptions[5 + 7].Bits, 8);
  EXPECT_EQ(m.RegisterDescriptions.back().Name, "R" + std::to_string(kCount - 1));
  EXPECT_EQ(m.Registers.size(), m.RegisterDescriptions.size());

  // A failing entry stops the reading there with its message.
  TMachine n;
  // X is added, Y fails and Z is never read, leaving 5 built-in registers plus X.
  EXPECT_EQ(n.AddRegistersFromStrings({{"X", "12"}, {"Y", "33"}, {"Z", "8"}}),
            "ПРевышение максимального размера для регистра Y. Максимальный размер регистра = 4");
  EXPECT_EQ(n.RegisterDescriptions.size(), 6u);
  // A failed batch leaves the machine usable: Y can still be added afterwards.
  EXPECT_EQ(n.AddRegistersFromStrings({{"Y", "8"}}), "Ok");
  EXPECT_EQ(n.RegisterDescriptions.size(), 7u);
}

// Widths below 1 are accepted; the lowest one must not overflow in any build.
TEST(RegisterSettings, LowestWidthIsAcceptedWithoutOverflow) {
  TMachine m;
  // The lowest 32-bit width is accepted as is.
  ASSERT_EQ(m.AddRegisterFromString("X", "-2147483648"), "Ok");
  const TRegisterDescription& r = m.RegisterDescriptions.back();
  EXPECT_EQ(r.Bits, INT32_MIN);
  // -268435455 is what (Bits + 7) / 8 gives with truncation toward zero; MaxPlus1 of 1 and Max of
  // 0 leave room for only the value 0.
  EXPECT_EQ(r.Bytes, -268435455);
  EXPECT_EQ(r.MaxPlus1, 1);
  EXPECT_EQ(r.Max, 0);
  // The batch path gives the same byte count as the single entry.
  ASSERT_EQ(m.AddRegistersFromStrings({{"Y", "-2147483648"}}), "Ok");
  EXPECT_EQ(m.RegisterDescriptions.back().Bytes, -268435455);
}
