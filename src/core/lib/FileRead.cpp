#include "lib/FileRead.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "lib/FileErrors.h"

namespace tarvel {

TFileRead ReadWholeFile(const std::string& path, size_t maxBytes, std::string& text) {
  namespace fs = std::filesystem;
  text.clear();
  TFileRead r;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    r.Err = ec.value();
    return r;
  }
  if (!fs::exists(st)) {
    r.Err = ENOENT;
    return r;
  }
  if (fs::is_directory(st)) {
    r.Err = EISDIR;
    return r;
  }
  if (fs::is_regular_file(st) && fs::file_size(path, ec) > maxBytes && !ec) {
    r.TooLarge = true;
    return r;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    r.Err = errno ? errno : EIO;
    return r;
  }
  char buf[65536];
  for (size_t got; (got = std::fread(buf, 1, sizeof buf, f.get())) > 0;) {
    text.append(buf, got);
    if (text.size() > maxBytes) {
      text.clear();
      text.shrink_to_fit();
      r.TooLarge = true;
      return r;
    }
  }
  if (std::ferror(f.get())) {
    r.Err = errno ? errno : EIO;
    text.clear();
  }
  return r;
}

std::string SizeText(size_t bytes) {
  if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
    return std::to_string(bytes / (1024 * 1024)) + " МБ";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " КБ";
  return std::to_string(bytes) + " байт";
}

std::string FileReadReason(const TFileRead& result, size_t maxBytes) {
  if (result.TooLarge)
    return "файл слишком большой (допускается не больше " + SizeText(maxBytes) + ")";
  return FileErrorReason(result.Err);
}

} // namespace tarvel
