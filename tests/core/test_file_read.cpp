// The one reader of whole files: regular files up to a ceiling; a device, a pipe, a folder or a
// missing name is refused at once with its reason, never waited on.
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lib/FileRead.h"

using namespace tarvel;
using namespace tarvel::testing;

TEST(FileRead, TakesRegularFilesUpToTheLimitAndRefusesAnythingElseAtOnce) {
  alarm(60); // a reader that waits on a device or a pipe fails here instead of hanging
  const std::string dir = FreshTestDir();
  WriteFile(dir + "/ten", "0123456789");
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/ptmx", (dir + "/link").c_str()), 0);
  struct Case {
    std::string path;
    size_t max;
    std::string text;   // what is read; empty when refused
    std::string reason; // FileReadReason, empty when read
  };
  const std::string device = "это устройство, а не обычный файл";
  const std::vector<Case> cases = {
      {dir + "/ten", 10, "0123456789", ""},
      {dir + "/ten", 9, "", "файл слишком большой (допускается не больше 9 байт)"},
      {"/dev/ptmx", 10, "", device}, // read() on a fresh terminal master waits for ever
      {dir + "/link", 10, "", device},
      {"/dev/zero", 100000, "", device}, // endless
      {"/dev/null", 10, "", device},
      {dir + "/fifo", 10, "", "это канал (FIFO), а не обычный файл"},
      {dir, 10, "", "это папка"},
      {dir + "/absent", 10, "", "файл не найден"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " max " + std::to_string(c.max));
    std::string text = "old";
    const TFileRead r = ReadWholeFile(c.path, c.max, text);
    EXPECT_EQ(r.Ok(), c.reason.empty());
    EXPECT_EQ(r.Ok() ? "" : FileReadReason(r, c.max), c.reason);
    EXPECT_EQ(text, c.text);
    // The same verdict without reading, for a file another library opens itself.
    const TFileRead probe = ProbeFile(c.path, c.max);
    EXPECT_EQ(probe.Ok() ? "" : FileReadReason(probe, c.max), c.reason);
  }
  alarm(0);
}

TEST(FileRead, ReasonsNameTheLimit) {
  EXPECT_EQ(FileReadReason({0, true}, 4 * 1024 * 1024),
            "файл слишком большой (допускается не больше 4 МБ)");
  EXPECT_EQ(FileReadReason({ENOENT, false}, 10), "файл не найден");
  EXPECT_EQ(SizeText(512 * 1024), "512 КБ");
  EXPECT_EQ(SizeText(1000), "1000 байт");
}
