#include "lib/Locations.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "lib/FileErrors.h"

namespace tarvel {

namespace fs = std::filesystem;

namespace {

// The package puts the executables in /usr/bin: data and settings are these steps away.
constexpr const char* kDataFromBin = "../share/tarvel";
constexpr const char* kSettingsFromBin = "../../etc/tarvel/tarvel.ini";

fs::path ExecutableDir(const std::string& executablePath) {
  return fs::path(executablePath).parent_path();
}

std::string FromBin(const std::string& executablePath, const char* relative) {
  const fs::path dir = ExecutableDir(executablePath);
  if (dir.empty()) return "";
  return (dir / relative).lexically_normal().string();
}

std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  // A service or a login without HOME: the account's entry says where home is.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return pw->pw_dir;
  return "";
}

} // namespace

std::string InstalledDataDir(const std::string& executablePath) {
  std::string dir = FromBin(executablePath, kDataFromBin);
  std::error_code ec;
  return !dir.empty() && fs::is_directory(dir, ec) ? dir : "";
}

std::string InstalledSettingsPath(const std::string& executablePath) {
  return FromBin(executablePath, kSettingsFromBin);
}

std::string SettingsFilePath(const std::string& besideExecutable,
                             const std::string& executablePath) {
  std::error_code ec;
  if (fs::exists(besideExecutable, ec)) return besideExecutable;
  // Only an installation reads the school's file: a portable folder keeps its defaults.
  if (InstalledDataDir(executablePath).empty()) return besideExecutable;
  const std::string installed = InstalledSettingsPath(executablePath);
  if (fs::exists(installed, ec)) return installed;
  return besideExecutable;
}

std::string UserStateDir() {
  // XDG base directory rules: only an absolute XDG_STATE_HOME counts.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
    return (fs::path(state) / "tarvel").string();
  const std::string home = HomeDir();
  return home.empty() ? "" : (fs::path(home) / ".local/state/tarvel").string();
}

std::string LogFolder(const std::string& executablePath) {
  const std::string exeDir = ExecutableDir(executablePath).string();
  // An installation's bin folder stays clean even for root, who could write there.
  const bool installed = !InstalledDataDir(executablePath).empty();
  if (!installed && (exeDir.empty() || ::access(exeDir.c_str(), W_OK) == 0)) return exeDir;
  const std::string state = UserStateDir();
  return state.empty() ? exeDir : state;
}

Status MakeStateFolder(const std::string& dir) {
  const std::string state = UserStateDir();
  if (state.empty() || dir != state) return kOk;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!ec) return kOk;
  std::string reason = FileErrorReason(ec.value());
  // XDG_STATE_HOME may name a file: say which part of the path is no folder.
  for (fs::path p = dir; p.has_relative_path(); p = p.parent_path()) {
    std::error_code statError;
    const fs::file_status st = fs::status(p, statError);
    if (fs::exists(st) && !fs::is_directory(st)) {
      reason = p.string() + " — это файл, а не папка";
      break;
    }
  }
  return "Журнал не ведётся: не удается создать папку " + dir + ": " + reason;
}

} // namespace tarvel
