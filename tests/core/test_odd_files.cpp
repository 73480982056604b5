// Settings, programs and dictionaries given something other than a readable text file: a named
// pipe, a socket, a folder, a symbolic link loop, and text in UTF-16 with or without a mark.
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/FileLock.h"
#include "lib/FileRead.h"
#include "lib/MemIni.h"
#include "lib/ProgramFile.h"
#include "lib/TextDecode.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel::testing {
namespace {

// Fixture that gives each test a fresh directory in dir and may own one bound socket in socket_.
// SetUp starts a watchdog alarm and TearDown cancels it, so every test runs between the two.
class OddFiles : public ::testing::Test {
protected:
  // A read that blocks (a pipe waiting for a writer) ends the test binary instead of hanging it.
  void SetUp() override {
    // SIGALRM's default action ends the process, so a read that blocks stops the binary after 60
    // seconds.
    alarm(60);
    dir = FreshTestDir();
  }
  void TearDown() override {
    // Cancels the pending alarm so it cannot fire during a later test in the same binary. The
    // socket is closed only if MakeSocket opened one.
    alarm(0);
    if (socket_ >= 0) close(socket_);
  }

  // Binds a Unix stream socket at path so that a socket file exists there. The zeroed address and
  // the copy limit of sizeof sun_path - 1 keep the path terminated. The path is returned so the
  // call can sit inside the case list, and the descriptor stays open until TearDown.
  std::string MakeSocket(const std::string& path) {
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return path;
  }

  // Turns both outcomes of opening a settings file into one comparable string. Success gives
  // "read: MemorySize=" plus the value, or "default" if the key is absent; a std::runtime_error
  // gives its own message.
  std::string SettingsMessage(const std::string& path) {
    TFileLock lock;
    std::vector<std::string> opened;
    try {
      TMemIni ini(path, opened, nullptr, lock);
      return "read: MemorySize=" + ini.ReadString("VirtualHardware", "MemorySize", "default");
    } catch (const std::runtime_error& e) {
      return e.what();
    }
  }

  std::string dir;

private:
  int socket_ = -1;
};

TEST_F(OddFiles, EveryReaderRefusesWhatIsNoFileWithItsReason) {
  // The FIFO has no writer, so opening it to read would wait; the alarm set in SetUp guards this.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // A link named loop points to "loop", so resolving it only reaches itself and the system reports
  // too many levels of links.
  ASSERT_EQ(symlink("loop", (dir + "/loop").c_str()), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {dir + "/fifo", "это канал (FIFO), а не обычный файл"},
      {MakeSocket(dir + "/sock"), "это сокет, а не обычный файл"},
      {dir, "это папка"},
      {dir + "/loop", "символические ссылки замкнуты в кольцо"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SettingsMessage(c.path),
              "Не удается прочитать файл настроек " + c.path + ": " + c.reason);
    // Pre-filled so the test can see that a refused read leaves the output untouched.
    std::string program = "kept";
    EXPECT_EQ(ReadProgramFile(c.path, program),
              "Не удается прочитать файл " + c.path + ": " + c.reason);
    EXPECT_EQ(program, "kept");
    TTaskCatalogue catalogue;
    // Unlike the other two readers, the words reader puts " - " before the reason. Its message
    // names task 3 for WordInAnyCoordsID.
    EXPECT_EQ(catalogue.ReadWordsFile(WordInAnyCoordsID, c.path),
              "Не удается прочитать словарь для задания 3 из файла " + c.path + " - " + c.reason);
  }
}

TEST_F(OddFiles, Utf16WithOrWithoutMarkIsReadByEveryReader) {
  // What Windows Notepad saves: little-endian with a mark or without, big-endian seldom.
  auto utf16 = [](const std::u16string& text, const std::string& mark, bool bigEndian) {
    std::string bytes = mark;
    for (char16_t u : text) {
      const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  struct Encoding {
    const char* name;
    std::string mark;
    bool bigEndian;
  };
  const std::vector<Encoding> encodings = {
      {"LE with mark", "\xFF\xFE", false},
      {"BE with mark", "\xFE\xFF", true},
      {"LE without mark", "", false},
      {"BE without mark", "", true},
  };
  for (const Encoding& e : encodings) {
    SCOPED_TRACE(e.name);
    const std::string settings = dir + "/s.ini", words = dir + "/w.dat", program = dir + "/p.asm";
    WriteFile(settings, utf16(u"[VirtualHardware]\r\nMemorySize=500\r\n", e.mark, e.bigEndian));
    WriteFile(words, utf16(u"кот\r\nёжик\r\n", e.mark, e.bigEndian));
    WriteFile(program, utf16(u"MOV A, 1 ; один", e.mark, e.bigEndian));
    EXPECT_EQ(SettingsMessage(settings), "read: MemorySize=500");
    TTaskCatalogue catalogue;
    ASSERT_EQ(catalogue.ReadWordsFile(WordInAnyCoordsID, words), "Ok");
    // The words come back upper-cased and split at the CR LF line ends.
    EXPECT_EQ(catalogue.Tasks[WordInAnyCoordsID].Strings, (TTaskStrings{"КОТ", "ЁЖИК"}));
    std::string text;
    EXPECT_EQ(ReadProgramFile(program, text), "Ok");
    EXPECT_EQ(text, "MOV A, 1 ; один");
  }
}

TEST_F(OddFiles, BytesThatNoEncodingExplainsAreRefusedAsNoText) {
  // Each sample is built with an explicit length because the literals contain NUL bytes that would
  // otherwise end them early.
  const std::vector<std::string> notText = {
      std::string("MOV A, 1\0HLT", 12),           // a stray NUL in UTF-8 text
      std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10), // NUL bytes on both sides of the pairs
      std::string("A\0\x01\0", 4),                // a control character as UTF-16
      std::string("A\0\x01\xD8", 4),              // a lone surrogate as UTF-16
  };
  for (const std::string& bytes : notText) {
    std::string text = "old";
    EXPECT_FALSE(DecodeText(bytes, text)) << ::testing::PrintToString(bytes);
    // A refused decode clears the output rather than leaving "old" in it.
    EXPECT_EQ(text, "");
  }
  // The second sample goes to a settings file to check that the settings reader gives the
  // null-byte reason.
  WriteFile(dir + "/bin.ini", notText[1]);
  EXPECT_EQ(SettingsMessage(dir + "/bin.ini"), "Не удается прочитать файл настроек " + dir +
                                                   "/bin.ini: файл не похож на текст: в нем есть "
                                                   "нулевые байты");
}

} // namespace
} // namespace tarvel::testing
