#pragma once
// Reading a whole small file (settings, dictionaries, programs, the font) with a ceiling: a file
// past the limit or a device such as /dev/zero is refused before it fills memory, and a named
// pipe, a socket or a disk device is refused before anything waits on it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvel {

// Far above any real classroom file, far below what would strain a pupil's computer.
constexpr size_t MaxSettingsFileBytes = 4 * 1024 * 1024;
constexpr size_t MaxDictionaryFileBytes = 4 * 1024 * 1024;

// What stands at a path when it is not a file that can be read.
enum TNotAFile : uint8_t { nfNone, nfPipe, nfSocket, nfBlockDevice, nfOther };

struct TFileRead {
  int Err = 0;              // errno of a failed open or read
  bool TooLarge = false;    // more than the limit; nothing is kept
  TNotAFile NotAFile = nfNone; // a pipe, a socket or a disk device: refused unread
  bool NotText = false;     // ReadTextFile only: bytes that no text encoding explains
  bool Ok() const { return Err == 0 && !TooLarge && NotAFile == nfNone && !NotText; }
};

// Reads the file at Path into Text unless it holds more than MaxBytes. A regular file is
// measured first; a character device is read to one byte past the limit at most; anything else
// but a regular file or a character device is refused. Nothing blocks in open(); a read that a
// signal interrupts (Ctrl+C on a terminal being read) fails with EINTR. On failure Text is left
// empty.
TFileRead ReadWholeFile(const std::string& path, size_t maxBytes, std::string& text);

// ReadWholeFile, then the bytes decoded to UTF-8 as DecodeText does (settings, dictionaries).
TFileRead ReadTextFile(const std::string& path, size_t maxBytes, std::string& text);

// Why a read failed, as a pupil or teacher reads it: the file error reason, what stands at the
// path, "файл слишком большой (допускается не больше 4 МБ)" or that the file is no text.
std::string FileReadReason(const TFileRead& result, size_t maxBytes);

// "4 МБ", "512 КБ", "100 байт".
std::string SizeText(size_t bytes);

} // namespace tarvel
