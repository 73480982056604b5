#include "machine/MachineSettings.h"

#include <string>
#include <vector>

#include "lib/MemIni.h"
#include "machine/Machine.h"

namespace tarvel {

void ReadVirtualHardware(TMemIni& ini, TMachine& machine) {
  int32_t size = ini.ReadInteger("VirtualHardware", "MemorySize", static_cast<int32_t>(machine.MemorySize));
  // A negative size cannot be a memory; the default stands instead.
  machine.SetMemorySize(size >= 0 ? static_cast<uint32_t>(size) : machine.MemorySize);
  machine.SetMonitorWidth(ini.ReadInteger("VirtualHardware", "MonitorWidth", machine.MonitorWidth));
  machine.SetMonitorHeight(ini.ReadInteger("VirtualHardware", "MonitorHeight", machine.MonitorHeight));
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
