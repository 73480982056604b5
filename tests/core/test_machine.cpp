// The machine: register table, memory bounds, little-endian access, port, video and font.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "machine/Machine.h"

namespace tarvel {
namespace {

namespace fs = std::filesystem;

// Builds an empty per-test directory named machine_<name> under TARVEL_TEST_TMP; remove_all runs
// first so files left by an earlier run cannot change the result.
fs::path TempDir(const std::string& name) {
  fs::path p = fs::path(TARVEL_TEST_TMP) / ("machine_" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// The default table has five registers: the 8-bit ones are A, B and C, and the 16-bit ones are D
// and SP at indexes 3 and 4. No register is 32 bits wide, so RandomRegIndex(32) returns -1.
TEST(Machine, DefaultRegisterTable) {
  TMachine m;
  ASSERT_EQ(m.RegisterDescriptions.size(), 5u);
  EXPECT_EQ(m.RegistersNames(8), "A, B, C");
  EXPECT_EQ(m.RegistersNames(16), "D, SP");
  EXPECT_EQ(m.RegistersList(16), (TRegistersIndexes{3, 4}));
  // Seed 1 makes the draws repeatable, and each of the 20 draws for width 16 must land on index 3
  // or 4.
  std::mt19937 rng(1);
  EXPECT_EQ(m.RandomRegIndex(32, rng), -1);
  for (int i = 0; i < 20; ++i) {
    int32_t r = m.RandomRegIndex(16, rng);
    EXPECT_TRUE(r == 3 || r == 4);
  }
  EXPECT_EQ(m.RegisterDescriptions[2].Description, "Счетчик");
  EXPECT_EQ(m.RegisterDescriptions[3].Max, 65535);
}

// The value is a bit count, optionally followed by ":" and a description that is split at the
// first colon only. "12" gives 2 bytes and Max 2^12-1 = 4095. The exact name "A" updates the
// existing entry, because the size stays 5 + X = 6. "a" is appended as a seventh entry, yet lookup
// by "a" still gives index 0.
TEST(Machine, RegistersFromSettings) {
  TMachine m;
  EXPECT_EQ(m.AddRegisterFromString("A", "16"), "Ok");
  EXPECT_EQ(m.RegisterDescriptions[0].Bytes, 2);
  EXPECT_EQ(m.RegisterDescriptions[0].Max, 65535);
  EXPECT_EQ(m.AddRegisterFromString("X", "12:Мой: регистр"), "Ok");
  ASSERT_EQ(m.RegisterDescriptions.size(), 6u);
  EXPECT_EQ(m.RegisterDescriptions[5].Bytes, 2);
  EXPECT_EQ(m.RegisterDescriptions[5].Max, 4095);
  EXPECT_EQ(m.RegisterDescriptions[5].Description, "Мой: регистр");
  EXPECT_EQ(m.Registers.size(), 6u);
  EXPECT_EQ(m.AddRegisterFromString("a", "8"), "Ok");
  EXPECT_EQ(m.RegisterDescriptions.size(), 7u);
  EXPECT_EQ(m.RegWithNameIndex("a"), 0);
  EXPECT_EQ(m.AddRegisterFromString("X", "40"),
            "ПРевышение максимального размера для регистра X. Максимальный размер регистра = 4");
  EXPECT_EQ(m.AddRegisterFromString("X", "1б"),
            "Неверный формат количества бит с позиции 2 в строке 1б для регистра X");
  EXPECT_EQ(m.RegisterDescriptions[5].Bits, 12);
  EXPECT_EQ(m.AddRegister("W", 32, ""), "Ok");
  // MaxPlus1 for 32 bits is 2^32, which needs the 64-bit literal.
  EXPECT_EQ(m.RegisterDescriptions.back().MaxPlus1, 4294967296LL);
}

// ClearRegisters zeroes every register and flag except SP, the last entry. SP is set to the memory
// size, here 1000, so the stack starts empty at the top of memory.
TEST(Machine, ClearRegistersEmptiesTheStack) {
  TMachine m;
  m.SetMemorySize(1000);
  m.Registers = {1, 2, 3, 4, 5};
  m.Flags = {true, true};
  m.ClearRegisters();
  EXPECT_EQ(m.Registers, (std::vector<int64_t>{0, 0, 0, 0, 1000}));
  EXPECT_FALSE(m.Flags[0] || m.Flags[1]);
}

// Default memory is 1000 bytes. A word at 998 uses bytes 998 and 999; a word at 999 would need
// byte 1000 and is rejected. A failed read leaves the output variable at 77.
TEST(Machine, MemoryBoundsAndByteOrder) {
  TMachine m;
  int64_t v = 77;
  EXPECT_EQ(m.WriteToMemoryW(998, 1, NoWriter), "Ok");
  EXPECT_EQ(m.WriteToMemoryW(999, 1, NoWriter), "Выход за пределы памяти");
  EXPECT_EQ(m.ReadFromMemory(999, v, 1), "Ok");
  v = 77;
  EXPECT_EQ(m.ReadFromMemory(999, v, 2), "Выход за пределы памяти");
  EXPECT_EQ(v, 77);
  EXPECT_EQ(m.WriteToMemoryB(-1, 1, NoWriter), "Выход за пределы памяти");
  // Little-endian: 0x1234 stores its low byte 0x34 at address 10 and its high byte 0x12 at address
  // 11.
  EXPECT_EQ(m.WriteToMemoryW(10, 0x1234, NoWriter), "Ok");
  EXPECT_EQ(m.TheMemory[10], 0x34);
  EXPECT_EQ(m.TheMemory[11], 0x12);
  EXPECT_EQ(m.ReadFromMemory(10, v, 2), "Ok");
  EXPECT_EQ(v, 0x1234);
  EXPECT_EQ(m.WriteToMemory(20, 0xAABBCCDD, 4, NoWriter), "Ok");
  EXPECT_EQ(m.ReadFromMemory(20, v, 4), "Ok");
  EXPECT_EQ(v, 0xAABBCCDD);
  m.SetMemorySize(2000);
  EXPECT_EQ(m.WriteToMemoryB(1999, 1, NoWriter), "Ok");
}

// After a screen refresh, port 986 gives 8 once and then 0, so each refresh can be read only once;
// port 985 reads 0.
TEST(Machine, PortReadsOncePerRefresh) {
  TMachine m;
  m.SignalScreenRefreshed();
  EXPECT_EQ(m.GetFromPort(985), 0);
  EXPECT_EQ(m.GetFromPort(986), 8);
  EXPECT_EQ(m.GetFromPort(986), 0);
}

// 84 pixels / 8 = 10 bytes per row with integer division, and 10 bytes × 72 rows = 720 bytes of
// video memory.
TEST(Machine, GeometryDerivedValues) {
  TMachine m;
  m.SetMonitorWidth(84);
  m.SetMonitorHeight(72);
  EXPECT_EQ(m.MonitorWidthBytes, 10);
  EXPECT_EQ(m.VideoMemorySize, 720);
  // A screen larger than memory: only existing bytes are read, cleared or recorded.
  m.SetMemorySize(100);
  m.TheMemory.assign(100, 0xFF);
  m.ClearScreen(NoWriter);
  EXPECT_EQ(m.TheMemory[99], 0);
  EXPECT_FALSE(m.PixelLit(0, 71));
  EXPECT_EQ(m.AddVideoHistory(), "Ok");
  EXPECT_EQ(m.VideoHistory.Frame(0).size(), 720u);
}

TEST(Machine, PutCharPlacesGlyphRows) {
  TMachine m;
  // Glyph 0xC0 occupies Font8x8[0xC0*8 .. 0xC0*8+7], with rows 0x11, 0x22, …, 0x88 so that each
  // row can be told apart.
  for (int r = 0; r < 8; ++r) m.Font8x8[0xC0 * 8 + r] = static_cast<uint8_t>(0x11 * (r + 1));
  struct Case {
    int X, Y, First;
  } cases[] = {{0, 0, 0}, {3, 2, 163}, {10, 0, 10}, {0, 9, 720}};
  for (auto c : cases) {
    m.ClearMemory();
    m.DoSetCursor(c.X, c.Y);
    EXPECT_EQ(m.DoPutChar(0xC0, NoWriter), "Ok");
    int changed = 0;
    // Exactly eight nonzero bytes show that only the glyph rows were written.
    for (size_t a = 0; a < m.TheMemory.size(); ++a) changed += m.TheMemory[a] != 0;
    EXPECT_EQ(changed, 8) << c.X << "," << c.Y;
    for (int r = 0; r < 8; ++r)
      EXPECT_EQ(m.TheMemory[static_cast<size_t>(c.First + 10 * r)], 0x11 * (r + 1));
  }
  // Outside memory and outside the font: nothing breaks, nothing outside memory is touched.
  m.DoSetCursor(0, 100000);
  EXPECT_EQ(m.DoPutChar(0xC0, NoWriter), "Ok");
  m.DoSetCursor(-5, -3);
  EXPECT_EQ(m.DoPutChar(-1, NoWriter), "Ok");
  EXPECT_EQ(m.DoPutChar(100000, NoWriter), "Ok");
}

// Pixel (x,y) is bit 0x80>>(x%8) of byte y*10 + x/8. For example, (79,71) maps to byte 719 and bit
// 0x01.
TEST(Machine, PixelLayout) {
  TMachine m;
  m.TheMemory[0] = 0x80;
  m.TheMemory[719] = 0x01;
  EXPECT_TRUE(m.PixelLit(0, 0));
  EXPECT_FALSE(m.PixelLit(1, 0));
  EXPECT_TRUE(m.PixelLit(79, 71));
  // ClearScreen zeroes only the 720 video bytes, so byte 720 keeps 0xFF.
  m.TheMemory[720] = 0xFF;
  m.ClearScreen(NoWriter);
  EXPECT_EQ(m.TheMemory[720], 0xFF);
  EXPECT_EQ(m.TheMemory[0], 0);
}

// A missing file and an unreadable file give different messages. A 2047-byte file is too short,
// while a 4096-byte file loads. Byte 2047 equals 2047 % 251 = 39, which comes from the file's
// first 2048 bytes rather than the 7s after them.
TEST(Machine, FontFile) {
  auto dir = TempDir("font");
  TMachine m;
  EXPECT_EQ(m.LoadFont((dir / "none.FNT").string()), "Файл шрифта не найден");
  std::ofstream((dir / "short.FNT").string(), std::ios::binary) << std::string(2047, 'x');
  EXPECT_EQ(m.LoadFont((dir / "short.FNT").string()), "Не удается считать файл шрифта");
  std::string big(4096, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i < 2048 ? i % 251 : 7);
  std::ofstream((dir / "big.FNT").string(), std::ios::binary) << big;
  EXPECT_EQ(m.LoadFont((dir / "big.FNT").string()), "Ok");
  EXPECT_EQ(m.Font8x8[2047], 2047 % 251);
  // A directory that carries the font name is reported as unreadable, not as missing.
  fs::create_directory(dir / "dir.FNT");
  EXPECT_EQ(m.LoadFont((dir / "dir.FNT").string()), "Не удается считать файл шрифта");
}

// Letter 1 is glyph 0xC0 and is written to "А.txt". Each of the 8 rows becomes 8 digits, most
// significant bit first, each followed by a space, and then CRLF, giving 18 bytes per row. 0x81
// therefore becomes "1 0 0 0 0 0 0 1 ".
TEST(Machine, ExportLetterWritesBitsAsText) {
  auto dir = TempDir("export");
  TMachine m;
  m.Font8x8[0xC0 * 8] = 0x81;
  ASSERT_EQ(m.ExportLetter(1, dir.string()), "Ok");
  std::ifstream in((dir / "А.txt").string(), std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(all.size(), 8u * 18);
  EXPECT_EQ(all.substr(0, 18), "1 0 0 0 0 0 0 1 \r\n");
  EXPECT_EQ(all.substr(18, 18), "0 0 0 0 0 0 0 0 \r\n");
  // Exporting into a directory that does not exist must report an error.
  EXPECT_NE(m.ExportLetter(1, (dir / "missing").string()), "Ok");
}

} // namespace
} // namespace tarvel
