/*
 * Reads, checks, carries and tries lesson plans. ReadLessonPlan fills a task catalogue from the
 * lesson section and refuses keys no kind read and tasks CheckSolvable rejects.
 * ReadClassLessonPlan repeats the reading for each address the plan binds to. LoadLesson bundles
 * the text with the data files beside it, EncodeLessonReply and DecodeLessonReply carry that
 * bundle, and Version's hash detects a changed or damaged lesson. WriteLessonFolder writes a
 * received lesson out as lesson.ini plus its files; LessonKeys lists every key a plan may hold;
 * TryLesson generates one task of each kind given.
 */
#include "Lesson.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <tuple>

#include "PupilProtocol.h"
#include "lib/FileLock.h"
#include "lib/FileRead.h"
#include "lib/MemIni.h"
#include "lib/ProgramFile.h"
#include "lib/Utf8.h"
#include "machine/Machine.h"
#include "machine/MachineSettings.h"
#include "statistics/Statistics.h"
#include "tasks/Assignments.h"
#include "tasks/TaskKinds.h"
#include "tasks/TaskSpec.h"

namespace tarvel {

namespace fs = std::filesystem;

namespace {

using TKeys = std::vector<std::pair<std::string, std::string>>;

// One settings file opened on its own, outside the program's settings slot.
struct TOwnIni {
  // Ini is declared last, so Lock and Opened, which it takes by reference, already exist when it
  // is built.
  explicit TOwnIni(const std::string& path) : Ini(path, Opened, nullptr, Lock) {}
  TFileLock Lock;
  std::vector<std::string> Opened;
  TMemIni Ini;
};

// The lesson's section as the plan reads it, noting every key and data file asked for.
class TLessonSettings : public ITaskSettings {
public:
  TLessonSettings(TMemIni& ini, const std::function<std::string(const std::string&)>& find)
      : ini_(ini), find_(find) {}
  std::string ReadString(const std::string& key, const std::string& byDefault) override {
    // The upper-cased key is noted so that ReadLessonPlan can refuse any key in the section that
    // no kind asked for.
    Read.insert(utf8::Upper(key));
    return ini_.ReadString(LessonSection, key, byDefault);
  }
  int32_t ReadInteger(const std::string& key, int32_t byDefault) override {
    Read.insert(utf8::Upper(key));
    return ini_.ReadInteger(LessonSection, key, byDefault);
  }
  std::string FindDataFile(const std::string& name) const override {
    // Mutable because FindDataFile is const. Names are kept in the order asked, duplicates
    // included, and LoadLesson later skips the repeats.
    DataFiles.push_back(name);
    return find_(name);
  }
  std::set<std::string> Read; // upper case: keys match without regard to case, as the reading does
  mutable std::vector<std::string> DataFiles;

private:
  TMemIni& ini_;
  // A reference: the callable must outlive these settings, as the caller's parameter does.
  const std::function<std::string(const std::string&)>& find_;
};

// A name the lesson may carry: a plain file name, no folders.
bool PlainFileName(const std::string& name) {
  // The name is refused when it is empty, too long, "." or "..", or holds either slash or a NUL,
  // so joining it to a folder always names a file directly inside that folder.
  return !name.empty() && name.size() <= MaxLessonFileName && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string Hex64(uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s(16, '0');
  // Fills from the last digit, four bits at a time: 255 gives "00000000000000ff".
  for (int i = 15; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 15];
  return s;
}

// What a pupil needs to solve the plan's tasks, as each kind the plan gives checks it (cells and
// words on the monitor, the game's program).
Status CheckSolvable(const TTaskCatalogue& catalogue, const TLessonMonitor& monitor) {
  for (const TTaskKind& kind : catalogue.Kinds) {
    const TTask& t = catalogue.Tasks[size_t(kind.Id)];
    // Kinds with no tasks and no data, or without a CheckLesson hook, are skipped; the first
    // failing check is returned.
    if ((t.Num == 0 && t.Data.empty()) || !kind.CheckLesson) continue;
    const Status s = kind.CheckLesson(catalogue, kind.Id, monitor);
    if (!IsOk(s)) return s;
  }
  return kOk;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Succeeds only when every byte was written and the close succeeded; the file is closed either
  // way.
  return std::fclose(f) == 0 && ok;
}

} // namespace

std::string TLesson::Version() const {
  // An empty text gives an empty version.
  if (Text.empty()) return {};
  // FNV-1a over the text and every file with its name.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    // Each piece ends with an extra 0xff step, so where a piece ends counts: name "ab" with bytes
    // "c" hashes differently from "a" with "bc".
    h = (h ^ 0xff) * 1099511628211ull;
  };
  mix(Text);
  for (const TLessonFile& f : Files) {
    mix(f.Name);
    mix(f.Bytes);
  }
  // Sixteen lowercase hex digits.
  return Hex64(h);
}

Status ReadLessonKeys(const std::string& path, TKeys& keys) {
  try {
    TOwnIni own(path);
    // Cleared only once the file has opened, so a throwing open leaves the caller's keys as they
    // were.
    keys.clear();
    own.Ini.ReadSectionValues(LessonSection, keys);
    return kOk;
  } catch (const std::exception& e) {
    return e.what();
  }
}

Status WriteLessonKeys(const std::string& path, const TKeys& keys) {
  try {
    std::error_code ec;
    // Removing the file first means no other section of an old file survives; a missing file is no
    // error.
    fs::remove(path, ec); // the section replaces the whole file
    TOwnIni own(path);
    for (const auto& [key, value] : keys) own.Ini.WriteString(LessonSection, key, value);
    // Nothing reaches the disk until UpdateFile.
    own.Ini.UpdateFile();
    return kOk;
  } catch (const std::exception& e) {
    return e.what();
  }
}

Status ReadLessonPlan(const std::string& path,
                      const std::function<std::string(const std::string&)>& findDataFile,
                      TTaskCatalogue& catalogue, std::vector<std::string>* dataFiles,
                      const TLessonMonitor& monitor) {
  try {
    TOwnIni own(path);
    TKeys keys;
    own.Ini.ReadSectionValues(LessonSection, keys);
    // A file without the lesson section, or with the section empty, is refused before any kind is
    // read.
    if (keys.empty()) return "В уроке нет раздела [" + LessonSection + "] с заданиями";
    TLessonSettings settings(own.Ini, findDataFile);
    Status s = ReadTaskKinds(settings, catalogue);
    if (!IsOk(s)) return "Урок не принят: " + s;
    // Keys match without regard to case, so a key written as game1program counts as read when a
    // kind asked for Game1Program.
    for (const auto& [key, value] : keys)
      if (!settings.Read.count(utf8::Upper(key))) return "Урок не принят: неизвестный ключ " + key;
    s = CheckSolvable(catalogue, monitor);
    if (!IsOk(s)) return s;
    // Data file names are handed out only when the whole plan is accepted.
    if (dataFiles) *dataFiles = settings.DataFiles;
    return kOk;
  } catch (const std::bad_alloc&) {
    return "Урок не принят: не хватает памяти";
  } catch (const std::exception& e) {
    return std::string("Урок не принят: ") + e.what();
  }
}

namespace {
// The addresses a plan binds its kinds to ("10.0.0.5:3;10.0.0.6:1"), in the order written.
std::vector<std::string> BoundAddresses(const std::string& path) {
  TOwnIni own(path);
  TKeys keys;
  own.Ini.ReadSectionValues(LessonSection, keys);
  std::vector<std::string> addresses;
  for (const auto& [key, value] : keys) {
    size_t at = 0;
    while (at < value.size()) {
      // The last part has no ';', so npos is clamped to the value's end.
      const size_t end = std::min(value.find(';', at), value.size());
      const std::string_view part = std::string_view(value).substr(at, end - at);
      const size_t colon = part.find(':');
      if (colon != std::string_view::npos) {
        std::string address = utf8::Trim(part.substr(0, colon));
        if (!address.empty() &&
            std::find(addresses.begin(), addresses.end(), address) == addresses.end())
          addresses.push_back(std::move(address));
      }
      // Steps past the ';'; after the last part this passes the end and ends the loop.
      at = end + 1;
    }
  }
  return addresses;
}
} // namespace

Status ReadClassLessonPlan(const std::string& path,
                           const std::function<std::string(const std::string&)>& findDataFile,
                           TTaskCatalogue& catalogue, std::vector<std::string>* dataFiles,
                           const TLessonMonitor& monitor) {
  Status s = ReadLessonPlan(path, findDataFile, catalogue, dataFiles, monitor);
  // The plan is read again only when the first reading failed and the catalogue used address
  // bindings; otherwise the first result stands.
  if (IsOk(s) || !catalogue.AddressBindingsUsed) return s;
  std::vector<std::string> addresses;
  try {
    addresses = BoundAddresses(path);
  } catch (const std::exception&) {
    // When the addresses cannot be read, the first reading's refusal is returned unchanged.
    return s;
  }
  if (addresses.empty()) return s;
  // Read as each pupil's computer named in the plan reads it; the first one's stays.
  for (size_t i = addresses.size(); i-- > 0;) {
    TTaskCatalogue as;
    as.ClientIP = addresses[i];
    // The width limits are carried over from the caller's catalogue into each fresh one.
    as.LetterTaskXMax = catalogue.LetterTaskXMax;
    as.WordTaskXMax = catalogue.WordTaskXMax;
    std::vector<std::string> files;
    s = ReadLessonPlan(path, findDataFile, as, &files, monitor);
    if (!IsOk(s)) return s + " (для адреса " + addresses[i] + ")";
    if (i == 0) {
      catalogue = std::move(as);
      if (dataFiles) *dataFiles = std::move(files);
    }
  }
  return kOk;
}

std::string PupilLessonFile(const std::string& name, const std::string& folder,
                            const std::function<std::string(const std::string&)>& installed,
                            std::string& refusal) {
  std::string unixName = name;
  // Backslashes become slashes, so a Windows path also yields its last component as the file name.
  std::replace(unixName.begin(), unixName.end(), '\\', '/');
  const std::string file = fs::path(unixName).filename().string();
  std::error_code ec;
  // A file carried beside the lesson is preferred, looked up by its last component.
  if (PlainFileName(file)) {
    const fs::path carried = fs::path(folder) / file;
    if (fs::is_regular_file(carried, ec)) return carried.string();
  }
  // A name without folders may also come from the installed files; an empty installed function
  // yields no path.
  if (PlainFileName(unixName)) return installed ? installed(unixName) : std::string();
  // An absolute path or a climb out of the lesson's folder would read the pupil's own files
  // and hand their words to the server in the next status.
  if (refusal.empty())
    refusal = "Урок не принят: файл " + CutUtf8(name, 200) +
              " не приехал с уроком, а другие файлы этого компьютера урок читать не может";
  // Any other name is refused. refusal keeps the first refused file only, and the empty path
  // returned means nothing is read.
  return {};
}

Status LoadLesson(const std::string& path, TLesson& lesson,
                  const std::function<std::string(const std::string&)>& installed) {
  const fs::path folder = fs::path(path).parent_path();
  auto beside = [&folder](const std::string& name) -> std::string {
    // Absolute names stay as they are; relative ones are taken from the lesson's folder.
    const fs::path p = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
    return p.string();
  };
  TKeys keys;
  Status s = ReadLessonKeys(path, keys);
  if (!IsOk(s)) return s;
  // Tells whether a key value names this file exactly, as written in the settings.
  auto named = [&keys](const std::string& name) {
    for (const auto& [key, value] : keys)
      if (value == name) return true;
    return false;
  };
  std::error_code ec;
  // A name that no key value gives, and that is found nowhere, reads from this empty temporary
  // file.
  const fs::path empty = fs::temp_directory_path(ec) / "tarvel-lesson-empty.dat";
  auto find = [&](const std::string& name) -> std::string {
    const std::string here = beside(name);
    // Lookup order: beside the lesson, then the installed files, then the rules below.
    if (fs::is_regular_file(here, ec)) return here;
    if (installed) {
      const std::string there = installed(name);
      if (fs::is_regular_file(there, ec)) return there;
    }
    // A name written in a key is returned at its missing path, so that the plan reading reports it
    // as missing.
    if (named(name)) return here; // the reading names it in its message
    // Any other name reads as an empty file, so the reading goes on.
    WriteBytes(empty.string(), "");
    return empty.string();
  };
  TTaskCatalogue catalogue;
  std::vector<std::string> names;
  s = ReadClassLessonPlan(path, find, catalogue, &names);
  if (!IsOk(s)) return s;
  TLesson loaded;
  // The text is read under the same MaxLessonBytes bound as the total below.
  TFileRead read = ReadWholeFile(path, MaxLessonBytes, loaded.Text);
  if (!read.Ok())
    return "Не удается прочитать урок " + path + ": " + FileReadReason(read, MaxLessonBytes);
  size_t total = loaded.Text.size();
  std::set<std::string> taken;
  for (const std::string& name : names) {
    const std::string file = fs::path(name).filename().string();
    std::error_code ec;
    // Skips names that are not plain, a file name already taken by an earlier entry, and anything
    // not beside the lesson, so installed files are never carried.
    if (!PlainFileName(file) || taken.count(file) || !fs::is_regular_file(beside(name), ec))
      continue;
    // The count is checked before the next file is read, so a lesson may carry MaxLessonFiles
    // files and no more.
    if (loaded.Files.size() >= MaxLessonFiles)
      return "В уроке слишком много файлов (не больше " + std::to_string(MaxLessonFiles) + ")";
    TLessonFile f{file, {}};
    read = ReadWholeFile(beside(name), MaxLessonBytes, f.Bytes);
    if (!read.Ok())
      return "Не удается прочитать файл урока " + name + ": " +
             FileReadReason(read, MaxLessonBytes);
    // The total includes the text, so the bound applies to the text and all files together.
    total += f.Bytes.size();
    if (total > MaxLessonBytes)
      return "Урок со словарями больше " + SizeText(MaxLessonBytes) + ": словари нужно сократить";
    taken.insert(file);
    loaded.Files.push_back(std::move(f));
  }
  // The caller's lesson changes only when everything was read.
  lesson = std::move(loaded);
  return kOk;
}

bool ValidLessonToken(std::string_view token) {
  // Exactly 16 lowercase hex digits.
  return token.size() == 16 &&
         token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool ValidLessonId(std::string_view id) {
  // One to 32 characters, digits and '-' only.
  return !id.empty() && id.size() <= 32 &&
         id.find_first_not_of("0123456789-") == std::string_view::npos;
}

// 32-bit FNV-1a over the id, a '/' and the token. An id holds no '/', so the separator keeps the
// split unambiguous.
uint32_t LessonSeed(std::string_view lessonId, std::string_view token) {
  uint32_t h = 2166136261u; // FNV-1a
  for (unsigned char c : lessonId) h = (h ^ c) * 16777619u;
  h = (h ^ '/') * 16777619u;
  for (unsigned char c : token) h = (h ^ c) * 16777619u;
  return h;
}

std::string EncodeLessonRequest(const std::string& haveVersion, const std::string& refused,
                                const std::string& token, bool withToken) {
  TPupilMessage m;
  m.Head = GetLessonCommand;
  m.Add("have", haveVersion);
  // The token line goes out only when withToken is set; the refusal is cut to MaxPupilTextField.
  if (withToken) m.Add("token", token);
  if (!refused.empty()) m.Add("refused", CutUtf8(refused, MaxPupilTextField));
  return EncodePupilMessage(m);
}

namespace {
// A value as the pupil's message escaped it (backslashes doubled, line breaks as \n).
std::string Unescaped(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '\\' || value[i + 1] == 'n'))
      out += value[++i] == 'n' ? '\n' : '\\';
    else
      out += value[i];
  }
  return out;
}
} // namespace

bool DecodeLessonRequest(std::string_view command, std::string& haveVersion, std::string& refused,
                         std::string* token, bool* knowsTokens) {
  const size_t br = command.find('\n');
  // The first line must equal the command exactly; anything else is not this request.
  if (command.substr(0, br) != GetLessonCommand) return false;
  haveVersion.clear();
  refused.clear();
  bool withToken = false;
  std::string tokenText;
  std::string_view rest = br == std::string_view::npos ? "" : command.substr(br + 1);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
    // Unknown lines are ignored, and a version longer than 32 is cut.
    if (line.starts_with("have="))
      haveVersion = CutUtf8(line.substr(5), 32, false);
    else if (line.starts_with("refused="))
      refused = CutUtf8(Unescaped(line.substr(8)), MaxPupilTextField);
    else if (line.starts_with("token=")) {
      // Any token line, even an invalid one, marks the sender as one that knows tokens.
      withToken = true;
      tokenText = std::string(line.substr(6));
    }
  }
  // A token the server did not make is none: the workbench is given a new one.
  if (token) *token = ValidLessonToken(tokenText) ? tokenText : std::string();
  if (knowsTokens) *knowsTokens = withToken;
  return true;
}

std::string EncodeLessonReply(const TLesson& lesson, const TLessonGrant& grant) {
  // A lesson with no text is answered with NoLessonReply.
  if (lesson.Empty()) return NoLessonReply;
  std::string out = LessonReplyHead + "\nversion=" + lesson.Version();
  // The lesson id, token and seed lines appear only when a grant is given.
  if (!grant.Empty())
    out += "\nlesson=" + grant.Lesson + "\ntoken=" + grant.Token +
           "\nseed=" + std::to_string(grant.Seed);
  out += "\ntasks=" + Base64Encode(lesson.Text);
  for (const TLessonFile& f : lesson.Files) out += "\nfile=" + f.Name + ";" + Base64Encode(f.Bytes);
  return out;
}

Status DecodeLessonReply(std::string_view reply, TLesson& lesson, TLessonGrant* grant) {
  const std::string broken = "Урок от учителя повреждён";
  size_t br = reply.find('\n');
  // The first line must be the reply head exactly.
  if (reply.substr(0, br) != LessonReplyHead) return broken;
  TLesson got;
  TLessonGrant given;
  std::string version;
  size_t total = 0;
  std::string_view rest = br == std::string_view::npos ? "" : reply.substr(br + 1);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
    if (line.starts_with("version=")) {
      version = line.substr(8);
    } else if (line.starts_with("lesson=")) {
      given.Lesson = line.substr(7);
      if (!ValidLessonId(given.Lesson)) return broken;
    } else if (line.starts_with("token=")) {
      given.Token = line.substr(6);
      if (!ValidLessonToken(given.Token)) return broken;
    } else if (line.starts_with("seed=")) {
      const std::string_view n = line.substr(5);
      // At most ten digits keeps stoull in range, and the value is then checked against
      // UINT32_MAX.
      if (n.empty() || n.size() > 10 ||
          n.find_first_not_of("0123456789") != std::string_view::npos ||
          std::stoull(std::string(n)) > UINT32_MAX)
        return broken;
      given.Seed = uint32_t(std::stoull(std::string(n)));
    } else if (line.starts_with("tasks=")) {
      if (!Base64Decode(line.substr(6), got.Text)) return broken;
      total += got.Text.size();
    } else if (line.starts_with("file=")) {
      const std::string_view body = line.substr(5);
      const size_t semi = body.find(';');
      if (semi == std::string_view::npos) return broken;
      TLessonFile f{std::string(body.substr(0, semi)), {}};
      // Each name is checked as a plain file name, so WriteLessonFolder writes it inside its
      // folder.
      if (!PlainFileName(f.Name)) return broken + ": неверное имя файла";
      if (got.Files.size() >= MaxLessonFiles) return broken + ": слишком много файлов";
      if (!Base64Decode(body.substr(semi + 1), f.Bytes)) return broken;
      total += f.Bytes.size();
      got.Files.push_back(std::move(f));
    } else {
      // Unlike the request decoder, any unknown line refuses the whole reply.
      return broken;
    }
    // Checked after every line, over the text and all files decoded so far.
    if (total > MaxLessonBytes) return "Урок от учителя больше " + SizeText(MaxLessonBytes);
  }
  if (got.Text.empty()) return broken + ": нет заданий";
  // The version is computed again from the decoded content and must equal the one sent.
  if (version != got.Version()) return broken + ": не совпадает версия";
  // Outputs are set only when the whole reply is accepted.
  lesson = std::move(got);
  if (grant) *grant = std::move(given);
  return kOk;
}

namespace {

// The plan's keys as a reading of an empty section asks for them.
class TKeyRecorder : public ITaskSettings {
public:
  explicit TKeyRecorder(std::string emptyFile) : empty_(std::move(emptyFile)) {}
  std::string ReadString(const std::string& key, const std::string& byDefault) override {
    Note(key, byDefault);
    return byDefault;
  }
  int32_t ReadInteger(const std::string& key, int32_t byDefault) override {
    Note(key, std::to_string(byDefault));
    return byDefault;
  }
  // Every data file reads as empty, so the reading goes on to the last key.
  std::string FindDataFile(const std::string&) const override { return empty_; }
  std::vector<TLessonKey> Keys;

private:
  void Note(const std::string& key, const std::string& byDefault) {
    int32_t kind = 0;
    // A key that equals a kind's SettingsKey exactly gets that kind's Id; any other key gets 0.
    for (const TTaskKind& k : kTaskKinds)
      if (key == k.SettingsKey) kind = k.Id;
    Keys.push_back({key, byDefault, kind});
  }
  std::string empty_;
};

} // namespace

std::vector<TLessonKey> LessonKeys() {
  std::error_code ec;
  // The same empty file path that LoadLesson uses for data files it cannot find.
  const fs::path empty = fs::temp_directory_path(ec) / "tarvel-lesson-empty.dat";
  WriteBytes(empty.string(), "");
  TKeyRecorder recorder(empty.string());
  TTaskCatalogue catalogue;
  // The reading's status is not used; only the keys it asked for are.
  ReadTaskKinds(recorder, catalogue);
  return recorder.Keys;
}

Status TryLesson(const std::string& path,
                 const std::function<std::string(const std::string&)>& findDataFile, uint32_t seed,
                 std::vector<TLessonTry>& tries) {
  try {
    TMachine machine;
    {
      TOwnIni own(path);
      // The hardware and the registers are read from the lesson file itself, and the registers
      // only when the hardware read succeeded.
      Status s = ReadVirtualHardware(own.Ini, machine);
      if (IsOk(s)) s = ReadRegisters(own.Ini, machine);
      if (!IsOk(s)) return s;
    }
    TTaskCatalogue catalogue;
    // The widths are derived from the monitor before the plan is read.
    catalogue.DeriveFromMonitorWidth(machine.MonitorWidth);
    Status s = ReadClassLessonPlan(path, findDataFile, catalogue, nullptr,
                                   {machine.MonitorWidth, machine.MonitorHeight});
    if (!IsOk(s)) return s;
    tries.clear();
    TStatistics statistics;
    // One generator serves all kinds in catalogue order, so each kind's draw depends on the seed
    // and on the kinds tried before it.
    std::mt19937 random(seed);
    int32_t number = 0;
    for (const TTaskKind& kind : catalogue.Kinds) {
      // Only kinds with a positive task count are tried.
      if (catalogue.Tasks[size_t(kind.Id)].Num <= 0) continue;
      // Each kind works on its own copy of the machine, so one generation does not change what the
      // next sees; the statistics are shared.
      TMachine fresh = machine;
      TAssignments tasks(catalogue, fresh, statistics, random);
      catalogue.CurrentTaskType = kind.Id;
      catalogue.TaskInBlockNumber = 1;
      // Tried kinds are numbered 1, 2, and so on, each as the first task of its block.
      catalogue.TaskNumber = ++number;
      TLessonTry t;
      t.Key = kind.SettingsKey;
      t.Kind = kind.Id;
      const Status g = tasks.Generate();
      if (IsOk(g)) {
        const TTaskView view = tasks.View();
        for (const std::string& line : view.Lines)
          if (line.find_first_not_of(' ') != std::string::npos) t.Lines.push_back(line);
        t.Spec = TaskSpecOf(tasks);
        t.HasAnswer = TaskAnswer(tasks, t.Answer);
      } else {
        // A failed generation is kept in its try, and the remaining kinds are still tried.
        t.Error = g;
      }
      tries.push_back(std::move(t));
    }
    return kOk;
  } catch (const std::bad_alloc&) {
    return "Урок не проверен: не хватает памяти";
  } catch (const std::exception& e) {
    return std::string("Урок не проверен: ") + e.what();
  }
}

Status WriteLessonFolder(const TLesson& lesson, const std::string& folder, std::string& path) {
  std::error_code ec;
  // A failure to create the folder shows up as a write failure below.
  fs::create_directories(folder, ec);
  for (const TLessonFile& f : lesson.Files)
    if (!PlainFileName(f.Name) || !WriteBytes((fs::path(folder) / f.Name).string(), f.Bytes))
      return "Не удается записать файл урока " + f.Name;
  path = (fs::path(folder) / "lesson.ini").string();
  // lesson.ini is written after all the files it may name.
  if (!WriteBytes(path, lesson.Text)) return "Не удается записать урок в " + folder;
  return kOk;
}

} // namespace tarvel
