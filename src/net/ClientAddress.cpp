#include "ClientAddress.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>

#include "lib/LogFile.h"

namespace tarvel {

namespace {

// The whole lookup is bounded so that a dead network never stalls the start-up.
constexpr long kConnectTimeoutMs = 5000;
constexpr long kTotalTimeoutMs = 5000;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The page content is of no use: accept every chunk and keep nothing.
size_t DropBody(char*, size_t size, size_t count, void*) { return size * count; }

bool ParsePort(const std::string& text, long& port) {
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, ec] = std::from_chars(first, last, port);
  return ec == std::errc() && end == last && port >= 1 && port <= 65535;
}

std::string InfoText(CURL* curl, CURLINFO info) {
  char* text = nullptr;
  if (curl_easy_getinfo(curl, info, &text) != CURLE_OK || text == nullptr) return {};
  return text;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

} // namespace

TMyIPData TClientAddress::GetClientIP(TLogger* logger) const {
  TMyIPData result;
  auto log = [logger](int32_t level, const std::string& text) {
    if (logger != nullptr) logger->WriteToLog(level, text);
  };
  auto fail = [&] {
    result.Status =
        "Не удается получить содержимое страницы " + InternetPageAddress + " - ошибка подключения";
    log(1, result.Status);
    return result;
  };

  InitCurlOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail();
  CURL* c = curl.get();

  curl_easy_setopt(c, CURLOPT_URL, InternetPageAddress.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // Only web pages: a file: or other address in the settings must not "succeed" without a
  // network connection to report.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // The addresses we report are IPv4 ones.
  curl_easy_setopt(c, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, DropBody);

  if (InternetPageProxy.empty()) {
    // An empty proxy also overrides the http_proxy variables of the environment: the setting
    // alone decides how the page is reached.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
  } else {
    long port = 0;
    if (!ParsePort(InternetPageProxyPort, port)) return fail();
    curl_easy_setopt(c, CURLOPT_PROXY, InternetPageProxy.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYPORT, port);
    if (!InternetPageProxyUser.empty())
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, InternetPageProxyUser.c_str());
    if (!InternetPageProxyPass.empty())
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, InternetPageProxyPass.c_str());
  }

  const CURLcode code = curl_easy_perform(c);
  long httpStatus = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &httpStatus);
  // A reply that arrived counts even when its body was cut short by the time-out.
  if (code != CURLE_OK && httpStatus == 0) return fail();

  std::string clientIP = InfoText(c, CURLINFO_LOCAL_IP);
  if (!clientIP.empty()) result.ClientIP = std::move(clientIP);
  result.ServerIP = InfoText(c, CURLINFO_PRIMARY_IP);
  curl.reset();

  log(1, "ClientIP: " + result.ClientIP);
  log(2, "InternetPage " + InternetPageAddress + " IP: " + result.ServerIP);
  result.Status = kOk;
  return result;
}

} // namespace tarvel
