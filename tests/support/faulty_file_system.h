// A file system for tests that fails one chosen operation: it wraps the real
// one and counts every write (WriteAt, Append), flush (Sync, SyncFolder) and
// rename; FailAt(k) makes the k-th of them (from 0) fail. A failing write
// stores half of its bytes first and answers "no space"; a failing flush
// answers an I/O error; a failing rename changes nothing. Everything else
// passes through, so a writer's clean-up still works.
//
// The table test of a writer runs it once to count its operations n, then
// for k = 0 ... n-1 fails operation k and checks that the writer answered a
// failure and the old file is whole. Safe to share between threads.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace qv::test {

class FaultyFileSystem final : public ForwardingFileSystem {
 public:
  explicit FaultyFileSystem(std::shared_ptr<FileSystem> inner = PosixFileSystem());

  // The operation to fail, counted from 0 since the last Reset; -1 for none.
  void FailAt(int operation);
  // Forgets the count and the log; keeps FailAt.
  void Reset();
  int Operations() const;
  // "write <path>", "sync <path>", "sync-folder <path>", "rename <from> <to>",
  // one line per counted operation, a failed one with " (failed)".
  std::vector<std::string> Log() const;

  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status SyncFolder(const std::string& folder) override;

  // Counts one operation; true when it is the one to fail.
  bool Count(const std::string& what);

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override;

 private:
  mutable std::mutex lock_;
  int failAt_ = -1;
  int count_ = 0;
  std::vector<std::string> log_;
};

}  // namespace qv::test
