// CommitFileReader: the one reader of the commit-file format
// (commit_record.h, docs/commit_files.md). The applier, the listing of a file,
// ReadCommitFile and ScanCommitImage all walk records through it.
//
// A reader walks from offset 0 to the size the file had when it was opened
// (its snapshot): bytes that consoles append later are left for the next
// reader. A file is read in chunks of at most kCommitReadChunk bytes through
// one buffer that the reader reuses, so memory stays bounded whatever the
// file holds; a reader over an image in memory walks the image in place.
//
// Opening goes through the file-system seam, beneath the folder of the path
// (the database's): it never blocks (a named pipe at the path does not wait
// for a writer), a symbolic link at the name is refused, not followed, and
// anything but a regular file is refused at once (kNotRegularFile). A file larger than the size limit (kCommitFileSizeLimit
// unless told) is refused with kTooLarge before anything is read.
//
// The walk stops at the first record whose head does not fit in the bytes
// left, that is no record head (CommitRecordHead::IsWellFormed: zeros where
// a head belongs are what a power cut leaves of a page that never reached the
// disk), whose length is negative or whose payload runs past the snapshot,
// and when the file turns out shorter than its snapshot (an appender cut a
// failed record back): Complete() then tells a damaged or cut tail from a
// clean end, and DamageReason() says what stands at Offset().
// A record view shows the head and the first kCommitPayloadViewLimit bytes of
// the payload at most (every kind is far shorter; the head keeps the declared
// length); it stays valid until the next call of Next. A failed read is
// answered with its status; the records before it were delivered.
//
// One reader belongs to one thread. It is movable; the views it handed out
// end with a move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/model/commit_record.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

// The largest commit file that is read at all (1 GiB, about three million
// records: far more than consoles commit between two engine cycles).
inline constexpr std::uint64_t kCommitFileSizeLimit = std::uint64_t{1} << 30;
// The most bytes one read asks for.
inline constexpr std::size_t kCommitReadChunk = 256 * 1024;
// The most payload bytes a record view shows.
inline constexpr std::size_t kCommitPayloadViewLimit = 64 * 1024;

// Where a commit file stops holding records.
struct CommitFileDamage {
  std::string file;          // the file's path; empty for an image in memory
  std::uint64_t offset = 0;  // the first byte that is no record
  std::uint64_t bytes = 0;   // the bytes from there to the end of the snapshot
  std::string reason;        // what stands there (CommitFileReader::DamageReason)
};

// How a commit file at `path` is opened for reading: beneath its folder,
// a link at the name refused rather than followed.
FileOpenOptions CommitFileReadOptions(const std::string& path);

class CommitFileReader {
 public:
  // Opens the commit file at `path` and takes its size as the snapshot.
  static Result<CommitFileReader> Open(FileSystem& fileSystem, const std::string& path,
                                       std::uint64_t sizeLimit = kCommitFileSizeLimit);
  // A reader over bytes in memory; they must outlive the reader.
  explicit CommitFileReader(std::span<const std::uint8_t> image);

  CommitFileReader(CommitFileReader&&) noexcept = default;
  CommitFileReader& operator=(CommitFileReader&&) noexcept = default;

  // The snapshot: the bytes the walk covers.
  std::uint64_t Size() const { return size_; }
  // True with the next record in `record`; false where the walk ends (see
  // Complete). A failed read answers its status.
  Result<bool> Next(CommitRecordView& record);
  // The end of the last record delivered: where a damaged tail starts.
  std::uint64_t Offset() const { return offset_; }
  // After Next answered false: whether the snapshot ended exactly after the
  // last record.
  bool Complete() const { return offset_ == size_; }
  // After Next answered false short of the end: what stands at Offset(), as
  // a phrase ("zeros where a record head belongs"); empty otherwise.
  const std::string& DamageReason() const { return damage_; }
  // Starts the walk again at `offset`, which the caller knows to be the
  // start of a record (or the end of the snapshot).
  void RestartAt(std::uint64_t offset);

  // The snapshot's bytes as they are now (fewer when the file was cut back).
  Result<std::vector<std::uint8_t>> ReadAll();

 private:
  CommitFileReader(std::unique_ptr<File> file, std::uint64_t size);
  // Makes the window hold [from, from + count); false when the file ends
  // before (it was cut back after the snapshot was taken).
  Result<bool> Hold(std::uint64_t from, std::size_t count);
  // Ends the walk at Offset() for `reason`: false, for Next to answer.
  bool Damaged(std::string reason);
  const std::uint8_t* At(std::uint64_t offset) const { return window_.data() + (offset - windowStart_); }

  std::unique_ptr<File> file_;  // null for an image in memory
  std::vector<std::uint8_t> buffer_;
  std::span<const std::uint8_t> window_;  // the bytes at hand, from windowStart_
  std::uint64_t windowStart_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
  std::string damage_;
};

}  // namespace qv
