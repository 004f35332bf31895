// A file system for tests that fails one chosen operation: it wraps the real
// one and counts every write (WriteAt, Append), flush (Sync, SyncFolder) and
// rename; FailAt(k) makes the k-th of them (from 0) fail. A failing write
// stores half of its bytes first and answers "no space"; a failing flush
// answers an I/O error; a failing rename changes nothing. Everything else
// passes through, so a writer's clean-up still works.
//
// The table test of a writer runs it once to count its operations n, then
// for k = 0 ... n-1 fails operation k and checks that the writer answered a
// failure and the old file is whole.
//
// It also models a power cut. From TrackPowerCuts(folder) on, it remembers
// what of the regular files below the folder has reached the disk: a file's
// bytes as they were at its last Sync through the double, and a folder's
// names as they were at its last SyncFolder (a name created, renamed or
// removed lasts only once its folder is flushed). What lay below the folder
// when tracking started, and a file the test wrote there itself before the
// double first opened it, counts as on the disk. CutPower() then makes the
// files below the folder what a machine finds after its power failed: the
// lasting names with their flushed bytes, and (kZeros) each file at the size
// it had, the bytes past its flushed end read as zeros, as a disk leaves a
// page whose new size reached it but not its data. Files the double
// never saw are left as they are; folders count as lasting. Close the files
// opened through the double before the cut.
//
// Safe to share between threads.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace qv::test {

class FaultyFileSystem final : public ForwardingFileSystem {
 public:
  // What a power cut does to bytes that were written but not flushed.
  enum class Unsynced {
    kLost,   // the file is as it was at its last flush
    kZeros,  // the file keeps its size; the bytes past its flushed end read as zeros
  };

  explicit FaultyFileSystem(std::shared_ptr<FileSystem> inner = PosixFileSystem());

  // The operation to fail, counted from 0 since the last Reset; -1 for none.
  void FailAt(int operation);
  // Forgets the count and the log; keeps FailAt.
  void Reset();
  int Operations() const;
  // "write <path>", "sync <path>", "sync-folder <path>", "rename <from> <to>",
  // one line per counted operation, a failed one with " (failed)".
  std::vector<std::string> Log() const;

  // Starts remembering what below `folder` has reached the disk (see above);
  // called again, starts over from what lies there now.
  void TrackPowerCuts(const std::string& folder);
  // The power cut: rewrites the files below the tracked folder, then tracks
  // what it left as being on the disk.
  void CutPower(Unsynced unsynced = Unsynced::kLost);

  Result<std::unique_ptr<File>> Open(const std::string& path, const FileOpenOptions& options) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status RenameNoReplace(const std::string& from, const std::string& to) override;
  Status SyncFolder(const std::string& folder) override;
  // Counted and tracked as Rename and SyncFolder, by the paths given.
  Status RenameInFolder(int folder, const std::string& from, const std::string& to, bool replace) override;
  Status SyncFolderIn(int folder, const std::string& shown) override;

  // Counts one operation; true when it is the one to fail.
  bool Count(const std::string& what);
  // A file opened through the double was flushed.
  void Flushed(std::uint64_t inode);

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override;

 private:
  // A file below the tracked folder, by inode.
  struct Tracked {
    std::string path;  // where it was last seen
    std::vector<std::uint8_t> flushed;
  };
  using Names = std::map<std::string, std::uint64_t>;  // name -> inode

  bool Below(const std::string& path) const;
  std::uint64_t InodeAt(const std::string& path);
  void TrackLocked(const std::string& folder);
  // A counted rename that the tracked file follows; in the open folder
  // `folder` when it is not negative.
  Status Renamed(const std::string& from, const std::string& to, bool replace, int folder = -1);
  // A counted flush of `folder`'s names; of the open folder `held` when it
  // is not negative.
  Status FolderSynced(const std::string& folder, int held);

  mutable std::mutex lock_;
  int failAt_ = -1;
  int count_ = 0;
  std::vector<std::string> log_;
  std::string tracked_;  // the tracked folder; empty when none
  std::map<std::uint64_t, Tracked> files_;
  std::map<std::string, Names> lasting_;  // folder -> the names that reached the disk
};

}  // namespace qv::test
