// Reading program files: encodings, line ends, and files that are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestFiles.h"
#include "lib/ProgramFile.h"

namespace tarvel::testing {
namespace {

// One decode expectation: a name for failure output, the raw bytes, and the expected text.
struct DecodeCase {
  const char* Name;
  std::string Bytes;
  std::string Text;
};

TEST(ProgramFile, EncodingsAndLineEnds) {
  // A UTF-8 mark and CR LF are removed, and one final line break is dropped, so "NOP\n\n" keeps
  // one. UTF-16 is recognised by its mark. Bytes that are not valid UTF-8, an overlong sequence
  // included, are read as Windows-1251.
  const DecodeCase cases[] = {
      {"plain", "MOV A, 1\nHLT", "MOV A, 1\nHLT"},
      {"UTF-8 mark, CR LF, final break", "\xEF\xBB\xBFMOV A, 1\r\nHLT\r\n", "MOV A, 1\nHLT"},
      {"one final break only", "NOP\n\n", "NOP\n"},
      {"Cyrillic UTF-8", "метка: NOP", "метка: NOP"},
      {"UTF-16 LE", std::string("\xFF\xFEM\0O\0V\0 \0\x3C\x04\r\0\n\0", 16), "MOV м"},
      {"UTF-16 BE", std::string("\xFE\xFF\0H\0L\0T\0\n", 10), "HLT"},
      {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"Windows-1251", "\xEC\xE5\xF2\xEA\xE0: NOP \xA8", "метка: NOP Ё"},
      {"overlong UTF-8 is Windows-1251", "\xC0\xAF", "А\xD0\x87"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    // "old" must always be replaced, even by the empty result.
    std::string text = "old";
    EXPECT_EQ(DecodeProgramText(c.Bytes, "p.asm", text), "Ok") << c.Name;
    EXPECT_EQ(text, c.Text) << c.Name;
  }
}

TEST(ProgramFile, RefusedFilesLeaveTheTextAlone) {
  const std::string nul = "Файл p.asm не похож на текст программы: в нем есть нулевые байты";
  const std::string big = "Файл p.asm слишком большой: программа может занимать не больше 16 МБ и "
                          "1000000 строк";
  const std::pair<std::string, std::string> cases[] = {
      {std::string("MOV A, 1\0HLT", 12), nul},
      {std::string("\xFF\xFEH\0\0\0", 6), nul}, // a NUL character inside UTF-16
      {std::string(MaxProgramFileBytes + 1, 'a'), big},
      {std::string(MaxProgramLines, '\n') + "x", big},
  };
  for (const auto& [bytes, message] : cases) {
    // Each refusal must leave "kept" in place.
    std::string text = "kept";
    EXPECT_EQ(DecodeProgramText(bytes, "p.asm", text), message);
    EXPECT_EQ(text, "kept");
  }
  std::string text;
  EXPECT_EQ(DecodeProgramText(std::string(MaxProgramLines - 1, '\n') + "x\n", "p.asm", text), "Ok");
}

TEST(ProgramFile, ReadsFilesAndNamesTheProblem) {
  const std::string dir = FreshTestDir();
  WriteFile(dir + "/dos.asm", "\xEF\xBB\xBFMOV A, 2\r\nHLT\r\n");
  std::string text;
  ASSERT_EQ(ReadProgramFile(dir + "/dos.asm", text), "Ok");
  EXPECT_EQ(text, "MOV A, 2\nHLT");
  EXPECT_EQ(ReadProgramFile(dir + "/none.asm", text),
            "Не удается прочитать файл " + dir + "/none.asm: файл не найден");
  EXPECT_EQ(ReadProgramFile(dir, text), "Не удается прочитать файл " + dir + ": это папка");
  // A device is no program file: refused before any read, so nothing waits or fills memory.
  EXPECT_EQ(ReadProgramFile("/dev/zero", text),
            "Не удается прочитать файл /dev/zero: это устройство, а не обычный файл");
  // The failed reads since dos.asm left the text as it was.
  EXPECT_EQ(text, "MOV A, 2\nHLT");
}

} // namespace
} // namespace tarvel::testing
