#pragma once
// Reading a whole small file (settings, dictionaries, programs) with a ceiling: a file past the
// limit, a device such as /dev/zero or an endless pipe is refused before it fills memory.
#include <cstddef>
#include <string>

namespace tarvel {

// Far above any real classroom file, far below what would strain a pupil's computer.
constexpr size_t MaxSettingsFileBytes = 4 * 1024 * 1024;
constexpr size_t MaxDictionaryFileBytes = 4 * 1024 * 1024;

struct TFileRead {
  int Err = 0;           // errno of a failed look, open or read
  bool TooLarge = false; // more than the limit; nothing is kept
  bool Ok() const { return Err == 0 && !TooLarge; }
};

// Reads the file at Path into Text unless it holds more than MaxBytes. A regular file is
// measured first; anything else is read to one byte past the limit at most. On failure Text is
// left empty.
TFileRead ReadWholeFile(const std::string& path, size_t maxBytes, std::string& text);

// Why a read failed, as a pupil or teacher reads it: the file error reason, or
// "файл слишком большой (допускается не больше 4 МБ)".
std::string FileReadReason(const TFileRead& result, size_t maxBytes);

// "4 МБ", "512 КБ", "100 байт".
std::string SizeText(size_t bytes);

} // namespace tarvel
