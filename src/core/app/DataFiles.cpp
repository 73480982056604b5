/*
 * Resolves a data file's name to a path by trying the working folder, the executable's folder and
 * the installation's data folder in turn. The latter two folders are fixed when the object is
 * built. Backslashes are turned into slashes first, so names written with Windows separators still
 * resolve.
 */
#include "app/DataFiles.h"

#include <filesystem>

#include "lib/Locations.h"

namespace tarvel {

namespace fs = std::filesystem;

TDataFiles::TDataFiles(std::string workingDir, std::string executablePath)
    : workingDir_(std::move(workingDir)),
      executableDir_(fs::path(executablePath).parent_path().string()),
      installedDataDir_(InstalledDataDir(executablePath)) {}

std::string TDataFiles::Find(const std::string& name) const {
  // An empty name comes back as it is, with no lookup.
  if (name.empty()) return name;
  std::string unixName = name;
  for (char& c : unixName)
    if (c == '\\') c = '/';
  const fs::path given(unixName);
  if (given.is_absolute()) return unixName;
  std::error_code ec;
  const fs::path inWorking = fs::path(workingDir_) / given;
  if (fs::exists(inWorking, ec)) return inWorking.string();
  // An executable path with no folder part gives an empty executableDir_, and that step is
  // skipped.
  if (!executableDir_.empty()) {
    const fs::path besideExe = fs::path(executableDir_) / given;
    if (fs::exists(besideExe, ec)) return besideExe.string();
  }
  if (!installedDataDir_.empty()) {
    const fs::path installed = fs::path(installedDataDir_) / given;
    if (fs::exists(installed, ec)) return installed.string();
  }
  // A filesystem error from exists counts as "not there", so the search falls through to the
  // working-folder path.
  return inWorking.string();
}

} // namespace tarvel
