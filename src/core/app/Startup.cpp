/*
 * Reads the settings file in a fixed order and fills the logger, machine, network settings and
 * task catalogue that TStartupParts refers to, then loads the font. The settings file is opened
 * first and closed before the font loads, and it is also closed when a step fails after the log
 * could not start or when memory runs out. RunStartup wraps the steps so that std::bad_alloc
 * becomes a fatal status rather than an exception.
 */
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
  // The file is opened only when not already open, so the call from RunStartupSteps reuses the
  // file that was just opened.
  if (!iniFiles.IniFile()) {
    Status s = iniFiles.OpenIniFile();
    if (!IsOk(s)) return s;
  }
  TMemIni& ini = *iniFiles.IniFile();
  TLogSettings settings;
  // Each key defaults to the logger's current value, so a missing key leaves that value unchanged.
  settings.LogLevel = ini.ReadInteger("System", "LogLevel", logger.LogLevel);
  settings.MaxLogFiles = ini.ReadInteger("System", "MaxLogFiles", logger.MaxLogFiles);
  settings.LogFilePath = ini.ReadString("System", "LogFilePath", logger.DefaultLogFilePath());
  return logger.InitLogFile(settings);
}

namespace {

// The "Tasks" section of the settings file, data files looked up as every data file is.
class TIniTaskSettings : public ITaskSettings {
public:
  TIniTaskSettings(TMemIni& ini, const TDataFiles& files) : ini_(ini), files_(files) {}
  // Every read goes to the "Tasks" section, and data files are looked up through the same folder
  // search as every other data file.
  std::string ReadString(const std::string& key, const std::string& byDefault) override {
    return ini_.ReadString("Tasks", key, byDefault);
  }
  int32_t ReadInteger(const std::string& key, int32_t byDefault) override {
    return ini_.ReadInteger("Tasks", key, byDefault);
  }
  std::string FindDataFile(const std::string& name) const override { return files_.Find(name); }

private:
  TMemIni& ini_;
  const TDataFiles& files_;
};

} // namespace

Status ReadTaskSettings(TMemIni& ini, TTaskCatalogue& tasks, const TDataFiles& files) {
  TIniTaskSettings settings(ini, files);
  return ReadTaskKinds(settings, tasks);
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
  // Any value but 0 reports.
  n.ReportProgress = ini.ReadInteger("Network", "ReportProgress", n.ReportProgress ? 1 : 0) != 0;
}

// Everything between the log and the closing of the settings file.
Status ReadSettings(TMemIni& ini, TStartupParts& p, TStartupResult& result) {
  Status s = ReadVirtualHardware(ini, p.Machine);
  if (!IsOk(s)) return s;
  // The catalogue values derived from the monitor width need the hardware section read first.
  p.Tasks.DeriveFromMonitorWidth(p.Machine.MonitorWidth);

  ReadClientAddressSettings(ini, p.Network);
  // The lookup runs after the page keys but before the server keys. Its status never makes
  // start-up fail, and with no lookup function ClientAddress stays kOk.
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

  // The file is closed on the next line whether or not the settings were read successfully.
  result.Fatal = ReadSettings(*p.IniFiles.IniFile(), p, result);
  p.IniFiles.CloseIniFile(); // nothing reads the settings after this point
  // This is set before the fatal check, so it is filled in even when a later settings step failed.
  result.ShowClientAddressError = !IsOk(result.ClientAddress) && p.Tasks.AddressBindingsUsed;
  if (!IsOk(result.Fatal)) return result;

  // A FontFile given by the caller skips the data-file search. The font's status is kept apart
  // from Fatal, and Ok() needs both to be Ok.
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
