#pragma once
// The recursive lock that serialises the library's file operations: log writes, the settings
// write-back, print-file naming and saving, and locked file deletion.
#include <mutex>
#include <string>

namespace tarvel {

class TFileLock {
public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

private:
  std::recursive_mutex mutex_;
};

class TFileLockGuard {
public:
  explicit TFileLockGuard(TFileLock& lock) : lock_(lock) { lock_.Enter(); }
  ~TFileLockGuard() { lock_.Leave(); }
  TFileLockGuard(const TFileLockGuard&) = delete;
  TFileLockGuard& operator=(const TFileLockGuard&) = delete;

private:
  TFileLock& lock_;
};

// Deletes the file while holding the lock; true when it was deleted.
bool ThreadSafeDeleteFile(TFileLock& lock, const std::string& filePath);

} // namespace tarvel
