// The address lookup against real servers on the loopback: a Python static web server and a
// tinyproxy instance, both started and stopped by the tests. No traffic leaves 127.0.0.0/8.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ClientAddress.h"
#include "lib/FileLock.h"
#include "app/DataFiles.h"
#include "app/Startup.h"
#include "lib/LogFile.h"
#include "lib/MemIni.h"
#include "machine/Machine.h"
#include "tasks/TaskCatalogue.h"

// The spawned servers get this process's environment.
extern char** environ;

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Searches the PATH entries in order and treats an empty entry as the current folder. Returns the
// first executable match, or an empty string when there is none or PATH is unset.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// A port on the host that nothing listens on at the moment of the call.
int FreePort(const char* host) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  inet_pton(AF_INET, host, &addr.sin_addr);
  socklen_t len = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

// True when a TCP connect succeeds. Used as the readiness probe for the spawned servers.
bool Accepts(const char* host, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, host, &addr.sin_addr);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// A child process with its output in a file; stopped (and reaped) on destruction.
class TServer {
public:
  // stdin reads /dev/null, and stdout goes to outFile, truncated. stderr is a duplicate of stdout,
  // so both outputs end up in one file. posix_spawn does no PATH search, so argv[0] must be a full
  // path, which FindProgram supplies.
  TServer(std::vector<std::string> argv, const fs::path& outFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    // The char pointers into argv are needed only for the spawn call below.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // On a failed spawn pid_ is -1, so WaitReady fails at once and the destructor does nothing.
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Sends SIGTERM and polls for up to 50 × 20 ms, about one second. A process still running then
  // gets SIGKILL and a blocking wait, so no zombie stays behind.
  ~TServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(20ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;

  // Waits (at most about ten seconds) until the port accepts connections.
  bool WaitReady(const char* host, int port) {
    // 200 tries with 50 ms pauses give the roughly ten seconds mentioned above.
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      if (Accepts(host, port)) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1; // exited early: the port was taken or the program refused to start
        return false;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

private:
  pid_t pid_ = -1;
};

class ClientAddressTest : public ::testing::Test {
protected:
  // A folder named after the process id keeps separate runs apart, and page.txt is the page the
  // web server serves. A missing or failing server leaves its pointer null rather than failing the
  // suite, and the tests that need it skip.
  static void SetUpTestSuite() {
    dir_ = fs::path(TARVEL_TEST_TMP) / ("client_address_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "page.txt") << "a page\n";
    StartLogger();

    if (const std::string python = FindProgram("python3"); !python.empty()) {
      webPort_ = FreePort("127.0.0.1");
      web_ = std::make_unique<TServer>(
          std::vector<std::string>{python, "-m", "http.server", std::to_string(webPort_), "--bind",
                                   "127.0.0.1", "--directory", dir_.string()},
          dir_ / "web.out");
      // Resetting the pointer runs the destructor, which stops a server that never became ready.
      if (!web_->WaitReady("127.0.0.1", webPort_)) web_.reset();
    }
    if (const std::string tinyproxy = FindProgram("tinyproxy"); !tinyproxy.empty()) {
      // A second loopback address, where the system has one, tells the proxy's address apart
      // from the web server's in the result.
      proxyPort_ = FreePort("127.0.0.2");
      proxyHost_ = proxyPort_ != 0 ? "127.0.0.2" : "127.0.0.1";
      if (proxyPort_ == 0) proxyPort_ = FreePort(proxyHost_);
      // The proxy listens only on proxyHost_ and serves only clients connecting from 127.0.0.1.
      std::ofstream(dir_ / "tinyproxy.conf")
          << "Port " << proxyPort_ << "\nListen " << proxyHost_
          << "\nAllow 127.0.0.1\nTimeout 5\nMaxClients 4\nLogLevel Warning\n";
      proxy_ = std::make_unique<TServer>(
          std::vector<std::string>{tinyproxy, "-d", "-c", (dir_ / "tinyproxy.conf").string()},
          dir_ / "tinyproxy.out");
      if (!proxy_->WaitReady(proxyHost_, proxyPort_)) proxy_.reset();
    }
  }

  // The servers stop before the logger is released. The error_code overload keeps a failed folder
  // removal from throwing.
  static void TearDownTestSuite() {
    proxy_.reset();
    web_.reset();
    logger_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A real log at level 5 in the test folder, so the tests can read the lines written.
  static void StartLogger() {
    // The settings file sets level 5 and puts the log file inside the test folder.
    const std::string exe = (dir_ / "tarvel").string();
    std::ofstream(dir_ / "settings.ini")
        << "[System]\nLogLevel=5\nLogFilePath=" << (dir_ / "net.log").string() << "\n";
    TIniFiles ini(exe, lock_);
    ini.SetIniFilePath((dir_ / "settings.ini").string());
    logger_ = std::make_unique<TLogger>(exe, lock_);
    // An ASSERT here returns only from StartLogger and marks the suite setup as failed.
    ASSERT_TRUE(IsOk(ini.OpenIniFile()));
    ASSERT_TRUE(IsOk(InitLogFile(*logger_, ini)));
    ini.CloseIniFile();
  }

  // Every test is skipped without the web server. The log's current size is stored so that
  // NewLogText returns only what this test added.
  void SetUp() override {
    if (!web_)
      GTEST_SKIP() << "python3 is not installed or its web server did not start on 127.0.0.1";
    ASSERT_FALSE(logger_->LogFilePath.empty());
    logStart_ = fs::file_size(logger_->LogFilePath);
  }

  // What the lookup wrote to the log since the test began.
  std::string NewLogText() const {
    // Binary mode keeps the "\r\n" endings the tests search for.
    std::ifstream in(logger_->LogFilePath, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(logStart_));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string Page(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(webPort_) + path;
  }

  static inline fs::path dir_;
  static inline int webPort_ = 0;
  static inline int proxyPort_ = 0;
  static inline const char* proxyHost_ = "127.0.0.1";
  static inline std::unique_ptr<TServer> web_;
  static inline std::unique_ptr<TServer> proxy_;
  static inline TFileLock lock_;
  static inline std::unique_ptr<TLogger> logger_;
  uintmax_t logStart_ = 0;
};

// The expected status after a failed lookup. The address is embedded as it is, so an empty one
// leaves two spaces.
std::string FailureText(const std::string& address) {
  return "Не удается получить содержимое страницы " + address + " - ошибка подключения";
}

TEST_F(ClientAddressTest, AnyHttpReplyGivesBothEndsOfTheConnection) {
  // A missing page still brings an HTTP reply, and both paths must give "Ok" with the loopback on
  // both ends.
  for (const std::string path : {"/page.txt", "/missing.txt"}) {
    SCOPED_TRACE(path);
    TClientAddress lookup;
    lookup.InternetPageAddress = Page(path);
    // An offset within the new text, so each loop pass checks only its own log lines.
    const auto before = NewLogText().size();
    const TMyIPData data = lookup.GetClientIP(logger_.get());
    EXPECT_EQ(data.Status, "Ok");
    EXPECT_EQ(data.ClientIP, "127.0.0.1");
    EXPECT_EQ(data.ServerIP, "127.0.0.1");
    const std::string log = NewLogText().substr(before);
    // The client line is logged at level 01, and the page address with the server address at level
    // 02, each ending in CRLF.
    EXPECT_NE(log.find(": 01: ClientIP: 127.0.0.1\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(": 02: InternetPage " + lookup.InternetPageAddress + " IP: 127.0.0.1\r\n"),
              std::string::npos)
        << log;
  }
}

TEST_F(ClientAddressTest, FailedExchangeKeepsLoopbackAndNamesThePage) {
  // An address on a port where nothing listens, so the connection is refused.
  const std::string refused = "http://127.0.0.1:" + std::to_string(FreePort("127.0.0.1")) + "/";
  struct Case {
    const char* name;
    std::string address, proxy, proxyPort;
  };
  // Each case fails in its own way: a refused connection, a file URL, a proxy port that is not a
  // number, and a proxy port nobody listens on.
  const std::vector<Case> cases = {
      {"connection refused", refused, "", "3128"},
      // Not a web page: must not pass for a lookup that never touched the network.
      {"file address", "file://" + (dir_ / "page.txt").string(), "", "3128"},
      {"proxy port not a number", Page("/page.txt"), proxyHost_, "31x28"},
      {"proxy refuses", Page("/page.txt"), "127.0.0.1", std::to_string(FreePort("127.0.0.1"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TClientAddress lookup;
    lookup.InternetPageAddress = c.address;
    lookup.InternetPageProxy = c.proxy;
    lookup.InternetPageProxyPort = c.proxyPort;
    const auto before = NewLogText().size();
    const TMyIPData data = lookup.GetClientIP(logger_.get());
    EXPECT_EQ(data.Status, FailureText(c.address));
    EXPECT_EQ(data.ClientIP, "127.0.0.1");
    EXPECT_EQ(data.ServerIP, "");
    // Exactly one line, at level 1.
    const std::string log = NewLogText().substr(before);
    const std::string tail = ": 01: " + data.Status + "\r\n";
    // The new log must end with the failure line, and its only CRLF must be the last two bytes,
    // which makes it exactly one line.
    EXPECT_TRUE(log.size() > tail.size() && log.ends_with(tail)) << log;
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;
  }
}

TEST_F(ClientAddressTest, EmptyAddressLeavesTwoBlanksInTheMessage) {
  TClientAddress lookup;
  lookup.InternetPageAddress.clear();
  // The lookup is run with a null logger.
  const TMyIPData data = lookup.GetClientIP(nullptr);
  EXPECT_EQ(data.Status, "Не удается получить содержимое страницы  - ошибка подключения");
  EXPECT_EQ(data.ClientIP, "127.0.0.1");
  EXPECT_EQ(data.ServerIP, "");
}

TEST_F(ClientAddressTest, ThroughTheProxyTheServerIsTheProxy) {
  if (!proxy_) GTEST_SKIP() << "tinyproxy is not installed or did not start on " << proxyHost_;
  for (const std::string path : {"/page.txt", "/missing.txt"}) {
    SCOPED_TRACE(path);
    TClientAddress lookup;
    lookup.InternetPageAddress = Page(path);
    lookup.InternetPageProxy = proxyHost_;
    lookup.InternetPageProxyPort = std::to_string(proxyPort_);
    const TMyIPData data = lookup.GetClientIP(nullptr);
    EXPECT_EQ(data.Status, "Ok");
    EXPECT_EQ(data.ClientIP, "127.0.0.1");
    EXPECT_EQ(data.ServerIP, proxyHost_);
  }
}

// The start-up with the real lookup: offline (nothing listens) the failure is logged always and
// shown only when a task value is bound to an address; online nothing is shown.
TEST_F(ClientAddressTest, StartupShowsAnOfflineFailureOnlyWhenSomethingIsBound) {
  const std::string offline = "http://127.0.0.1:" + std::to_string(FreePort("127.0.0.1")) + "/";
  struct Case {
    const char* name;
    std::string page, tasks;
    bool failed, shown;
  };
  // Only the offline case with an "Add" entry whose values are address-prefixed is expected to
  // show the failure. All three cases check the log.
  const std::vector<Case> cases = {
      {"offline, nothing bound", offline, "", true, false},
      {"offline, a bound task", offline, "Add=127.0.0.1:2;10.0.0.5:1\n", true, true},
      {"online, a bound task", Page("/page.txt"), "Add=127.0.0.1:2\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's index in the vector names a separate folder, so each start-up writes its own ini
    // file and log.
    const fs::path run = dir_ / ("startup_" + std::to_string(&c - cases.data()));
    fs::create_directories(run);
    std::ofstream(run / "tarvel.ini")
        << "[System]\nLogLevel=2\n[Network]\nInternetPageAddress=" << c.page
        << "\n[Tasks]\nWordInAnyCoordsFile=\n"
        << "WordAtSpecifiedCoordsFile=\n"
        << c.tasks;
    // A font problem lands in r.Font, so the font file from the source tree is copied beside the
    // ini file.
    fs::copy_file(fs::path(TARVEL_SOURCE_DIR) / "data" / "8X8WIN1251.FNT", run / "8X8WIN1251.FNT",
                  fs::copy_options::overwrite_existing);
    TFileLock lock;
    TLogger logger((run / "tarvel").string(), lock);
    TIniFiles ini((run / "tarvel").string(), lock, &logger);
    TMachine machine;
    TTaskCatalogue tasks;
    TNetworkSettings network;
    TDataFiles files(run.string(), (run / "tarvel").string());
    TStartupParts parts{ini, logger, machine, tasks, network, files, nullptr, {}};
    // The lookup used by RunStartup is replaced by the real one, given only the page address from
    // the settings and logging to this run's logger.
    parts.LookupClientIP = [&](const TNetworkSettings& n, std::string& clientIP) {
      TClientAddress lookup;
      lookup.InternetPageAddress = n.InternetPageAddress;
      const TMyIPData data = lookup.GetClientIP(&logger);
      clientIP = data.ClientIP;
      return data.Status;
    };
    const TStartupResult r = RunStartup(parts);
    EXPECT_TRUE(r.Ok()) << r.Fatal << r.Font;
    // The start-up counts as failed exactly when the returned status is not "Ok".
    EXPECT_EQ(!IsOk(r.ClientAddress), c.failed) << r.ClientAddress;
    EXPECT_EQ(r.ShowClientAddressError, c.shown);
    std::ifstream in(logger.LogFilePath, std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    // Even at LogLevel=2 a level-01 line must appear: the failure text offline, the client address
    // online.
    EXPECT_NE(
        log.str().find(c.failed ? ": 01: " + FailureText(c.page) : ": 01: ClientIP: 127.0.0.1"),
        std::string::npos)
        << log.str();
  }
}

} // namespace
} // namespace tarvel
