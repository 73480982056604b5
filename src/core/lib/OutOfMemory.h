#pragma once
// What a pupil or teacher reads when memory runs out; the programs then end with exit code 2.
#include <string>

namespace tarvel {

inline const std::string OutOfMemoryMessage = "Не хватает памяти для работы программы";

} // namespace tarvel
