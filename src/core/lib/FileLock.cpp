// Locked file deletion.
#include "lib/FileLock.h"

#include <unistd.h>

namespace tarvel {

bool ThreadSafeDeleteFile(TFileLock& lock, const std::string& filePath) {
  TFileLockGuard guard(lock);
  return ::unlink(filePath.c_str()) == 0;
}

} // namespace tarvel
