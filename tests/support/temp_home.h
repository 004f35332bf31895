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
// without touching QUORVANTIS_HOME. Made in the system's temporary folder,
// or in `parent`.
class TempFolder {
 public:
  TempFolder();
  explicit TempFolder(const std::filesystem::path& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A folder on a memory file system (/dev/shm where the machine has it, else
// the system's temporary folder), for a TempFolder of tests that append
// thousands of commit records from several processes to show the locking
// protocol: every append is flushed to the disk, and on a disk such a test
// would measure the disk rather than the protocol.
std::filesystem::path MemoryFolderRoot();

}  // namespace qv::test
