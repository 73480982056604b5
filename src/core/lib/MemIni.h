#pragma once
// The settings file: an INI document kept wholly in memory, read once per run.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/FileLock.h"
#include "lib/Status.h"

namespace tarvel {

class TLogger;

class TMemIni {
public:
  // Parses FileName (a missing file is an empty document). Throws std::runtime_error with the
  // message text when the name is already open ("Ini-file <name> already opened") or the file
  // exists but cannot be read. OpenedIniFiles is the process-wide list of opened names.
  TMemIni(const std::string& fileName, std::vector<std::string>& openedIniFiles, TLogger* logger,
          TFileLock& lock);
  ~TMemIni();
  TMemIni(const TMemIni&) = delete;
  TMemIni& operator=(const TMemIni&) = delete;

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& def);
  int32_t ReadInteger(const std::string& section, const std::string& ident, int32_t def);
  bool ReadBool(const std::string& section, const std::string& ident, bool def);
  // The keys of the section in file order with their values, a key that appears twice once,
  // where it first appears (reads take the first); logged as ReadString logs each.
  void ReadSectionValues(const std::string& section,
                         std::vector<std::pair<std::string, std::string>>& list);
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void UpdateFile();

  bool NeedUpdate() const { return needUpdate_; }
  const std::string& FileName() const { return fileName_; }

private:
  struct Key {
    std::string Name;
    std::string Value;
  };
  struct Section {
    std::string Name;
    std::vector<Key> Keys;
  };
  Section* FindSection(const std::string& name);
  Key* FindKey(Section& section, const std::string& ident);
  bool Logging() const;
  void Parse(const std::string& text);

  std::string fileName_;
  std::vector<std::string>& opened_;
  TLogger* logger_;
  TFileLock& lock_;
  bool needUpdate_ = false;
  std::vector<Section> sections_;
};

// The process-wide settings slot: IniFile exists between OpenIniFile and CloseIniFile.
class TIniFiles {
public:
  TIniFiles(std::string executablePath, TFileLock& lock, TLogger* logger = nullptr);
  void SetLogger(TLogger* logger) { logger_ = logger; }

  // The executable's path with its extension replaced by ".ini" when that file exists, else
  // the installation's settings when they exist (see Locations.h).
  std::string GetIniFilePath() const;
  Status OpenIniFile();
  Status CloseIniFile();
  TMemIni* IniFile() { return iniFile_.get(); }

  // Lets tests and the runner point at another file than the one beside the executable.
  void SetIniFilePath(const std::string& path) { overridePath_ = path; }

private:
  std::string executablePath_;
  std::string overridePath_;
  TFileLock& lock_;
  TLogger* logger_;
  // Declared before iniFile_ so that it outlives it: destroying a TMemIni removes its name here.
  std::vector<std::string> opened_;
  std::unique_ptr<TMemIni> iniFile_;
};

} // namespace tarvel
