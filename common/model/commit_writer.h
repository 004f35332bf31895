// The commit file's writer and the engine's takeover of the file.
//
// Consoles append records to the primary commit file while the engine, at
// the start of its cycle, renames that file to the secondary name and works
// on it. Both sides serialise on an open-file-description write lock
// (F_OFD_SETLK) over the whole file; such a lock belongs to the open file,
// not to the process, so another thread that closes the same file does not
// drop it. The protocol (docs/commit_files.md):
//
//  - Appending: open the primary path (creating it with mode 0660), take the
//    lock, then check that the descriptor still names the file at the path
//    (fstat against stat); when the engine renamed or removed the file
//    meanwhile, reopen and lock again. Write the whole record with one write
//    and check it; a short or failed write is cut back to the old size.
//  - Taking over (engine): open and lock the primary file the same way,
//    rename it to the secondary name and read it while the lock is still
//    held. No appender can write into the renamed file: every appender
//    checks the path after it got the lock.
//
// A lock that stays busy and an open that fails are retried in windows of
// 250 ms, five in all (about 1.25 s), before the writer gives up.
//
// The functions are safe to call from any thread; each call opens and closes
// its own descriptor.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

// Answers of the writer.
inline constexpr int kCommitAppended = 1;
inline constexpr int kCommitNotOpened = -2;    // the file could not be opened or stayed locked
inline constexpr int kCommitWriteFailed = -3;  // the write failed or was short; the file was cut back
inline constexpr int kCommitNotAllowed = -4;   // this console may not commit (the model's answer)

struct CommitRetryPolicy {
  int attempts = 5;
  std::chrono::milliseconds window{250};
};

struct CommitAppendResult {
  int code = 0;
  // For a failure: the text to show or log.
  std::string message;
};

// Appends one whole record (head and payload, see commit_record.h) to the
// commit file at `path`. kCommitAppended, kCommitNotOpened ("Could not commit
// data ('<path>' could not be opened") or kCommitWriteFailed.
CommitAppendResult AppendToCommitFile(const std::string& path, std::span<const std::uint8_t> record,
                                      const CommitRetryPolicy& policy = {});

// Answers of TakeCommitFile.
inline constexpr int kCommitTaken = 1;
inline constexpr int kCommitNothingToTake = 0;       // no primary file
inline constexpr int kCommitSecondaryExists = -1;    // recover the secondary file first
inline constexpr int kCommitTakeFailed = -2;         // open, lock, rename or read failed

struct CommitTakeResult {
  int code = 0;
  std::vector<std::uint8_t> image;  // the renamed file's bytes
  std::string message;
};

// The engine's side: renames the primary file to `secondary` under the lock
// and reads the renamed file before the lock is released. Waits for the lock
// (appenders hold it only for one write).
CommitTakeResult TakeCommitFile(const std::string& primary, const std::string& secondary);

// Reads a whole commit file (no lock: a reader takes the bytes it finds and a
// walk stops at a record still being written). False when it cannot be read.
bool ReadCommitFile(const std::string& path, std::vector<std::uint8_t>& image, std::string* error = nullptr);

}  // namespace qv
