// The commit file's writer and the engine's takeover of the file.
//
// Consoles append records to the primary commit file while the engine, at
// the start of its cycle, renames that file to the secondary name and works
// on it. Both sides serialise on an open-file-description write lock
// (F_OFD_SETLK) over the whole file; such a lock belongs to the open file,
// not to the process, so another thread that closes the same file does not
// drop it. The protocol (docs/commit_files.md):
//
//  - Appending: open the primary path (creating it with mode 0660 exactly; a
//    symbolic link, named pipe, device or folder at the path is refused at
//    once), take the lock, then check that the open file is still the file at
//    the path; when the engine renamed or removed the file meanwhile, reopen
//    and lock again. A tail that is no whole record (a write a power cut
//    interrupted) is moved aside and cut away (commit_file_tail.h). Write the
//    whole record with one write and flush it to the disk (and the folder,
//    for a file this append created) before answering; a short or failed
//    write or flush is cut back to the old size, so the file keeps only
//    whole records, and a record answered as written survives a power cut.
//  - Taking over (engine): open and lock the primary file the same way,
//    waiting for the lock at most a bound (a console stopped while it holds
//    the lock must not stop the engine: the file is then left for the next
//    cycle), rename it to the secondary name while the lock is held and
//    flush the folder, so that the rename survives a power cut. No appender
//    can write into the renamed file: every appender checks the path after
//    it got the lock. The renamed file is final; the engine applies it by
//    name (CommitApplier::ApplyFile).
//
// A lock that stays busy and an open that fails are retried in windows of
// 250 ms, five in all (about 1.25 s), before the writer gives up.
//
// Files and time come from the seams (CommitFileAccess): the real file system
// and clock unless a test hands in doubles. The functions are safe to call
// from any thread; each call opens and closes its own files.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/base/error_reporter.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

// Answers of the writer.
inline constexpr int kCommitAppended = 1;
inline constexpr int kCommitNotOpened = -2;    // the file could not be opened or stayed locked
inline constexpr int kCommitWriteFailed = -3;  // the write failed or was short; the file was cut back
inline constexpr int kCommitNotAllowed = -4;   // this console may not commit (the model's answer)
inline constexpr int kCommitDatabaseGone = -5;  // the model's database is no longer the file at its path

struct CommitRetryPolicy {
  int attempts = 5;
  std::chrono::milliseconds window{250};
};

// Where the commit functions find files and time.
struct CommitFileAccess {
  std::shared_ptr<FileSystem> fileSystem;  // the real file system when empty
  Clock* clock = nullptr;                  // the system clock when null
};

struct CommitAppendResult {
  int code = 0;
  // For a failure: the text to show or log, with the reason.
  std::string message;
  Status status;  // ok on success
  // Set, whatever the code, when the file ended in a record that a writer
  // never finished and that was cut away first (commit_file_tail.h): what
  // was cut and where the bytes went, as a sentence to show.
  std::string notice;
};

// Appends one whole record (head and payload, see commit_record.h) to the
// commit file at `path`. kCommitAppended; kCommitNotOpened ("Could not commit
// data ('<path>' could not be opened: <reason>)"), at once for a path that is
// not a regular file and after the retries otherwise; or kCommitWriteFailed.
CommitAppendResult AppendToCommitFile(const std::string& path, std::span<const std::uint8_t> record,
                                      const CommitRetryPolicy& policy = {}, const CommitFileAccess& access = {});

// Appends records through one open of the commit file at `path`: the first
// Append opens and locks it as AppendToCommitFile does, and the lock is held
// until Close or destruction, so a burst of records (one save of an editor)
// pays for one open. Each record is written and answered exactly as
// AppendToCommitFile writes and answers it (AppendToCommitFile is one Append
// of a fresh appender); the records reach the file whole and in order. When
// the file cannot be opened, every later Append answers the same failure at
// once rather than waiting through the retries again.
//
// kEachRecord flushes every record to the disk before answering it.
// kAtClose (a burst) flushes once, when the appender closes, still holding
// the lock: the burst's records are on the disk before anyone is told the
// save succeeded. A flush that fails then cuts the file back to where the
// burst began and reports the failure to the reporter set with
// ReportFailuresTo.
//
// Hold it for one burst only: while it is open the engine cannot take the
// file over (it waits kCommitTakeLockWait at most). One thread at a time.
class CommitFileAppender {
 public:
  enum class Flush { kEachRecord, kAtClose };

  explicit CommitFileAppender(std::string path, CommitRetryPolicy policy = {}, CommitFileAccess access = {},
                              Flush flush = Flush::kEachRecord);
  // Closes (see Close).
  ~CommitFileAppender();
  CommitFileAppender(const CommitFileAppender&) = delete;
  CommitFileAppender& operator=(const CommitFileAppender&) = delete;

  CommitAppendResult Append(std::span<const std::uint8_t> record);
  // Flushes what kAtClose left unflushed, then releases the file and its
  // lock; a later Append opens it again. A failed flush cut the records
  // back; it is answered and reported.
  Status Close();
  // kAtClose: cuts the records not yet flushed away (the file ends where it
  // ended before them), flushes the cut so that none of them outlives a
  // power cut, then releases the file (a failed open is still answered at
  // once by later Appends). Nothing is reported:
  // the caller says that the records were not sent. A cut that fails is
  // answered (the records may then still reach the engine).
  Status Discard();
  // Where a failed flush at Close is reported ("Could not commit data
  // (...)"); null for nowhere. The reporter must outlive the appender.
  void ReportFailuresTo(ErrorReporter* reporter) { reporter_ = reporter; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  CommitRetryPolicy policy_;
  CommitFileAccess access_;
  Flush flush_;
  ErrorReporter* reporter_ = nullptr;
  std::unique_ptr<File> file_;
  std::optional<CommitAppendResult> openFailure_;
  std::optional<std::uint64_t> unflushedFrom_;  // the size before the first record not yet flushed

  // Flushes the file, and its folder when it was empty before.
  Status Flushed(File& file, std::uint64_t before);
};

// A burst of appends on this thread (one user action that sends several
// records: an editor's save, a list's Apply, whose model and assignment
// helpers commit record by record): while a burst for `path` lives,
// AppendToCommitFile(path, ...) on this thread appends through the burst's
// CommitFileAppender (its policy and access, Flush::kAtClose), so the burst
// pays for one open, one lock and one flush and holds the lock until it
// ends. Other threads and other paths are not affected.
//
// Bursts nest. A burst begun while one for the same path lives on this
// thread joins it: its records go through the outer burst's appender (a
// second open of the file could not take the lock the outer one holds), and
// the outer burst flushes them with its own. Bursts for other paths are
// independent; the innermost one for a path is used.
//
// The records a burst answered as written reach the engine only once the
// burst was flushed: ask Finish before telling anyone that they were sent.
// Destruction finishes a burst that was not finished, reporting a failed
// flush to the reporter its appender was given (ReportFailuresTo).
class CommitFileBurst {
 public:
  explicit CommitFileBurst(std::string path, CommitRetryPolicy policy = {}, CommitFileAccess access = {});
  ~CommitFileBurst();
  CommitFileBurst(const CommitFileBurst&) = delete;
  CommitFileBurst& operator=(const CommitFileBurst&) = delete;

  // The appender of this thread's innermost burst for `path`, or null.
  static CommitFileAppender* For(const std::string& path);

  // Flushes the burst's records now (CommitFileAppender::Close) and answers
  // whether they are on the disk; a failed flush cut them all back, so none
  // was sent. A joined burst answers ok: its records are the outer burst's
  // to flush, whose Finish answers for them.
  Status Finish();
  // Nothing of the burst is sent: the records not yet flushed are cut away
  // (CommitFileAppender::Discard). A joined burst cuts the outer burst's
  // unflushed records with its own: the whole action fails together.
  Status Discard();
  // Whether this burst joined an outer one for its path.
  bool Joined() const { return used_ != &appender_; }

 private:
  CommitFileAppender appender_;
  CommitFileAppender* used_;  // appender_, or the outer burst's for a joined one
  CommitFileBurst* outer_;
};

// Answers of TakeCommitFile.
inline constexpr int kCommitTaken = 1;
inline constexpr int kCommitNothingToTake = 0;       // no primary file
inline constexpr int kCommitSecondaryExists = -1;    // recover the secondary file first
inline constexpr int kCommitTakeFailed = -2;         // open, lock or rename failed
inline constexpr int kCommitTakeBusy = -3;           // the lock stayed busy; the file is left for the next cycle

// How long the takeover waits for the lock. Appenders hold it for one write;
// only a console stopped while it held the lock keeps it longer.
inline constexpr std::chrono::milliseconds kCommitTakeLockWait{5000};

struct CommitTakeResult {
  int code = 0;
  std::uint64_t size = 0;  // the bytes of the taken file: final, nothing is added to it
  // Why it failed; for a file taken, why the rename may not survive a
  // power cut (the folder could not be flushed), else empty.
  std::string message;
  Status status;  // why it failed; ok otherwise
};

// The engine's side: renames the primary file to `secondary` under the lock.
// Waits for the lock at most `lockWait` (kCommitTakeBusy after it, with both
// files as they were). The caller then applies the secondary file.
CommitTakeResult TakeCommitFile(const std::string& primary, const std::string& secondary,
                                const CommitFileAccess& access = {},
                                Clock::Duration lockWait = kCommitTakeLockWait);

// Reads a whole commit file through the commit-file reader (no lock: a
// reader takes the bytes it finds and a walk stops at a record still being
// written). False when it cannot be opened or read, or holds more than
// kCommitFileSizeLimit bytes; `error` then says why. Read through
// `fileSystem`, the real one when null.
bool ReadCommitFile(const std::string& path, std::vector<std::uint8_t>& image, std::string* error = nullptr,
                    FileSystem* fileSystem = nullptr);

}  // namespace qv
