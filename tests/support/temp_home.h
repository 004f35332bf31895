// A temporary data folder for one test: sets QUORVANTIS_HOME to a fresh folder
// under the system's temporary folder and removes it (and restores the old
// setting) when the object goes out of scope.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qv::test {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> previous_;
};

// A fresh empty folder, removed with the object; for tests that need a folder
// without touching QUORVANTIS_HOME.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qv::test
