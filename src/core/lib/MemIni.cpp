// The settings file: an INI document parsed once into memory.
#include "lib/MemIni.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "lib/FileErrors.h"
#include "lib/FileRead.h"
#include "lib/OutOfMemory.h"
#include "lib/LogFile.h"
#include "lib/Locations.h"
#include "lib/Strings.h"
#include "lib/Utf8.h"

namespace tarvel {

// ---------------------------------------------------------------------------------------------
// TMemIni

TMemIni::TMemIni(const std::string& fileName, std::vector<std::string>& openedIniFiles,
                 TLogger* logger, TFileLock& lock)
    : fileName_(fileName), opened_(openedIniFiles), logger_(logger), lock_(lock) {
  // Each TMemIni.Create start logged at level 4 is closed by an end or an exit-on-error entry. The
  // name joins opened_ only after parsing succeeds. A constructor that throws runs no destructor,
  // so a failed open leaves the list as it was.
  const char* fn = "TMemIni.Create";
  if (Logging()) logger_->WriteFunctionStartToLog(4, fn, fileName_);

  // Logging the exit before throwing pops "TMemIni.Create" off the thread's logged call stack.
  // Otherwise the next logged function end would find the wrong name on top and write "Error in
  // logging!!!".
  auto fail = [&](const std::string& error) {
    if (Logging()) logger_->WriteFunctionExitOnErrorToLog(4, fn, error);
    throw std::runtime_error(error);
  };

  // Names are compared as exact strings, so the same file reached by two different spellings of
  // its path is not caught here.
  if (std::find(opened_.begin(), opened_.end(), fileName_) != opened_.end())
    fail("Ini-file " + fileName_ + " already opened");

  needUpdate_ = false;
  std::string text;
  const TFileRead read = ReadTextFile(fileName_, MaxSettingsFileBytes, text);
  if (read.Ok()) {
    Parse(text);
  } else if (read.Err != ENOENT) {
    // An existing file (or a path we may not look into) that cannot be read.
    fail("Не удается прочитать файл настроек " + fileName_ + ": " +
         FileReadReason(read, MaxSettingsFileBytes));
  } // a missing file is an empty document

  opened_.push_back(fileName_);
  if (Logging()) logger_->WriteFunctionEndToLog(4, fn, "");
}

// Nothing is written back here; unsaved changes reach the disk only through UpdateFile, which
// CloseIniFile calls when NeedUpdate is set.
TMemIni::~TMemIni() {
  const char* fn = "TMemIni.Destroy";
  bool logging = Logging();
  if (logging) logger_->WriteFunctionStartToLog(4, fn, fileName_);
  auto it = std::find(opened_.begin(), opened_.end(), fileName_);
  if (it != opened_.end()) opened_.erase(it);
  if (logging) logger_->WriteFunctionEndToLog(4, fn, "");
}

// LogFileCreated is true once InitLogFile has finished, even with logging off; the level check
// then happens inside the logger's calls.
bool TMemIni::Logging() const { return logger_ != nullptr && logger_->LogFileCreated(); }

// The text is split on LF, and a last line without one is still read. A repeated header joins the
// earlier section case-insensitively, so "[A] x=1 … [a] y=2" gives one section A with keys x and
// y.
void TMemIni::Parse(const std::string& text) {
  size_t pos = 0;
  Section* current = nullptr;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    // Trim removes the CR of CR LF line ends as well as blanks.
    std::string line = utf8::Trim(std::string_view(text).substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      std::string name = utf8::Trim(std::string_view(line).substr(1, line.size() - 2));
      current = FindSection(name);
      if (!current) {
        sections_.push_back(Section{name, {}});
        // Growing sections_ may move its elements, but current is set again at every header, so it
        // never points into an old buffer.
        current = &sections_.back();
      }
      continue;
    }
    if (!current) continue; // lines outside any section are ignored
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue; // not a key line
    std::string key = utf8::Trim(std::string_view(line).substr(0, eq));
    // The value is everything after the first '=', so "a = b=c" gives key "a" and value "b=c".
    std::string value = utf8::Trim(std::string_view(line).substr(eq + 1));
    // A line such as "=5" has no key and is dropped.
    if (key.empty()) continue;
    // Every key line is kept (so a write-back keeps the file's content); reads take the first.
    current->Keys.push_back(Key{key, value});
  }
}

// Linear, case-insensitive search that returns the first match.
TMemIni::Section* TMemIni::FindSection(const std::string& name) {
  for (auto& s : sections_)
    if (utf8::SameTextUpper(s.Name, name)) return &s;
  return nullptr;
}

TMemIni::Key* TMemIni::FindKey(Section& section, const std::string& ident) {
  for (auto& k : section.Keys)
    if (utf8::SameTextUpper(k.Name, ident)) return &k;
  return nullptr;
}

// The default is used only when the section or key is missing; a key present with an empty value
// reads as empty.
std::string TMemIni::ReadString(const std::string& section, const std::string& ident,
                                const std::string& def) {
  const char* fn = "TMemIni.ReadString";
  bool logging = Logging();
  if (logging) logger_->WriteFunctionStartToLog(5, fn, fileName_ + ": " + section + ": " + ident);
  std::string result = def;
  if (Section* s = FindSection(section))
    if (Key* k = FindKey(*s, ident)) result = k->Value;
  if (logging) logger_->WriteFunctionEndToLog(5, fn, "");
  return result;
}

int32_t TMemIni::ReadInteger(const std::string& section, const std::string& ident, int32_t def) {
  std::string s = ReadString(section, ident, "");
  int32_t value = 0;
  // Both an empty value and one StrToInt32 rejects give Def.
  if (s.empty() || !StrToInt32(s, value)) return def;
  return value;
}

bool TMemIni::ReadBool(const std::string& section, const std::string& ident, bool def) {
  std::string s = ReadString(section, ident, "");
  if (s.empty()) return def;
  // Only a leading '1' counts as true: "1" and "10" are true, while "true" and "0" are false.
  return s[0] == '1';
}

// A missing section gives an empty list with nothing logged.
void TMemIni::ReadSectionValues(const std::string& section,
                                std::vector<std::pair<std::string, std::string>>& list) {
  list.clear();
  Section* s = FindSection(section);
  if (!s) return;
  const char* fn = "TMemIni.ReadString";
  const bool logging = Logging();
  std::unordered_set<std::string> seen;
  for (const auto& k : s->Keys) {
    // Duplicates are detected by their upper-cased names, so "Port" and "PORT" count as one key,
    // kept where it first appears.
    if (!seen.insert(utf8::Upper(k.Name)).second) continue;
    if (logging)
      logger_->WriteFunctionStartToLog(5, fn, fileName_ + ": " + section + ": " + k.Name);
    list.emplace_back(k.Name, k.Value);
    if (logging) logger_->WriteFunctionEndToLog(5, fn, "");
  }
}

// A missing section is appended at the end, and only the first matching key is changed. Its later
// duplicates stay in memory and are written back unchanged.
void TMemIni::WriteString(const std::string& section, const std::string& ident,
                          const std::string& value) {
  const char* fn = "TMemIni.WriteString";
  bool logging = Logging();
  if (logging) logger_->WriteFunctionStartToLog(5, fn, fileName_ + ": " + section + ": " + ident);
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back(Section{section, {}});
    s = &sections_.back();
  }
  if (Key* k = FindKey(*s, ident))
    k->Value = value;
  else
    s->Keys.push_back(Key{ident, value});
  needUpdate_ = true;
  if (logging) logger_->WriteFunctionEndToLog(5, fn, "");
}

// The whole file is rebuilt from memory. Comments and blank lines of the original are not kept,
// lines end in LF, keys are written "name=value" without spaces, and sections are separated by one
// empty line.
void TMemIni::UpdateFile() {
  const char* fn = "TMemIni.UpdateFile";
  bool logging = Logging();
  if (logging) logger_->WriteFunctionStartToLog(4, fn, fileName_);

  std::string text;
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (i > 0) text += "\n";
    text += "[" + sections_[i].Name + "]\n";
    for (const auto& k : sections_[i].Keys) text += k.Name + "=" + k.Value + "\n";
  }

  std::string error;
  {
    TFileLockGuard guard(lock_);
    std::FILE* f = std::fopen(fileName_.c_str(), "wb");
    if (!f) {
      error = FileErrorText("Не удается записать файл настроек", fileName_, errno);
    } else {
      bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      // errno is saved before fclose can change it. An fclose failure is reported only when the
      // write itself succeeded, so the first error wins.
      int err = errno;
      if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
      }
      if (!ok) error = FileErrorText("Не удается записать файл настроек", fileName_, err);
    }
  }
  if (!error.empty()) {
    if (logging) logger_->WriteFunctionExitOnErrorToLog(4, fn, error);
    // needUpdate_ stays set, so a later CloseIniFile tries the write again.
    throw std::runtime_error(error);
  }
  needUpdate_ = false;
  if (logging) logger_->WriteFunctionEndToLog(4, fn, "");
}

// ---------------------------------------------------------------------------------------------
// TIniFiles

TIniFiles::TIniFiles(std::string executablePath, TFileLock& lock, TLogger* logger)
    : executablePath_(std::move(executablePath)), lock_(lock), logger_(logger) {}

// The extension is replaced only when the last dot lies in the file name part: "/a.b/tarvel" gives
// "/a.b/tarvel.ini" and "/x/tarvel.bin" gives "/x/tarvel.ini". SettingsFilePath then picks between
// that file and an installation's.
std::string TIniFiles::GetIniFilePath() const {
  if (!overridePath_.empty()) return overridePath_;
  // Replace the extension of the file name part (the text from its last dot), or append one.
  size_t slash = executablePath_.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = executablePath_.find_last_of('.');
  const std::string beside = dot != std::string::npos && dot >= nameStart
                                 ? executablePath_.substr(0, dot) + ".ini"
                                 : executablePath_ + ".ini";
  return SettingsFilePath(beside, executablePath_);
}

Status TIniFiles::OpenIniFile() {
  if (iniFile_) return "Ini-file already opened";
  try {
    iniFile_ = std::make_unique<TMemIni>(GetIniFilePath(), opened_, logger_, lock_);
  } catch (const std::bad_alloc&) {
    iniFile_.reset();
    return OutOfMemoryMessage;
  } catch (const std::exception& e) {
    iniFile_.reset();
    return e.what();
  }
  return kOk;
}

Status TIniFiles::CloseIniFile() {
  if (!iniFile_) return "Ini-file is not opened";
  Status result = kOk;
  if (iniFile_->NeedUpdate()) {
    try {
      iniFile_->UpdateFile();
    } catch (const std::exception& e) {
      result = e.what();
    }
  }
  // The slot is emptied even when writing failed, so the changes are lost and only the error is
  // returned. The destructor removes the name from opened_.
  iniFile_.reset();
  return result;
}

} // namespace tarvel
