// ScopedUmask: sets the process's file-creation mask for the life of the
// object and puts the old one back, so a test can show that what the system
// creates gets its own mode whatever the umask. PermissionBitsOf reads back
// the permission bits with set-group-id (0 when nothing is there).
#pragma once

#include <sys/stat.h>

#include <filesystem>

namespace qv::test {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

inline mode_t PermissionBitsOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace qv::test
