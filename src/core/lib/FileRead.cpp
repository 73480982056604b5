#include "lib/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/FileErrors.h"
#include "lib/TextDecode.h"

namespace tarvel {

namespace {

class TFd {
public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

private:
  int fd_;
};

TNotAFile KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return nfPipe;
  if (S_ISSOCK(mode)) return nfSocket;
  if (S_ISBLK(mode)) return nfBlockDevice;
  if (S_ISCHR(mode)) return nfCharDevice;
  return nfOther;
}

// Opens Path without waiting and looks at what it is; Fd is the open regular file on success.
TFileRead OpenRegular(const std::string& path, size_t maxBytes, TFd& fd, struct stat& st) {
  TFileRead r;
  // O_NONBLOCK: a named pipe without a writer would hold open() for ever, past Ctrl+C.
  fd.Reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    r.Err = errno;
    // A socket cannot be opened at all; say what it is rather than "no such device".
    if (r.Err == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      r.Err = 0;
      r.NotAFile = nfSocket;
    }
    return r;
  }
  if (::fstat(fd.Get(), &st) != 0) {
    r.Err = errno;
    return r;
  }
  if (S_ISDIR(st.st_mode)) {
    r.Err = EISDIR;
    return r;
  }
  // A device may block in read() for ever (/dev/ptmx, a terminal) or never end (/dev/zero),
  // and a blocked interface thread or start-up cannot be helped by any signal.
  if (!S_ISREG(st.st_mode)) {
    r.NotAFile = KindOf(st.st_mode);
    return r;
  }
  if (static_cast<uintmax_t>(st.st_size) > maxBytes) r.TooLarge = true;
  return r;
}

} // namespace

TFileRead ProbeFile(const std::string& path, size_t maxBytes) {
  TFd fd(-1);
  struct stat st {};
  return OpenRegular(path, maxBytes, fd, st);
}

TFileRead ReadWholeFile(const std::string& path, size_t maxBytes, std::string& text) {
  text.clear();
  TFd fd(-1);
  struct stat st {};
  TFileRead r = OpenRegular(path, maxBytes, fd, st);
  if (!r.Ok()) return r;
  text.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    // EINTR is not retried: the signal is the user's Ctrl+C or a termination request.
    // EAGAIN cannot come from a regular file; were it to, it is an error, not a wait.
    const ssize_t got = ::read(fd.Get(), buf, sizeof buf);
    if (got == 0) break;
    if (got < 0) {
      r.Err = errno;
      break;
    }
    text.append(buf, static_cast<size_t>(got));
    if (text.size() > maxBytes) {
      r.TooLarge = true;
      break;
    }
  }
  if (!r.Ok()) {
    text.clear();
    text.shrink_to_fit();
  }
  return r;
}

TFileRead ReadTextFile(const std::string& path, size_t maxBytes, std::string& text) {
  std::string bytes;
  TFileRead r = ReadWholeFile(path, maxBytes, bytes);
  text.clear();
  if (r.Ok() && !DecodeText(bytes, text)) r.NotText = true;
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
  switch (result.NotAFile) {
  case nfNone: break;
  case nfPipe: return "это канал (FIFO), а не обычный файл";
  case nfSocket: return "это сокет, а не обычный файл";
  case nfBlockDevice: return "это дисковое устройство, а не обычный файл";
  case nfCharDevice: return "это устройство, а не обычный файл";
  case nfOther: return "это не обычный файл";
  }
  if (result.NotText) return "файл не похож на текст: в нем есть нулевые байты";
  return FileErrorReason(result.Err);
}

} // namespace tarvel
