#pragma once
// The one reader of every file the programs take in whole (settings, dictionaries, programs,
// the font, a lesson and its files, the teacher's own files): regular files only, opened without
// waiting and read up to a ceiling. A named pipe, a socket or a device (/dev/ptmx, a terminal,
// /dev/zero) is refused before anything waits on it, so no interface thread and no start-up
// hangs in open() or read(); a file past the ceiling is refused before it fills memory. Every
// refusal has its Russian reason (FileReadReason).
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvel {

// Far above any real classroom file, far below what would strain a pupil's computer.
constexpr size_t MaxSettingsFileBytes = 4 * 1024 * 1024;
constexpr size_t MaxDictionaryFileBytes = 4 * 1024 * 1024;

// What stands at a path when it is not a file that can be read.
enum TNotAFile : uint8_t { nfNone, nfPipe, nfSocket, nfBlockDevice, nfCharDevice, nfOther };

struct TFileRead {
  int Err = 0;              // errno of a failed open or read
  bool TooLarge = false;    // more than the limit; nothing is kept
  TNotAFile NotAFile = nfNone; // a pipe, a socket or a device: refused unread
  bool NotText = false;     // ReadTextFile only: bytes that no text encoding explains
  bool Ok() const { return Err == 0 && !TooLarge && NotAFile == nfNone && !NotText; }
};

// Reads the regular file at Path into Text unless it holds more than MaxBytes (measured before
// reading, and a file growing meanwhile is read to one byte past the limit at most). Anything
// but a regular file (after following links) is refused unread; nothing blocks in open(). On
// failure Text is left empty.
TFileRead ReadWholeFile(const std::string& path, size_t maxBytes, std::string& text);

// What ReadWholeFile would say of Path, without reading it: Ok for a regular file within
// MaxBytes, the same refusals otherwise. For a file another library opens itself (QSettings, a
// journal appended to), so that it is never handed a pipe or a device.
TFileRead ProbeFile(const std::string& path, size_t maxBytes);

// ReadWholeFile, then the bytes decoded to UTF-8 as DecodeText does (settings, dictionaries).
TFileRead ReadTextFile(const std::string& path, size_t maxBytes, std::string& text);

// Why a read failed, as a pupil or teacher reads it: the file error reason, what stands at the
// path, "файл слишком большой (допускается не больше 4 МБ)" or that the file is no text.
std::string FileReadReason(const TFileRead& result, size_t maxBytes);

// "4 МБ", "512 КБ", "100 байт".
std::string SizeText(size_t bytes);

} // namespace tarvel
