#pragma once
// Reading a program file, the same for the window and the runner.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/Status.h"

namespace tarvel {

// A larger file is refused before it is read whole.
constexpr size_t MaxProgramFileBytes = 16 * 1024 * 1024;
constexpr size_t MaxProgramLines = 1000000;

// Reads the program file at Path into Text (UTF-8, lines ending with "\n", no final line
// break), decoded as DecodeText does; CR LF and a final line break are dropped. On failure Text is
// untouched and the status names the file as given.
Status ReadProgramFile(const std::string& path, std::string& text);

// The decoding part of ReadProgramFile, for bytes already read. Name is used in messages.
Status DecodeProgramText(std::string_view bytes, const std::string& name, std::string& text);

} // namespace tarvel
