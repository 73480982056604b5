#pragma once
// Learns this computer's network address: the local end of an HTTP connection to a configured
// page, which is the address of the interface used to reach the outside.
#include <string>

#include "app/Startup.h"
#include "lib/Status.h"

namespace tarvel {

class TLogger;

struct TMyIPData {
  std::string ServerIP;               // the peer: the web server, or the proxy when one is used
  std::string ClientIP = "127.0.0.1"; // stays the loopback address when the lookup fails
  tarvel::Status Status;
};

// The "Network" settings of the lookup; the start-up fills them from the settings file.
struct TClientAddress {
  std::string InternetPageAddress = DefaultInternetPageAddress;
  std::string InternetPageProxy; // empty: a direct connection
  std::string InternetPageProxyPort = "3128";
  std::string InternetPageProxyUser; // not configurable
  std::string InternetPageProxyPass; // not configurable

  // GETs the page (the body is discarded; any HTTP status counts as success). Logger may be null.
  TMyIPData GetClientIP(TLogger* logger) const;
};

} // namespace tarvel
