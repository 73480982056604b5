// Where an installed program finds its settings, data and log folder, and that a portable
// folder keeps everything beside the executable.
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/DataFiles.h"
#include "app/Startup.h"
#include "lib/FileLock.h"
#include "lib/Locations.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"

using namespace tarvel;
using namespace tarvel::testing;
namespace fs = std::filesystem;

namespace {

// An unpacked installation under Root (usr/bin, usr/share/tarvel, etc/tarvel), a portable
// folder beside it and a home folder of its own; HOME and XDG_STATE_HOME are restored after.
class LocationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = FreshTestDir();
    installedExe = root + "/usr/bin/tarvel";
    portableExe = root + "/app/tarvel";
    home = root + "/home";
    for (const char* d : {"/usr/bin", "/usr/share/tarvel", "/etc/tarvel", "/app", "/home"})
      fs::create_directories(root + d);
    Save("HOME", savedHome_);
    Save("XDG_STATE_HOME", savedState_);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_STATE_HOME");
  }
  void TearDown() override {
    Restore("HOME", savedHome_);
    Restore("XDG_STATE_HOME", savedState_);
  }

  std::string root, installedExe, portableExe, home;

private:
  static void Save(const char* name, std::optional<std::string>& to) {
    if (const char* v = std::getenv(name)) to = v;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> savedHome_, savedState_;
};

} // namespace

TEST_F(LocationsTest, SettingsBesideTheExecutableElseTheInstallations) {
  const std::string etc = root + "/etc/tarvel/tarvel.ini";
  EXPECT_EQ(InstalledSettingsPath(installedExe), etc);
  TFileLock lock;
  struct {
    bool beside, installed;
    std::string expected;
  } cases[] = {{false, false, installedExe + ".ini"},
               {false, true, etc},
               {true, true, installedExe + ".ini"}};
  for (const auto& c : cases) {
    fs::remove(installedExe + ".ini");
    fs::remove(etc);
    if (c.beside) WriteFile(installedExe + ".ini", "");
    if (c.installed) WriteFile(etc, "");
    EXPECT_EQ(TIniFiles(installedExe, lock).GetIniFilePath(), c.expected)
        << c.beside << c.installed;
  }
  // Without the data folder beside its bin folder a program is portable: no /etc.
  fs::remove(installedExe + ".ini");
  fs::remove_all(root + "/usr/share/tarvel");
  EXPECT_EQ(TIniFiles(installedExe, lock).GetIniFilePath(), installedExe + ".ini");
}

TEST_F(LocationsTest, DataFilesWorkingFolderThenBesideThenInstalled) {
  const std::string work = root + "/work";
  fs::create_directories(work);
  for (const std::string& f : {work + "/a.dat", root + "/usr/bin/a.dat", root + "/usr/bin/b.dat",
                               root + "/usr/share/tarvel/a.dat", root + "/usr/share/tarvel/b.dat",
                               root + "/usr/share/tarvel/c.dat"})
    WriteFile(f, "");
  const TDataFiles installed(work, installedExe);
  EXPECT_EQ(installed.Find("a.dat"), work + "/a.dat");
  EXPECT_EQ(installed.Find("b.dat"), root + "/usr/bin/b.dat");
  EXPECT_EQ(installed.Find("c.dat"), root + "/usr/share/tarvel/c.dat");
  EXPECT_EQ(installed.Find("d.dat"), work + "/d.dat");
  EXPECT_EQ(TDataFiles(work, portableExe).Find("c.dat"), work + "/c.dat");
}

TEST_F(LocationsTest, LogFolderBesideAWritablePortableFolderElseTheStateFolder) {
  const std::string state = home + "/.local/state/tarvel";
  EXPECT_EQ(LogFolder(portableExe), root + "/app");
  // Even root, who may write to /usr/bin, logs an installed program in the state folder.
  EXPECT_EQ(LogFolder(installedExe), state);
  setenv("XDG_STATE_HOME", (root + "/xdg").c_str(), 1);
  EXPECT_EQ(LogFolder(installedExe), root + "/xdg/tarvel");
  setenv("XDG_STATE_HOME", "relative/state", 1); // not absolute: ignored
  EXPECT_EQ(LogFolder(installedExe), state);
  if (geteuid() != 0) { // root writes into a folder without write permission
    fs::permissions(root + "/app", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(LogFolder(portableExe), state);
    fs::permissions(root + "/app", fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(LocationsTest, InstalledProgramLogsIntoACreatedStateFolder) {
  WriteFile(root + "/etc/tarvel/tarvel.ini", "[System]\nMaxLogFiles=3\nLogFilePath=run.txt\n");
  TFileLock lock;
  TLogger logger(installedExe, lock);
  TIniFiles ini(installedExe, lock, &logger);
  ASSERT_EQ(InitLogFile(logger, ini), "Ok");
  EXPECT_EQ(logger.MaxLogFiles, 3); // the installation's settings were read
  EXPECT_EQ(fs::path(logger.LogFilePath).parent_path(), home + "/.local/state/tarvel");
  EXPECT_EQ(fs::path(logger.LogFilePath).filename().string().substr(0, 4), "run ");
  EXPECT_TRUE(fs::is_empty(root + "/usr/bin"));
}

TEST_F(LocationsTest, WithoutAStateFolderTheProgramRunsUnlogged) {
  WriteFile(root + "/blocked", ""); // a file where the folder would have to be
  setenv("XDG_STATE_HOME", (root + "/blocked").c_str(), 1);
  TFileLock lock;
  TLogger logger(installedExe, lock);
  TIniFiles ini(installedExe, lock, &logger);
  EXPECT_EQ(InitLogFile(logger, ini), "Ok");
  EXPECT_TRUE(logger.LogFileCreated());
  EXPECT_FALSE(logger.Enabled(0));
  EXPECT_TRUE(logger.LogFilePath.empty());
  // Kept for the window's message area, naming the file that stands where a folder should.
  EXPECT_EQ(logger.NoLogMessage(), "Журнал не ведётся: не удается создать папку " + root +
                                       "/blocked/tarvel: " + root +
                                       "/blocked — это файл, а не папка");
}
