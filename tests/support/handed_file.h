// What the console handed another program (a "/proc/<pid>/fd/<n>" name, a
// path) checked against the file or folder it should reach.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace qv::test {

// Whether `handed` reaches the same file or folder (device and inode) as
// `path`.
inline bool SameFileAs(const std::string& handed, const std::filesystem::path& path) {
  struct stat a {};
  struct stat b {};
  return ::stat(handed.c_str(), &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace qv::test
