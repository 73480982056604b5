#pragma once
// The start-up shared by the workbench and the runner: settings file, log, virtual hardware,
// network, registers, interface, tasks, then the font, in this order.
#include <cstdint>
#include <functional>
#include <string>

#include "lib/Status.h"

namespace tarvel {

class TDataFiles;
class TIniFiles;
class TLogger;
class TMachine;
class TMemIni;
class TTaskCatalogue;

// The page the client address is learnt from when the settings name none.
inline const std::string DefaultInternetPageAddress = "http://example.com/";

// The "Network" section: the page the client address is learnt from, and the classroom server.
struct TNetworkSettings {
  std::string InternetPageAddress = DefaultInternetPageAddress;
  std::string InternetPageProxy; // empty: a direct connection
  std::string InternetPageProxyPort = "3128";
  std::string MentorixServerAddress;
  std::string MentorixPort = "32010";
  int32_t MentorixTCPTimeout = 10000; // milliseconds a receive waits
  bool ReportProgress = true;         // tell the classroom server the task, progress and monitor
};

// Opens the settings file unless open, reads the "System" keys and creates this run's log.
Status InitLogFile(TLogger& logger, TIniFiles& iniFiles);

// The "Tasks" section, row by row of the catalogue's kinds; data files are looked up through Files.
Status ReadTaskSettings(TMemIni& ini, TTaskCatalogue& tasks, const TDataFiles& files);

struct TStartupParts {
  TIniFiles& IniFiles;
  TLogger& Logger;
  TMachine& Machine;
  TTaskCatalogue& Tasks;
  TNetworkSettings& Network;
  const TDataFiles& Files;
  // Learns the client address once the page settings are read; returns the lookup's status and
  // sets ClientIP (the fallback address on failure). Null: no lookup, the fallback stays.
  std::function<Status(const TNetworkSettings&, std::string& clientIP)> LookupClientIP;
  std::string FontFile; // empty: the standard font file found through Files
};

struct TStartupResult {
  // "Ok", or why the program cannot start (settings, log, hardware, registers, tasks).
  Status Fatal = kOk;
  // The client address lookup's status ("Ok" when none ran).
  Status ClientAddress = kOk;
  // Only an address binding in a task value or a dictionary line makes the address matter:
  // without one a failed lookup is logged, not shown.
  bool ShowClientAddressError = false;
  // "Ok", or the font's message: the program has no letters and must not run.
  Status Font = kOk;
  bool Ok() const { return IsOk(Fatal) && IsOk(Font); }
};

// Runs the whole sequence and closes the settings file at its end; stops at the first fatal
// step. Logs "Application Started" once the log exists. Memory running out on the way is the
// fatal OutOfMemoryMessage, never an exception.
TStartupResult RunStartup(TStartupParts& parts);

} // namespace tarvel
