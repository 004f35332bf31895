// A fresh empty folder on a memory file system (/dev/shm where the machine
// has it, else the system's temporary folder), removed with the object. For
// tests that append thousands of commit records from several processes to
// show the locking protocol: every append is flushed to the disk, and on a
// disk such a test would measure the disk rather than the protocol.
#pragma once

#include <filesystem>

namespace qv::test {

class MemoryTempFolder {
 public:
  MemoryTempFolder();
  ~MemoryTempFolder();
  MemoryTempFolder(const MemoryTempFolder&) = delete;
  MemoryTempFolder& operator=(const MemoryTempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qv::test
