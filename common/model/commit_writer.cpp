#include "common/model/commit_writer.h"

#include <algorithm>

#include "common/model/commit_file_reader.h"
#include "common/model/commit_file_tail.h"

namespace qv {

namespace {

// Reopening after a rename does not wait; this bounds it when the path keeps
// changing under the writer.
constexpr int kMaxReopens = 1000;
// Polling a busy lock: the first pause, doubled up to the longest.
constexpr auto kFirstPause = std::chrono::microseconds(200);
constexpr auto kLongestPause = std::chrono::microseconds(8000);

std::shared_ptr<FileSystem> FileSystemOf(const CommitFileAccess& access) {
  return access.fileSystem ? access.fileSystem : PosixFileSystem();
}


Clock& ClockOf(const CommitFileAccess& access) { return access.clock != nullptr ? *access.clock : SystemClock(); }

// The commit file opened for appending: created 0660 exactly when missing,
// and never through a symbolic link (a link planted in the database folder
// would otherwise send the record into whatever file it names).
Result<std::unique_ptr<File>> OpenForAppend(FileSystem& fileSystem, const std::string& path) {
  FileOpenOptions options;
  options.mode = FileOpenMode::kAppend;
  options.followLinks = false;
  options.createMode = kSharedFileMode;
  return fileSystem.Open(path, options);
}

// An open failure that no retry can mend: the path names a link, a named pipe,
// a device or a folder. Other failures are retried as the protocol says.
bool Lasting(const Status& status) { return status.Code() == StatusCode::kNotRegularFile; }

std::string NotOpenedText(const std::string& path, const Status& why) {
  return "Could not commit data ('" + path + "' could not be opened: " + why.Reason() + ")";
}

std::string RepairNotice(const std::string& path, const CommitTailRepair& repair) {
  return "The commit file '" + path + "' ended in " + std::to_string(repair.damage.bytes) +
         " bytes that were no whole record (" + repair.damage.reason + ", from offset " +
         std::to_string(repair.damage.offset) +
         "): a change whose writing never finished, such as the one a power cut interrupts. They were moved to '" +
         repair.keptAs + "' before this change was written.";
}

Status StayedLocked(const std::string& path) {
  return Status(StatusCode::kBusy, path, "cannot lock").WithReason("another process kept it locked");
}

// The file at the path, locked, within the policy's windows; a failure says
// why the last try failed.
Result<std::unique_ptr<File>> OpenLocked(FileSystem& fileSystem, Clock& clock, const std::string& path,
                                         const CommitRetryPolicy& policy) {
  Status failure(StatusCode::kIo, path, "cannot open", 0);
  std::unique_ptr<File> file;
  int reopens = 0;
  for (int attempt = 0; attempt < policy.attempts; ++attempt) {
    const Clock::TimePoint windowEnd = clock.Steady() + policy.window;
    Clock::Duration pause = kFirstPause;
    while (clock.Steady() < windowEnd) {
      if (!file) {
        auto opened = OpenForAppend(fileSystem, path);
        if (!opened) {
          failure = opened.GetStatus();
          if (Lasting(failure)) return failure;
          break;  // an open failure waits for the next window
        }
        file = std::move(*opened);
      }
      auto locked = file->LockWrite(false);
      if (!locked) {
        failure = locked.GetStatus();
        file.reset();
        break;
      }
      if (*locked == FileLockResult::kBusy) {
        failure = StayedLocked(path);
        clock.SleepFor(std::min(pause, windowEnd - clock.Steady()));
        pause = std::min<Clock::Duration>(pause * 2, kLongestPause);
        continue;
      }
      auto still = file->StillAt(path);
      if (still && *still) return file;
      if (!still) failure = still.GetStatus();
      // The engine took the file away while we waited: start over on the new one.
      file.reset();
      if (++reopens > kMaxReopens) break;
    }
    file.reset();
    const Clock::TimePoint now = clock.Steady();
    if (now < windowEnd) clock.SleepFor(windowEnd - now);
  }
  return failure;
}

}  // namespace

CommitFileAppender::CommitFileAppender(std::string path, CommitRetryPolicy policy, CommitFileAccess access,
                                       Flush flush)
    : path_(std::move(path)), policy_(policy), access_(std::move(access)), flush_(flush) {}

CommitFileAppender::~CommitFileAppender() { (void)Close(); }

Status CommitFileAppender::Close() {
  Status flushed;
  if (file_ && unflushedFrom_) {
    flushed = Flushed(*file_, *unflushedFrom_);
    if (!flushed) {
      const Status cut = file_->Truncate(*unflushedFrom_);
      if (reporter_ != nullptr) {
        reporter_->ReportError("Could not commit data ('" + path_ + "' could not be written: " + flushed.Reason() +
                               (cut ? "" : "; the file could not be cut back: " + cut.Reason()) + ")");
      }
    }
  }
  unflushedFrom_.reset();
  file_.reset();
  openFailure_.reset();
  return flushed;
}

Status CommitFileAppender::Discard() {
  Status cut;
  if (file_ && unflushedFrom_) {
    cut = file_->Truncate(*unflushedFrom_);
    // The shorter size reaches the disk: records written back by the system
    // before the cut must not come back after a power cut.
    if (cut) cut = file_->Sync();
  }
  unflushedFrom_.reset();
  file_.reset();
  // A file that could not be opened stays so for the rest of the burst.
  return cut;
}

Status CommitFileAppender::Flushed(File& file, std::uint64_t before) {
  Status flushed = file.Sync();
  if (flushed && before == 0) flushed = FileSystemOf(access_)->SyncFolder(FolderPart(path_));
  return flushed;
}

CommitAppendResult CommitFileAppender::Append(std::span<const std::uint8_t> record) {
  if (openFailure_) return *openFailure_;
  CommitAppendResult result;
  if (!file_) {
    if (path_.empty()) {
      result.code = kCommitNotOpened;
      result.status =
          Status(StatusCode::kInvalid, path_, "cannot open").WithReason("the database has no commit file name");
      result.message = NotOpenedText(path_, result.status);
      openFailure_ = result;
      return result;
    }
    const std::shared_ptr<FileSystem> fileSystem = FileSystemOf(access_);
    auto opened = OpenLocked(*fileSystem, ClockOf(access_), path_, policy_);
    if (!opened) {
      result.code = kCommitNotOpened;
      result.status = opened.GetStatus();
      result.message = NotOpenedText(path_, result.status);
      openFailure_ = result;
      return result;
    }
    // A record that a writer never finished (a power cut, a writer killed
    // mid-write) is cut away first: appended after it, this record would be
    // unreadable or read as part of it.
    auto repaired = RepairCommitFileTail(fileSystem, **opened, path_);
    if (!repaired) {
      result.code = kCommitWriteFailed;
      result.status = repaired.GetStatus();
      result.message = "Could not commit data ('" + path_ + "' could not be read: " + result.status.Reason() + ")";
      openFailure_ = result;
      return result;
    }
    if (*repaired) result.notice = RepairNotice(path_, **repaired);
    file_ = std::move(*opened);
  }
  File& file = *file_;
  const auto before = file.Size();
  if (!before) {
    result.code = kCommitWriteFailed;
    result.status = before.GetStatus();
    result.message = "Could not commit data ('" + path_ + "' could not be read: " + result.status.Reason() + ")";
    return result;
  }
  Status written = file.Append(record.data(), record.size());
  // The record is on the disk before anyone is told it was written; a file
  // this append created needs its folder entry flushed as well. A burst
  // flushes all its records at its end, before anything is shown.
  if (written && flush_ == Flush::kEachRecord) written = Flushed(file, *before);
  if (written) {
    if (flush_ == Flush::kAtClose && !unflushedFrom_) unflushedFrom_ = *before;
    NoteCommitAppend(path_, *before, record);
    result.code = kCommitAppended;
    return result;
  }
  // Cut a partial record away so that the records after it stay readable.
  const Status cut = file.Truncate(*before);
  result.code = kCommitWriteFailed;
  result.status = written;
  result.message = "Could not commit data ('" + path_ + "' could not be written: " + written.Reason() +
                   (cut ? "" : "; the file could not be cut back: " + cut.Reason()) + ")";
  return result;
}

namespace {

thread_local CommitFileBurst* innermostBurst = nullptr;

}  // namespace

CommitFileBurst::CommitFileBurst(std::string path, CommitRetryPolicy policy, CommitFileAccess access)
    : appender_(std::move(path), policy, std::move(access), CommitFileAppender::Flush::kAtClose),
      used_(&appender_),
      outer_(innermostBurst) {
  if (CommitFileAppender* outer = For(appender_.Path())) used_ = outer;
  innermostBurst = this;
}

CommitFileBurst::~CommitFileBurst() { innermostBurst = outer_; }

CommitFileAppender* CommitFileBurst::For(const std::string& path) {
  for (CommitFileBurst* burst = innermostBurst; burst != nullptr; burst = burst->outer_) {
    if (burst->appender_.Path() == path) return burst->used_;
  }
  return nullptr;
}

Status CommitFileBurst::Finish() {
  if (Joined()) return Status::Ok();
  return appender_.Close();
}

Status CommitFileBurst::Discard() { return used_->Discard(); }

CommitAppendResult AppendToCommitFile(const std::string& path, std::span<const std::uint8_t> record,
                                      const CommitRetryPolicy& policy, const CommitFileAccess& access) {
  if (CommitFileAppender* burst = CommitFileBurst::For(path)) return burst->Append(record);
  CommitFileAppender appender(path, policy, access);
  return appender.Append(record);
}

CommitTakeResult TakeCommitFile(const std::string& primary, const std::string& secondary,
                                const CommitFileAccess& access, Clock::Duration lockWait) {
  const std::shared_ptr<FileSystem> sharedFileSystem = FileSystemOf(access);
  FileSystem& fileSystem = *sharedFileSystem;
  Clock& clock = ClockOf(access);
  CommitTakeResult result;
  const auto fail = [&](int code, Status status) {
    result.code = code;
    result.message = status.Text();
    result.status = std::move(status);
    return std::move(result);
  };
  auto existing = fileSystem.Stat(secondary);
  if (existing) {
    result.code = kCommitSecondaryExists;
    result.message = "The secondary commit file " + secondary + " exists";
    return result;
  }
  if (existing.GetStatus().Code() != StatusCode::kNotFound) return fail(kCommitTakeFailed, existing.GetStatus());

  const Clock::TimePoint deadline = clock.Steady() + lockWait;
  FileOpenOptions options;
  options.mode = FileOpenMode::kReadWrite;  // a write lock needs a file open for writing
  options.followLinks = false;
  std::unique_ptr<File> file;
  for (int reopens = 0;; ++reopens) {
    auto opened = fileSystem.Open(primary, options);
    if (!opened) {
      if (opened.GetStatus().Code() == StatusCode::kNotFound) {
        result.code = kCommitNothingToTake;
        return result;
      }
      return fail(kCommitTakeFailed, opened.GetStatus());
    }
    file = std::move(*opened);
    Clock::Duration pause = kFirstPause;
    for (;;) {
      auto locked = file->LockWrite(false);
      if (!locked) return fail(kCommitTakeFailed, locked.GetStatus());
      if (*locked == FileLockResult::kLocked) break;
      const Clock::TimePoint now = clock.Steady();
      if (now >= deadline) {
        return fail(kCommitTakeBusy,
                    Status(StatusCode::kBusy, primary, "cannot take over the commit file")
                        .WithReason("another process kept it locked for " +
                                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(lockWait).count()) +
                                    " ms; it is left for the next cycle"));
      }
      clock.SleepFor(std::min(pause, deadline - now));
      pause = std::min<Clock::Duration>(pause * 2, kLongestPause);
    }
    auto still = file->StillAt(primary);
    if (!still) return fail(kCommitTakeFailed, still.GetStatus());
    if (*still) break;
    if (reopens >= kMaxReopens) {
      return fail(kCommitTakeFailed, Status(StatusCode::kBusy, primary, "cannot take over the commit file")
                                         .WithReason("it keeps changing"));
    }
  }
  const Status renamed = fileSystem.Rename(primary, secondary);
  if (!renamed) return fail(kCommitTakeFailed, renamed);
  // Still under the lock: whatever an appender wrote before the rename is in
  // this file, and nothing can be added to it any more.
  auto size = file->Size();
  if (!size) return fail(kCommitTakeFailed, size.GetStatus());
  result.code = kCommitTaken;
  result.size = *size;
  // The rename reaches the disk before the engine applies the file: undone
  // by a power cut, it would give the records to the next cycle once more.
  if (Status flushed = fileSystem.SyncFolder(FolderPart(secondary)); !flushed) {
    result.message = "the take-over could not be flushed to the disk: " + flushed.Text();
  }
  return result;
}

bool ReadCommitFile(const std::string& path, std::vector<std::uint8_t>& image, std::string* error,
                    FileSystem* fileSystem) {
  image.clear();
  auto reader = CommitFileReader::Open(fileSystem != nullptr ? *fileSystem : *PosixFileSystem(), path);
  if (reader) {
    auto bytes = reader->ReadAll();
    if (bytes) {
      image = std::move(*bytes);
      return true;
    }
    if (error != nullptr) *error = bytes.GetStatus().Text();
    return false;
  }
  if (error != nullptr) *error = reader.GetStatus().Text();
  return false;
}

}  // namespace qv
