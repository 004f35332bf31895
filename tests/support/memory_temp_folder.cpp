#include "tests/support/memory_temp_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace qv::test {
namespace {

std::filesystem::path MemoryRoot() {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code error;
  if (std::filesystem::is_directory(shm, error) && ::access(shm.c_str(), W_OK | X_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

}  // namespace

MemoryTempFolder::MemoryTempFolder() {
  std::string pattern = (MemoryRoot() / "qvtest-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

MemoryTempFolder::~MemoryTempFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

}  // namespace qv::test
