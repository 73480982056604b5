#pragma once
// The simulated computer: register table and values, flags, byte memory, the input port,
// the monitor geometry, video memory, the 8x8 font, the cursor and the video history.
//
// The design's process-wide machine is one instance that the application owns; tests make
// their own. Register values and limits are 64-bit inside so that a 32-bit register keeps its
// exact Max (2^32 - 1) and MaxPlus1 (2^32); a register of width w holds 0 ... 2^w - 1.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/Status.h"
#include "machine/VideoHistory.h"

namespace tarvel {

class TLogger;

// A memory byte as it was before a write: kept while a line is recorded for stepping back.
struct TByteChange {
  uint32_t Address = 0;
  uint8_t Old = 0;
  int32_t OldWriter = -1; // the byte's writer before the write (video memory only)
};

// The line index of a video byte that no line has written.
constexpr int32_t NoWriter = -1;

struct TRegisterDescription {
  std::string Name;
  int32_t Bits = 8;
  int32_t Bytes = 1;
  int64_t Max = 255;
  int64_t MaxPlus1 = 256;
  std::string Description;
};

using TMemory = std::vector<uint8_t>;
using TRegistersIndexes = std::vector<int32_t>;

constexpr int32_t RegisterAIndex = 0;
constexpr int32_t RegisterBIndex = 1;
constexpr int32_t RegisterCIndex = 2;
constexpr int32_t RegisterDIndex = 3;
constexpr int32_t FlagZIndex = 0;
constexpr int32_t FlagCIndex = 1;
constexpr int32_t Port03DANumber = 986;
constexpr int32_t MaxRegisterBytes = 4;

constexpr int32_t VideoMemoryStart = 0;

constexpr size_t FontBytes = 2048;
inline const char* const FontFileName = "8X8WIN1251.FNT";
inline const char* const FlagNames[2] = {"Z", "C"};

// The Cyrillic capitals in code order $C0 ... $DF.
inline const char* const CyrillicCapitals = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ";

class TMachine {
public:
  TMachine();

  // --- register table (settings) ---
  Status AddRegister(const std::string& regName, int32_t regBits, const std::string& regDescr);
  Status AddRegisterFromString(const std::string& regName, const std::string& regData);
  // AddRegisterFromString for each (name, data) in order, stopping at the first failure.
  Status AddRegistersFromStrings(const std::vector<std::pair<std::string, std::string>>& entries);
  std::string RegistersNames(int32_t regSize) const;
  TRegistersIndexes RegistersList(int32_t regSize) const;
  int32_t RandomRegIndex(int32_t regSize, std::mt19937& rng) const;
  int32_t RegWithNameIndex(const std::string& regName) const;

  // --- clearing ---
  void ClearRegisters();
  void ClearMemory();
  void ClearPorts();

  // --- port ---
  uint16_t GetFromPort(int64_t portNum);
  void SignalScreenRefreshed() { Port03DA = 8; }

  // --- memory (addresses are tested against 0 ... MemorySize - 1) ---
  // Writer is the program line (0-based) that writes, noted per video byte (NoWriter: none);
  // it is an argument so that no write can leave it out.
  Status WriteToMemoryB(int64_t memAddress, uint8_t value, int32_t writer);
  Status WriteToMemoryW(int64_t memAddress, uint16_t value, int32_t writer);
  Status WriteToMemory(int64_t memAddress, int64_t value, int32_t bytesNum, int32_t writer);
  // The run's quick write: below the video memory's end nothing is noted, so a write past it
  // without a journal is done here; false leaves the write to WriteToMemory.
  [[gnu::always_inline]] bool WriteQuickly(int64_t memAddress, uint64_t value, int32_t bytesNum) {
    if (memAddress < VideoMemorySize || memAddress < 0 || ByteJournal ||
        memAddress + bytesNum > static_cast<int64_t>(MemorySize)) [[unlikely]]
      return false;
    uint8_t* at = TheMemory.data() + memAddress;
    if (bytesNum == 1) [[likely]] {
      *at = static_cast<uint8_t>(value);
      return true;
    }
    for (int32_t i = 0; i < bytesNum; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
  }
  Status ReadFromMemory(int64_t memAddress, int64_t& value, int32_t bytesNum) const;
  // Gives TheMemory exactly Size zero bytes.
  void SetMemorySize(uint32_t size);

  // --- monitor geometry: the setters derive MonitorWidthBytes and VideoMemorySize ---
  void SetMonitorWidth(int32_t width);
  void SetMonitorHeight(int32_t height);
  // Video bytes that really exist: VideoMemorySize cut to the memory (a geometry larger than
  // memory shows the missing part dark and records it as zeros).
  size_t VisibleVideoBytes() const;
  // The byte that holds pixel (X, Y) of the monitor (both within it), and the bit within it:
  // eight pixels a byte, the leftmost in the highest bit.
  size_t PixelAddress(int32_t x, int32_t y) const {
    return size_t(VideoMemoryStart) + size_t(y) * size_t(MonitorWidthBytes) + size_t(x / 8);
  }
  static int PixelBit(int32_t x) { return 7 - x % 8; }
  bool PixelLit(int32_t x, int32_t y) const;
  // Pixel row Y as text, '#' lit and '.' dark: the runner's report and the window's text view.
  std::string ScreenLine(int32_t y) const;

  // --- character output, screen, font ---
  Status DoPutChar(int32_t charCode, int32_t writer);
  Status DoSetCursor(int32_t x, int32_t y);
  void ClearScreen(int32_t writer);
  Status AddVideoHistory();
  Status LoadFont(const std::string& path = FontFileName);
  // Writes the glyph of the LetterNum-th Cyrillic capital (1 ... 32) to "<letter>.txt" in Dir.
  Status ExportLetter(int32_t letterNum, const std::string& dir = ".") const;

  // --- state (names as the design gives them) ---
  std::vector<TRegisterDescription> RegisterDescriptions;
  std::vector<int64_t> Registers;
  int32_t StackPointerRegisterIndex = 4;
  int32_t CounterRegisterIndex = 2;
  std::array<bool, 2> Flags{false, false};

  uint32_t MemorySize = 1000;
  TMemory TheMemory;
  uint16_t Port03DA = 0;
  bool SaveVideoHistory = false;

  int32_t MonitorWidth = 80;
  int32_t MonitorHeight = 72;
  int32_t MonitorWidthBytes = 10;
  int32_t VideoMemorySize = 720;

  int32_t CursorX = 0;
  int32_t CursorY = 0;
  std::array<uint8_t, FontBytes> Font8x8{};
  TVideoHistory VideoHistory;

  // At the history's memory cap recording stops and the run goes on: set from then until
  // the memory is cleared. Judgements read what was recorded.
  bool VideoHistoryCut = false;
  TLogger* Logger = nullptr; // where the end of recording is noted; may be null

  // Per visible video byte the line that last wrote it (NoWriter: not since the memory was
  // cleared).
  std::vector<int32_t> VideoWriters;
  int32_t VideoByteWriter(size_t address) const {
    return address < VideoWriters.size() ? VideoWriters[address] : NoWriter;
  }
  // While set, every byte written is noted here first (stepping back undoes a line with it).
  std::vector<TByteChange>* ByteJournal = nullptr;

  // The key held down in the workbench (classic virtual-key code), 0 when none; read by INT 22.
  uint16_t PressedKey = 0;

private:
  // Notes the write of one byte: its old value for the journal and its new writer.
  void NoteWrite(size_t address, int32_t writer) {
    if (ByteJournal) [[unlikely]]
      ByteJournal->push_back(
          {static_cast<uint32_t>(address), TheMemory[address], VideoByteWriter(address)});
    if (address < VideoWriters.size()) VideoWriters[address] = writer;
  }

  // Defines the row at Index, or appends one when Index is past the end.
  Status SetRegister(size_t index, const std::string& regName, int32_t regBits,
                     const std::string& regDescr);
};

} // namespace tarvel
