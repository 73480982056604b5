#pragma once
// Reading the machine's settings sections, shared by the workbench's start-up and the runner.
#include "lib/Status.h"

namespace tarvel {

class TMachine;
class TMemIni;

// "VirtualHardware": MemorySize (memory re-created with that many zero bytes), MonitorWidth,
// MonitorHeight and their derived values. The current values are the defaults.
void ReadVirtualHardware(TMemIni& ini, TMachine& machine);

// "Registers" in file order, then "RegistersRoles". The first failing entry's message, or "Ok".
Status ReadRegisters(TMemIni& ini, TMachine& machine);

} // namespace tarvel
