#pragma once
// Reading the machine's settings sections, shared by the workbench's start-up and the runner.
#include "lib/Status.h"

namespace tarvel {

class TMachine;
class TMemIni;

constexpr int32_t MaxMemorySize = 1 << 26; // 64 MiB: far beyond any lesson, still allocatable
constexpr int32_t MaxMonitorSide = 1024;

// "VirtualHardware": MemorySize (memory re-created with that many zero bytes), MonitorWidth,
// MonitorHeight. The current values are the defaults; a value outside the supported range is
// refused with its message.
Status ReadVirtualHardware(TMemIni& ini, TMachine& machine);

// "Registers" in file order, then "RegistersRoles". The first failing entry's message, or "Ok".
// A stack pointer too narrow to hold the memory size (its value at every start) is refused.
Status ReadRegisters(TMemIni& ini, TMachine& machine);

} // namespace tarvel
