/*
 * Turns a program file's bytes into the text the editor holds. ReadProgramFile reads at most
 * MaxProgramFileBytes and passes the bytes to DecodeProgramText. DecodeProgramText decodes them
 * with DecodeText, drops CR, counts lines and checks them against MaxProgramLines. Each failure is
 * a message string, and Text is assigned only on success.
 */
#include "lib/ProgramFile.h"

#include "lib/FileRead.h"
#include "lib/TextDecode.h"

namespace tarvel {

namespace {

// One message serves both the byte limit and the line limit; the megabyte figure is the byte limit
// divided down, 16 with the current constant.
std::string TooLarge(const std::string& name) {
  return "Файл " + name + " слишком большой: программа может занимать не больше " +
         std::to_string(MaxProgramFileBytes / (1024 * 1024)) + " МБ и " +
         std::to_string(MaxProgramLines) + " строк";
}

} // namespace

Status DecodeProgramText(std::string_view bytes, const std::string& name, std::string& text) {
  if (bytes.size() > MaxProgramFileBytes) return TooLarge(name);
  std::string decoded;
  if (!DecodeText(bytes, decoded))
    return "Файл " + name + " не похож на текст программы: в нем есть нулевые байты";

  // Lines as the editor holds them: CR dropped, one final line break adds no line.
  size_t out = 0, lines = 1;
  // Compacts in place, since out never passes the read position: "a\r\nb\r\n" becomes "a\nb" with
  // three lines counted, then two once the final break is dropped.
  for (char c : decoded) {
    if (c == '\r') continue;
    if (c == '\n') ++lines;
    decoded[out++] = c;
  }
  decoded.resize(out);
  if (!decoded.empty() && decoded.back() == '\n') {
    decoded.pop_back();
    --lines;
  }
  // An empty file counts as one line, so it always passes this check.
  if (lines > MaxProgramLines) return TooLarge(name);
  text = std::move(decoded);
  return kOk;
}

Status ReadProgramFile(const std::string& path, std::string& text) {
  std::string bytes;
  const TFileRead read = ReadWholeFile(path, MaxProgramFileBytes, bytes);
  if (read.TooLarge) return TooLarge(path);
  if (!read.Ok())
    return "Не удается прочитать файл " + path + ": " + FileReadReason(read, MaxProgramFileBytes);
  return DecodeProgramText(bytes, path, text);
}

} // namespace tarvel
