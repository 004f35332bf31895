#include "tests/support/temp_home.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace qv::test {
namespace {

std::filesystem::path MakeTempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
  std::string pattern = (parent / "qvtest-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

TempHome::TempHome() : path_(MakeTempFolder()) {
  if (const char* old = std::getenv("QUORVANTIS_HOME")) previous_ = old;
  setenv("QUORVANTIS_HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
  if (previous_) {
    setenv("QUORVANTIS_HOME", previous_->c_str(), 1);
  } else {
    unsetenv("QUORVANTIS_HOME");
  }
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TempFolder::TempFolder() : path_(MakeTempFolder()) {}

TempFolder::TempFolder(const std::filesystem::path& parent) : path_(MakeTempFolder(parent)) {}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path MemoryFolderRoot() {
  const std::filesystem::path shm = "/dev/shm";
  std::error_code error;
  if (std::filesystem::is_directory(shm, error) && ::access(shm.c_str(), W_OK | X_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

}  // namespace qv::test
