/*
 * Holds the simulated computer's state and the operations on it. The constructor builds the
 * register table; AddRegister and AddRegistersFromStrings then redefine rows by name or append new
 * ones through SetRegister, and the value vector grows along with the table. WriteToMemory,
 * DoPutChar and ClearScreen note each byte through NoteWrite, which feeds the optional undo
 * journal and the per-byte list of video writers. VideoWriters is sized only by ClearMemory, so a
 * change of memory size or geometry reaches it at the next ClearMemory. The monitor setters must
 * run width before height, because the video size comes from the byte width.
 */
#include "machine/Machine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "lib/FileRead.h"
#include "lib/LogFile.h"
#include "lib/Strings.h"
#include "lib/Utf8.h"

namespace tarvel {

namespace {
const std::string kOutOfMemory = "Выход за пределы памяти";

// (Bits - 1) div 8 + 1, truncating; in 64 bits so that the lowest width does not overflow.
int32_t RegisterBytes(int32_t bits) { return static_cast<int32_t>((int64_t{bits} - 1) / 8 + 1); }

TRegisterDescription MakeRegister(const std::string& name, int32_t bits, const std::string& descr) {
  TRegisterDescription r;
  r.Name = name;
  r.Bits = bits;
  r.Bytes = RegisterBytes(bits);
  // A width of zero or less gives MaxPlus1 1 and Max 0. Widths from 33 up are refused by
  // SetRegister before they reach this shift.
  r.MaxPlus1 = bits <= 0 ? 1 : (int64_t{1} << bits);
  r.Max = r.MaxPlus1 - 1;
  r.Description = descr;
  return r;
}

bool InBounds(int64_t addr, int64_t n, uint32_t size) {
  // Tests the last byte touched: address 999 with two bytes in a memory of 1000 gives 1000 > 999
  // and is refused.
  return addr >= 0 && addr + n - 1 <= static_cast<int64_t>(size) - 1;
}
} // namespace

TMachine::TMachine() {
  RegisterDescriptions = {
      MakeRegister("A", 8, "Аккумулятор"),       MakeRegister("B", 8, ""),
      MakeRegister("C", 8, "Счетчик"),           MakeRegister("D", 16, "Указатель данных"),
      MakeRegister("SP", 16, "Указатель стека"),
  };
  // One value per described register, all starting at zero.
  Registers.assign(RegisterDescriptions.size(), 0);
  TheMemory.assign(MemorySize, 0);
}

Status TMachine::AddRegister(const std::string& regName, int32_t regBits,
                             const std::string& regDescr) {
  // An exact, case-sensitive match. When the name is absent, the index equals the table size,
  // which SetRegister takes as an append.
  auto it = std::find_if(RegisterDescriptions.begin(), RegisterDescriptions.end(),
                         [&](const TRegisterDescription& r) { return r.Name == regName; });
  return SetRegister(static_cast<size_t>(it - RegisterDescriptions.begin()), regName, regBits,
                     regDescr);
}

Status TMachine::SetRegister(size_t index, const std::string& regName, int32_t regBits,
                             const std::string& regDescr) {
  // The width is checked before the table is touched, so a refused width leaves it unchanged.
  if (RegisterBytes(regBits) > MaxRegisterBytes)
    return "ПРевышение максимального размера для регистра " + regName +
           ". Максимальный размер регистра = " + std::to_string(MaxRegisterBytes);
  if (index >= RegisterDescriptions.size()) {
    RegisterDescriptions.push_back(MakeRegister(regName, regBits, regDescr));
    Registers.push_back(0);
  } else {
    // Redefining a row keeps its current value in Registers.
    RegisterDescriptions[index] = MakeRegister(regName, regBits, regDescr);
  }
  return kOk;
}

namespace {
Status ParseRegisterData(const std::string& regName, const std::string& regData, int32_t& width,
                         std::string& descr) {
  // The data is "width" or "width:description"; only the first colon splits, so "16:a:b" gives the
  // description "a:b".
  size_t colon = regData.find(':');
  std::string widthText = colon == std::string::npos ? regData : regData.substr(0, colon);
  descr = colon == std::string::npos ? "" : regData.substr(colon + 1);
  size_t errorPos = 0;
  // StrToInt32 accepts leading blanks and a sign, so " 16" is a valid width; on failure its error
  // position goes into the message.
  if (!StrToInt32(widthText, width, &errorPos))
    return "Неверный формат количества бит с позиции " + std::to_string(errorPos) + " в строке " +
           regData + " для регистра " + regName;
  return kOk;
}
} // namespace

Status TMachine::AddRegisterFromString(const std::string& regName, const std::string& regData) {
  int32_t width = 0;
  std::string descr;
  Status s = ParseRegisterData(regName, regData, width, descr);
  return IsOk(s) ? AddRegister(regName, width, descr) : s;
}

Status
TMachine::AddRegistersFromStrings(const std::vector<std::pair<std::string, std::string>>& entries) {
  // A settings file may list very many registers: find each name in a map, not by a scan.
  std::unordered_map<std::string, size_t> index;
  // The map is built once from the current rows, with names matched exactly as in AddRegister.
  for (size_t i = 0; i < RegisterDescriptions.size(); ++i)
    index.emplace(RegisterDescriptions[i].Name, i);
  for (const auto& [name, data] : entries) {
    int32_t width = 0;
    std::string descr;
    Status s = ParseRegisterData(name, data, width, descr);
    if (!IsOk(s)) return s;
    // An existing name keeps its row index and is redefined, and a new name gets the next index,
    // which SetRegister appends. A name repeated in Entries is redefined by its later entry.
    // Entries before a failure stay applied.
    auto [it, added] = index.emplace(name, RegisterDescriptions.size());
    s = SetRegister(it->second, name, width, descr);
    if (!IsOk(s)) {
      if (added) index.erase(it);
      return s;
    }
  }
  return kOk;
}

std::string TMachine::RegistersNames(int32_t regSize) const {
  std::string out;
  for (const auto& r : RegisterDescriptions) {
    // Widths are compared in bits, and names are joined with ", " in table order; the result is
    // empty when none match.
    if (r.Bits != regSize) continue;
    if (!out.empty()) out += ", ";
    out += r.Name;
  }
  return out;
}

TRegistersIndexes TMachine::RegistersList(int32_t regSize) const {
  TRegistersIndexes out;
  for (size_t i = 0; i < RegisterDescriptions.size(); ++i)
    if (RegisterDescriptions[i].Bits == regSize) out.push_back(static_cast<int32_t>(i));
  return out;
}

int32_t TMachine::RandomRegIndex(int32_t regSize, std::mt19937& rng) const {
  auto list = RegistersList(regSize);
  // -1 when no register has that width; otherwise the pick is uniform over those rows.
  if (list.empty()) return -1;
  std::uniform_int_distribution<size_t> pick(0, list.size() - 1);
  return list[pick(rng)];
}

int32_t TMachine::RegWithNameIndex(const std::string& regName) const {
  // Unlike AddRegister, the lookup compares upper-cased names, so "sp" finds "SP".
  std::string wanted = utf8::Upper(regName);
  for (size_t i = 0; i < RegisterDescriptions.size(); ++i)
    if (utf8::Upper(RegisterDescriptions[i].Name) == wanted) return static_cast<int32_t>(i);
  return -1;
}

void TMachine::ClearRegisters() {
  std::fill(Registers.begin(), Registers.end(), 0);
  Flags = {false, false};
  // The stack pointer row, when it exists, starts at MemorySize, one past the last address; every
  // other register starts at zero.
  if (StackPointerRegisterIndex >= 0 &&
      StackPointerRegisterIndex < static_cast<int32_t>(Registers.size()))
    Registers[StackPointerRegisterIndex] = MemorySize;
}

void TMachine::ClearMemory() {
  std::fill(TheMemory.begin(), TheMemory.end(), 0);
  // VideoWriters is resized to the visible video bytes, all NoWriter; the history is emptied and
  // recording is enabled again.
  VideoWriters.assign(VisibleVideoBytes(), NoWriter);
  VideoHistory.Clear();
  VideoHistoryCut = false;
}

void TMachine::ClearPorts() { Port03DA = 0; }

uint16_t TMachine::GetFromPort(int64_t portNum) {
  // Only port 986 answers. Reading returns its value and clears it, so the 8 set by
  // SignalScreenRefreshed is seen by one read.
  if (portNum != Port03DANumber) return 0;
  uint16_t v = Port03DA;
  Port03DA = 0;
  return v;
}

Status TMachine::WriteToMemoryB(int64_t memAddress, uint8_t value, int32_t writer) {
  return WriteToMemory(memAddress, value, 1, writer);
}

Status TMachine::WriteToMemoryW(int64_t memAddress, uint16_t value, int32_t writer) {
  return WriteToMemory(memAddress, value, 2, writer);
}

Status TMachine::WriteToMemory(int64_t memAddress, int64_t value, int32_t bytesNum,
                               int32_t writer) {
  // Bounds are checked before any byte changes, so a refused write leaves memory untouched.
  if (!InBounds(memAddress, bytesNum, MemorySize)) return kOutOfMemory;
  uint64_t v = static_cast<uint64_t>(value);
  for (int32_t i = 0; i < bytesNum; ++i) {
    const size_t at = static_cast<size_t>(memAddress + i);
    NoteWrite(at, writer);
    // Low byte at the lowest address: 0x1234 in two bytes at 10 puts 0x34 at 10 and 0x12 at 11.
    // Bytes past the eighth are zero, because uint64_t shifts stop at 63 bits.
    TheMemory[at] = static_cast<uint8_t>(i < 8 ? v >> (8 * i) : 0);
  }
  // A frame is recorded only for writes starting below VideoMemorySize; the history's status is
  // returned.
  if (memAddress < VideoMemorySize && SaveVideoHistory) return AddVideoHistory();
  return kOk;
}

Status TMachine::ReadFromMemory(int64_t memAddress, int64_t& value, int32_t bytesNum) const {
  if (!InBounds(memAddress, bytesNum, MemorySize)) return kOutOfMemory;
  uint64_t v = 0;
  // Reads from the highest byte down, matching WriteToMemory: 0x34, 0x12 give 0x1234. The value is
  // not sign-extended.
  for (int32_t i = bytesNum - 1; i >= 0; --i)
    v = (v << 8) | TheMemory[static_cast<size_t>(memAddress + i)];
  value = static_cast<int64_t>(v);
  return kOk;
}

void TMachine::SetMemorySize(uint32_t size) {
  MemorySize = size;
  // Only the memory changes here; VideoWriters and the stack pointer follow at ClearMemory and
  // ClearRegisters.
  TheMemory.assign(size, 0);
}

void TMachine::SetMonitorWidth(int32_t width) {
  MonitorWidth = width;
  // Truncates: a width of 85 gives 10 bytes, so pixels 80 ... 84 never light.
  MonitorWidthBytes = width / 8;
}

void TMachine::SetMonitorHeight(int32_t height) {
  MonitorHeight = height;
  // Uses the current MonitorWidthBytes: 80 by 72 gives 10 × 72 = 720 bytes.
  VideoMemorySize = MonitorWidthBytes * MonitorHeight;
}

size_t TMachine::VisibleVideoBytes() const {
  if (VideoMemorySize <= 0) return 0;
  // A geometry larger than memory is cut to the memory size; zero or a negative size gives 0.
  return std::min<size_t>(static_cast<size_t>(VideoMemorySize), TheMemory.size());
}

bool TMachine::PixelLit(int32_t x, int32_t y) const {
  // The test is against whole bytes of width, so columns past MonitorWidthBytes × 8 are dark.
  if (x < 0 || y < 0 || x >= MonitorWidthBytes * 8 || y >= MonitorHeight) return false;
  const size_t addr = PixelAddress(x, y);
  if (addr >= VisibleVideoBytes()) return false;
  return (TheMemory[addr] >> PixelBit(x)) & 1;
}

std::string TMachine::ScreenLine(int32_t y) const {
  std::string line;
  line.reserve(static_cast<size_t>(std::max(MonitorWidth, 0)));
  // The loop runs to MonitorWidth, so columns beyond the byte-rounded width appear as '.'.
  for (int32_t x = 0; x < MonitorWidth; ++x) line += PixelLit(x, y) ? '#' : '.';
  return line;
}

Status TMachine::DoPutChar(int32_t charCode, int32_t writer) {
  // A code outside 0..255 takes its low byte; glyph rows that fall outside memory are dropped.
  const uint8_t code = static_cast<uint8_t>(charCode & 0xFF);
  // CursorX counts byte columns and CursorY counts glyph rows of eight pixel rows. Cursor (2, 1)
  // with 10 bytes a row starts at 1 × 8 × 10 + 2 = 82 and writes 82, 92, ..., 152.
  int64_t mem = static_cast<int64_t>(CursorY) * 8 * MonitorWidthBytes + CursorX + VideoMemoryStart;
  for (int row = 0; row < 8; ++row, mem += MonitorWidthBytes) {
    if (mem >= 0 && mem < static_cast<int64_t>(TheMemory.size())) {
      NoteWrite(static_cast<size_t>(mem), writer);
      // Each of the 256 codes owns eight font bytes, one per pixel row: 256 × 8 = FontBytes.
      TheMemory[static_cast<size_t>(mem)] = Font8x8[code * 8 + row];
    }
  }
  // Unlike WriteToMemory, no history frame is added here, and the cursor does not move.
  return kOk;
}

Status TMachine::DoSetCursor(int32_t x, int32_t y) {
  CursorX = x;
  CursorY = y;
  return kOk;
}

void TMachine::ClearScreen(int32_t writer) {
  const size_t visible = VisibleVideoBytes();
  // Bytes are noted before they are zeroed, so the journal gets their old values.
  for (size_t a = VideoMemoryStart; a < VideoMemoryStart + visible; ++a) NoteWrite(a, writer);
  std::fill_n(TheMemory.begin() + VideoMemoryStart, visible, 0);
}

Status TMachine::AddVideoHistory() {
  // Once recording is cut, no frames are added until ClearMemory.
  if (VideoHistoryCut) return kOk;
  // Bytes of a geometry larger than memory do not exist; the frame records them as zeros.
  const size_t frameSize = VideoMemorySize > 0 ? static_cast<size_t>(VideoMemorySize) : 0;
  const size_t visible = VisibleVideoBytes();
  Status s;
  // When the whole frame exists, it is recorded straight from memory; otherwise a zero-padded copy
  // is recorded.
  if (visible == frameSize) {
    s = VideoHistory.Add(TheMemory.data() + VideoMemoryStart, frameSize);
  } else {
    std::vector<uint8_t> frame(frameSize, 0);
    std::copy_n(TheMemory.begin() + VideoMemoryStart, visible, frame.begin());
    s = VideoHistory.Add(frame.data(), frameSize);
  }
  // Success, an empty history or a frame size different from the history's is returned as it is.
  // Only a failure on a non-empty history with the same frame size stops recording.
  if (IsOk(s) || VideoHistory.Count() == 0 || VideoHistory.FrameSize() != frameSize) return s;
  // The history is full (or memory ran short): a long legitimate run keeps going; only the
  // recording ends here, once.
  VideoHistoryCut = true;
  if (Logger)
    Logger->WriteToLog(1, "Video history stopped at " + std::to_string(VideoHistory.Count()) +
                              " frames (memory cap reached); the run goes on");
  return kOk;
}

// Only the first FontBytes count; a longer file loads them, a huge one is not read whole.
constexpr size_t MaxFontFileBytes = 1024 * 1024;

Status TMachine::LoadFont(const std::string& path) {
  std::error_code ec;
  // A filesystem error from exists is treated like a missing file.
  if (!std::filesystem::exists(path, ec)) return "Файл шрифта не найден";
  // Read as every data file is, so a pipe given as the font cannot hold the start-up.
  std::string bytes;
  const TFileRead read = ReadWholeFile(path, MaxFontFileBytes, bytes);
  // Whatever was read is copied even when the read failed or fell short, so a short file replaces
  // only the first bytes of the font.
  const size_t got = std::min(bytes.size(), FontBytes);
  std::copy_n(bytes.begin(), got, Font8x8.begin());
  if (!read.Ok() || got != FontBytes) return "Не удается считать файл шрифта";
  return kOk;
}

Status TMachine::ExportLetter(int32_t letterNum, const std::string& dir) const {
  if (letterNum < 1 || letterNum > 32) return "Неверный номер буквы " + std::to_string(letterNum);
  // Letter N is code N + 191, so letter 1 is $C0, the first of CyrillicCapitals. The file is named
  // by the letter itself.
  const std::string letter = utf8::Substr(CyrillicCapitals, static_cast<size_t>(letterNum - 1), 1);
  const int code = letterNum + 191;
  const std::string path = dir + "/" + letter + ".txt";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "Не удается создать файл " + path;
  for (int r = 0; r < 8; ++r) {
    uint8_t row = Font8x8[code * 8 + r];
    // Each glyph row becomes eight "1 " or "0 " entries, highest bit (leftmost pixel) first.
    for (int bit = 7; bit >= 0; --bit) out << (((row >> bit) & 1) ? "1 " : "0 ");
    out << "\r\n";
  }
  out.close();
  // The stream is closed first, so a failed write shows in its state.
  if (!out) return "Не удается записать файл " + path;
  return kOk;
}

} // namespace tarvel
