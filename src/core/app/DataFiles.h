#pragma once
// Where the program's data files are found (the font, the help document, the dictionaries, the
// game program): the working folder first, then the folder of the executable, then the
// installation's data folder, so that a launcher or a file manager starting the program
// elsewhere still finds what ships with it.
#include <string>

namespace tarvel {

class TDataFiles {
public:
  TDataFiles(std::string workingDir, std::string executablePath);

  // An absolute Name as it is. Otherwise the first that exists of: the file in the working
  // folder, beside the executable, in the installation's data folder; else the working-folder
  // path (which the caller's message then names).
  std::string Find(const std::string& name) const;

  const std::string& WorkingDir() const { return workingDir_; }
  const std::string& ExecutableDir() const { return executableDir_; }

private:
  std::string workingDir_;
  std::string executableDir_;
  std::string installedDataDir_; // empty outside an installation
};

} // namespace tarvel
