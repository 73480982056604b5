#include "machine/MachineSettings.h"

#include <string>
#include <vector>

#include "lib/MemIni.h"
#include "machine/Machine.h"
#include "tasks/TaskCatalogue.h"

namespace tarvel {

Status ReadVirtualHardware(TMemIni& ini, TMachine& machine, TTaskCatalogue* tasks) {
  const std::string section = "VirtualHardware";
  int32_t size = ini.ReadInteger(section, "MemorySize", static_cast<int32_t>(machine.MemorySize));
  if (size < 1 || size > MaxMemorySize)
    return "Неверный размер памяти в ini-файле: " + std::to_string(size);
  machine.SetMemorySize(static_cast<uint32_t>(size));
  int32_t width = ini.ReadInteger(section, "MonitorWidth", machine.MonitorWidth);
  if (width < 1 || width > MaxMonitorSide)
    return "Неверная ширина монитора в ini-файле: " + std::to_string(width);
  machine.SetMonitorWidth(width);
  if (tasks) tasks->DeriveFromMonitorWidth(width);
  int32_t height = ini.ReadInteger(section, "MonitorHeight", machine.MonitorHeight);
  if (height < 1 || height > MaxMonitorSide)
    return "Неверная высота монитора в ini-файле: " + std::to_string(height);
  machine.SetMonitorHeight(height);
  return kOk;
}

Status ReadRegisters(TMemIni& ini, TMachine& machine) {
  std::vector<std::string> keys;
  ini.ReadSection("Registers", keys);
  for (const std::string& key : keys) {
    Status s = machine.AddRegisterFromString(key, ini.ReadString("Registers", key, "8"));
    if (!IsOk(s)) return s;
  }
  std::string sp = ini.ReadString("RegistersRoles", "StackPointer", "SP");
  int32_t spIndex = machine.RegWithNameIndex(sp);
  if (spIndex < 0) return "StackPointer " + sp + " не найден";
  machine.StackPointerRegisterIndex = spIndex;
  std::string counter = ini.ReadString("RegistersRoles", "Counter", "C");
  int32_t counterIndex = machine.RegWithNameIndex(counter);
  if (counterIndex < 0) return "Counter " + counter + " не найден";
  machine.CounterRegisterIndex = counterIndex;
  return kOk;
}

} // namespace tarvel
