// Reading a whole small file with a ceiling: files, devices, folders, missing names.
#include <gtest/gtest.h>

#include "TestFiles.h"

#include <cerrno>
#include <string>
#include <vector>

#include "lib/FileRead.h"

using namespace tarvel;
using namespace tarvel::testing;

TEST(FileRead, ReadsUpToTheLimitAndRefusesPastItWhateverTheKindOfFile) {
  const std::string dir = FreshTestDir();
  WriteFile(dir + "/ten", "0123456789");
  struct Case {
    std::string path;
    size_t max;
    int err;
    bool tooLarge;
    std::string text;
  };
  const std::vector<Case> cases = {
      {dir + "/ten", 10, 0, false, "0123456789"},
      {dir + "/ten", 9, 0, true, ""},
      {"/dev/zero", 100000, 0, true, ""}, // endless: stops one block past the limit
      {"/dev/null", 10, 0, false, ""},
      {dir, 10, EISDIR, false, ""},
      {dir + "/absent", 10, ENOENT, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " max " + std::to_string(c.max));
    std::string text = "old";
    const TFileRead r = ReadWholeFile(c.path, c.max, text);
    EXPECT_EQ(r.Err, c.err);
    EXPECT_EQ(r.TooLarge, c.tooLarge);
    EXPECT_EQ(text, c.text);
  }
}

TEST(FileRead, ReasonsNameTheLimit) {
  EXPECT_EQ(FileReadReason({0, true}, 4 * 1024 * 1024),
            "файл слишком большой (допускается не больше 4 МБ)");
  EXPECT_EQ(FileReadReason({ENOENT, false}, 10), "файл не найден");
  EXPECT_EQ(SizeText(512 * 1024), "512 КБ");
  EXPECT_EQ(SizeText(1000), "1000 байт");
}
