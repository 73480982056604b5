/*
 * Reads an ini's VirtualHardware and Registers sections into a TMachine, returning kOk or a
 * message as the Status for the first value refused. ReadVirtualHardware applies each value before
 * reading the next, so a refusal leaves the earlier values applied. ReadRegisters checks the stack
 * pointer's width against MemorySize, so it depends on the memory size already being set.
 */
#include "machine/MachineSettings.h"

#include <string>
#include <vector>

#include "lib/MemIni.h"
#include "machine/Machine.h"

namespace tarvel {

Status ReadVirtualHardware(TMemIni& ini, TMachine& machine) {
  const std::string section = "VirtualHardware";
  // A key missing from the ini yields the machine's current value, which then passes the range
  // check unchanged.
  int32_t size = ini.ReadInteger(section, "MemorySize", static_cast<int32_t>(machine.MemorySize));
  if (size < 1 || size > MaxMemorySize)
    return "Неверный размер памяти в ini-файле: " + std::to_string(size);
  machine.SetMemorySize(static_cast<uint32_t>(size));
  int32_t width = ini.ReadInteger(section, "MonitorWidth", machine.MonitorWidth);
  if (width < 1 || width > MaxMonitorSide)
    return "Неверная ширина монитора в ini-файле: " + std::to_string(width);
  machine.SetMonitorWidth(width);
  int32_t height = ini.ReadInteger(section, "MonitorHeight", machine.MonitorHeight);
  if (height < 1 || height > MaxMonitorSide)
    return "Неверная высота монитора в ini-файле: " + std::to_string(height);
  machine.SetMonitorHeight(height);
  return kOk;
}

Status ReadRegisters(TMemIni& ini, TMachine& machine) {
  std::vector<std::pair<std::string, std::string>> entries;
  ini.ReadSectionValues("Registers", entries);
  Status s = machine.AddRegistersFromStrings(entries);
  if (!IsOk(s)) return s;
  std::string sp = ini.ReadString("RegistersRoles", "StackPointer", "SP");
  int32_t spIndex = machine.RegWithNameIndex(sp);
  if (spIndex < 0) return "StackPointer " + sp + " не найден";
  const TRegisterDescription& spRegister = machine.RegisterDescriptions[spIndex];
  // The register's Max must reach MemorySize itself, since the stack pointer starts at the memory
  // size.
  if (spRegister.Max < static_cast<int64_t>(machine.MemorySize)) {
    // needed is the smallest bit count n with 2^n - 1 >= MemorySize: for 256 bytes, 2^8 - 1 = 255
    // falls short, so the message asks for 9 bits.
    int32_t needed = 1;
    while ((int64_t{1} << needed) - 1 < static_cast<int64_t>(machine.MemorySize)) ++needed;
    return "Регистр " + spRegister.Name + " (" + std::to_string(spRegister.Bits) +
           " бит) не может быть указателем стека при размере памяти " +
           std::to_string(machine.MemorySize) + " байт: нужно не меньше " + std::to_string(needed) +
           " бит";
  }
  // Assigned only after the width check, so a refused register never becomes the stack pointer.
  machine.StackPointerRegisterIndex = spIndex;
  std::string counter = ini.ReadString("RegistersRoles", "Counter", "C");
  int32_t counterIndex = machine.RegWithNameIndex(counter);
  if (counterIndex < 0) return "Counter " + counter + " не найден";
  machine.CounterRegisterIndex = counterIndex;
  return kOk;
}

} // namespace tarvel
