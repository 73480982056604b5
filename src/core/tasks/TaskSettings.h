#pragma once
// Reading the "Tasks" section (and the test mode of "Interface") into a catalogue, for hosts
// without the window: the runner generates assignments from the same settings.
#include <functional>
#include <string>

#include "lib/Status.h"

namespace tarvel {

class TMemIni;
class TTaskCatalogue;

// ResolvePath turns a dictionary file name from the settings into the path to open.
Status ReadTaskSettings(TMemIni& ini, TTaskCatalogue& tasks,
                        const std::function<std::string(const std::string&)>& resolvePath);

} // namespace tarvel
