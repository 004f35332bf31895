#include "common/model/commit_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

constexpr mode_t kCommitFileMode = 0660;
// Reopening after a rename does not wait; this bounds it when the path keeps
// changing under the writer.
constexpr int kMaxReopens = 1000;

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  // Closing the descriptor releases its lock.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Opens the file for appending, creating it with group-only access.
int OpenForAppend(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, kCommitFileMode);
  if (fd >= 0) {
    // The process's umask may have taken bits away.
    (void)::fchmod(fd, kCommitFileMode);
    return fd;
  }
  if (errno != EEXIST) return -1;
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

// 1 locked, 0 busy, -1 error.
int TryLock(int fd, bool wait) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return 1;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return 0;
    return -1;
  }
}

// Whether the open file is still the file at the path.
bool StillAtPath(int fd, const std::string& path) {
  struct stat open {};
  struct stat named {};
  if (::fstat(fd, &open) != 0) return false;
  if (::stat(path.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

std::string NotOpenedText(const std::string& path) {
  return "Could not commit data ('" + path + "' could not be opened";
}

// The descriptor of the file at the path, locked, within the policy's
// windows; false when it could not be had.
bool OpenLocked(const std::string& path, const CommitRetryPolicy& policy, Descriptor& file) {
  int reopens = 0;
  for (int attempt = 0; attempt < policy.attempts; ++attempt) {
    const Clock::time_point windowEnd = Clock::now() + policy.window;
    auto pause = std::chrono::microseconds(200);
    while (Clock::now() < windowEnd) {
      if (!file.IsOpen()) {
        file.Reset(OpenForAppend(path));
        if (!file.IsOpen()) break;  // an open failure waits for the next window
      }
      const int locked = TryLock(file.Get(), false);
      if (locked < 0) {
        file.Close();
        break;
      }
      if (locked == 0) {
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, windowEnd - Clock::now()));
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::microseconds(8000));
        continue;
      }
      if (StillAtPath(file.Get(), path)) return true;
      // The engine took the file away while we waited: start over on the new one.
      file.Close();
      if (++reopens > kMaxReopens) break;
    }
    file.Close();
    const Clock::time_point now = Clock::now();
    if (now < windowEnd) std::this_thread::sleep_for(windowEnd - now);
  }
  return false;
}

}  // namespace

CommitAppendResult AppendToCommitFile(const std::string& path, std::span<const std::uint8_t> record,
                                      const CommitRetryPolicy& policy) {
  CommitAppendResult result;
  Descriptor file;
  if (path.empty() || !OpenLocked(path, policy, file)) {
    result.code = kCommitNotOpened;
    result.message = NotOpenedText(path);
    return result;
  }
  struct stat before {};
  if (::fstat(file.Get(), &before) != 0) {
    result.code = kCommitWriteFailed;
    result.message = "Could not commit data ('" + path + "' could not be read: " + std::strerror(errno) + ")";
    return result;
  }
  ssize_t written;
  do {
    written = ::write(file.Get(), record.data(), record.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(record.size())) {
    result.code = kCommitAppended;
    return result;
  }
  const int writeError = written < 0 ? errno : 0;
  // Cut a partial record away so that the records after it stay readable.
  int cutError = 0;
  if (::ftruncate(file.Get(), before.st_size) != 0) cutError = errno;
  result.code = kCommitWriteFailed;
  result.message = "Could not commit data ('" + path + "' could not be written: " +
                   (writeError != 0 ? std::string(std::strerror(writeError))
                                    : "only " + std::to_string(written) + " of " + std::to_string(record.size()) +
                                          " bytes written") +
                   (cutError != 0 ? std::string("; the file could not be cut back: ") + std::strerror(cutError) : "") +
                   ")";
  return result;
}

CommitTakeResult TakeCommitFile(const std::string& primary, const std::string& secondary) {
  CommitTakeResult result;
  struct stat existing {};
  if (::stat(secondary.c_str(), &existing) == 0) {
    result.code = kCommitSecondaryExists;
    result.message = "The secondary commit file " + secondary + " exists";
    return result;
  }
  Descriptor file;
  for (int reopens = 0;; ++reopens) {
    file.Reset(::open(primary.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.IsOpen()) {
      if (errno == ENOENT) {
        result.code = kCommitNothingToTake;
        return result;
      }
      result.code = kCommitTakeFailed;
      result.message = "Could not open " + primary + ": " + std::strerror(errno);
      return result;
    }
    if (TryLock(file.Get(), true) != 1) {
      result.code = kCommitTakeFailed;
      result.message = "Could not lock " + primary + ": " + std::strerror(errno);
      return result;
    }
    if (StillAtPath(file.Get(), primary)) break;
    if (reopens >= kMaxReopens) {
      result.code = kCommitTakeFailed;
      result.message = "The commit file " + primary + " keeps changing";
      return result;
    }
  }
  if (::rename(primary.c_str(), secondary.c_str()) != 0) {
    result.code = kCommitTakeFailed;
    result.message = "Could not rename " + primary + " to " + secondary + ": " + std::strerror(errno);
    return result;
  }
  // Still under the lock: whatever an appender wrote before the rename is in
  // this file, and nothing can be added to it any more.
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    result.code = kCommitTakeFailed;
    result.message = "Could not read " + secondary + ": " + std::strerror(errno);
    return result;
  }
  result.image.resize(static_cast<std::size_t>(info.st_size));
  std::size_t have = 0;
  while (have < result.image.size()) {
    const ssize_t got = ::pread(file.Get(), result.image.data() + have, result.image.size() - have,
                                static_cast<off_t>(have));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      result.code = kCommitTakeFailed;
      result.message = "Could not read " + secondary + (got < 0 ? ": " + std::string(std::strerror(errno)) : "");
      result.image.resize(have);
      return result;
    }
    have += static_cast<std::size_t>(got);
  }
  result.code = kCommitTaken;
  return result;
}

bool ReadCommitFile(const std::string& path, std::vector<std::uint8_t>& image, std::string* error) {
  image.clear();
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) {
    if (error != nullptr) *error = "Could not open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (error != nullptr) *error = "Could not read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    image.insert(image.end(), buffer, buffer + got);
  }
}

}  // namespace qv
