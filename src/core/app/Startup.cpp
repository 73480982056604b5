#include "app/Startup.h"

#include <new>

#include "app/DataFiles.h"
#include "lib/LogFile.h"
#include "lib/OutOfMemory.h"
#include "lib/MemIni.h"
#include "machine/Machine.h"
#include "machine/MachineSettings.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

Status InitLogFile(TLogger& logger, TIniFiles& iniFiles) {
  if (!iniFiles.IniFile()) {
    Status s = iniFiles.OpenIniFile();
    if (!IsOk(s)) return s;
  }
  TMemIni& ini = *iniFiles.IniFile();
  TLogSettings settings;
  settings.LogLevel = ini.ReadInteger("System", "LogLevel", logger.LogLevel);
  settings.MaxLogFiles = ini.ReadInteger("System", "MaxLogFiles", logger.MaxLogFiles);
  settings.LogFilePath = ini.ReadString("System", "LogFilePath", logger.DefaultLogFilePath());
  return logger.InitLogFile(settings);
}

Status ReadTaskSettings(TMemIni& ini, TTaskCatalogue& tasks, const TDataFiles& files) {
  const std::string section = "Tasks";
  auto task = [&](int32_t id) {
    std::string value =
        ini.ReadString(section, TaskSettingsKey(id), std::to_string(tasks.Tasks[id].Num));
    return tasks.ParseTaskData(id, value);
  };
  auto tasksFromTo = [&](int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; ++id) {
      Status status = task(id);
      if (!IsOk(status)) return status;
    }
    return Status(kOk);
  };
  auto words = [&](const char* key, int32_t id) {
    tasks.WordsFileName = ini.ReadString(section, key, tasks.WordsFileName);
    if (tasks.WordsFileName.empty()) return Status(kOk);
    return tasks.ReadWordsFile(id, files.Find(tasks.WordsFileName), tasks.WordsFileName);
  };
  auto integer = [&](const char* key, int32_t& value) {
    value = ini.ReadInteger(section, key, value);
  };

  Status status = tasksFromTo(LetterInAnyCoordsID, LetterAtSpecifiedCoordsID);
  if (!IsOk(status)) return status;
  integer("LetterTaskXMin", tasks.LetterTaskXMin);
  integer("LetterTaskXMax", tasks.LetterTaskXMax);
  integer("LetterTaskYMin", tasks.LetterTaskYMin);
  integer("LetterTaskYMax", tasks.LetterTaskYMax);
  if (!IsOk(status = task(WordInAnyCoordsID))) return status;
  if (!IsOk(status = words("WordInAnyCoordsFile", WordInAnyCoordsID))) return status;
  if (!IsOk(status = task(WordAtSpecifiedCoordsID))) return status;
  integer("WordTaskXMin", tasks.WordTaskXMin);
  integer("WordTaskXMax", tasks.WordTaskXMax);
  integer("WordTaskYMin", tasks.WordTaskYMin);
  integer("WordTaskYMax", tasks.WordTaskYMax);
  if (!IsOk(status = words("WordAtSpecifiedCoordsFile", WordAtSpecifiedCoordsID))) return status;
  if (!IsOk(status = tasksFromTo(AddID, Game1ID))) return status;
  tasks.Game1ProgramFileName = ini.ReadString(section, "Game1Program", tasks.Game1ProgramFileName);
  // The game program ships beside the executable like the dictionaries.
  if (!tasks.Game1ProgramFileName.empty())
    tasks.Game1ProgramFileName = files.Find(tasks.Game1ProgramFileName);
  return tasksFromTo(Game2ID, EffectID);
}

namespace {

void ReadClientAddressSettings(TMemIni& ini, TNetworkSettings& n) {
  n.InternetPageAddress = ini.ReadString("Network", "InternetPageAddress", n.InternetPageAddress);
  n.InternetPageProxy = ini.ReadString("Network", "InternetPageProxy", n.InternetPageProxy);
  n.InternetPageProxyPort =
      ini.ReadString("Network", "InternetPageProxyPort", n.InternetPageProxyPort);
}

void ReadServerSettings(TMemIni& ini, TNetworkSettings& n) {
  n.MentorixServerAddress =
      ini.ReadString("Network", "MentorixServerAddress", n.MentorixServerAddress);
  n.MentorixPort = ini.ReadString("Network", "MentorixPort", n.MentorixPort);
  n.MentorixTCPTimeout = ini.ReadInteger("Network", "MentorixTCPTimeout", n.MentorixTCPTimeout);
}

// Everything between the log and the closing of the settings file.
Status ReadSettings(TMemIni& ini, TStartupParts& p, TStartupResult& result) {
  Status s = ReadVirtualHardware(ini, p.Machine);
  if (!IsOk(s)) return s;
  p.Tasks.DeriveFromMonitorWidth(p.Machine.MonitorWidth);

  ReadClientAddressSettings(ini, p.Network);
  if (p.LookupClientIP) result.ClientAddress = p.LookupClientIP(p.Network, p.Tasks.ClientIP);
  ReadServerSettings(ini, p.Network);

  s = ReadRegisters(ini, p.Machine);
  if (!IsOk(s)) return s;
  p.Tasks.TestMode = ini.ReadBool("Interface", "TestMode", p.Tasks.TestMode);
  return ReadTaskSettings(ini, p.Tasks, p.Files);
}

} // namespace

namespace {

TStartupResult RunStartupSteps(TStartupParts& p) {
  TStartupResult result;
  p.Machine.Logger = &p.Logger;
  result.Fatal = p.IniFiles.OpenIniFile();
  if (!IsOk(result.Fatal)) return result;
  result.Fatal = InitLogFile(p.Logger, p.IniFiles);
  if (!IsOk(result.Fatal)) {
    p.IniFiles.CloseIniFile();
    return result;
  }
  p.Logger.WriteToLog(1, "Application Started");

  result.Fatal = ReadSettings(*p.IniFiles.IniFile(), p, result);
  p.IniFiles.CloseIniFile(); // nothing reads the settings after this point
  result.ShowClientAddressError = !IsOk(result.ClientAddress) && p.Tasks.AddressBindingsUsed;
  if (!IsOk(result.Fatal)) return result;

  result.Font = p.Machine.LoadFont(p.FontFile.empty() ? p.Files.Find(FontFileName) : p.FontFile);
  return result;
}

} // namespace

TStartupResult RunStartup(TStartupParts& p) {
  try {
    return RunStartupSteps(p);
  } catch (const std::bad_alloc&) {
    // A memory size, register list or dictionary the computer cannot hold: a message, no abort.
    p.IniFiles.CloseIniFile();
    TStartupResult result;
    result.Fatal = OutOfMemoryMessage;
    return result;
  }
}

} // namespace tarvel
