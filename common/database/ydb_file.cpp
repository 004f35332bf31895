#include "common/database/ydb_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace qv {

namespace {

class PosixFile final : public DatabaseFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  ssize_t ReadAt(void* destination, size_t size, uint64_t offset) override {
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
      errno = EINVAL;
      return -1;
    }
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, static_cast<char*>(destination) + done, size - done,
                                static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
  }

  ssize_t WriteAt(const void* data, size_t size, uint64_t offset) override {
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
      errno = EINVAL;
      return -1;
    }
    size_t done = 0;
    while (done < size) {
      const ssize_t n =
          ::pwrite(fd_, static_cast<const char*>(data) + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
      done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
  }

  bool Sync() override { return ::fdatasync(fd_) == 0; }

  int64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
  }

 private:
  int fd_;
};

class PosixFileSystem final : public DatabaseFileSystem {
 public:
  std::unique_ptr<DatabaseFile> Open(const std::string& path, DatabaseOpenMode mode, int& error) override {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer (forever); the file type is checked below and the flag cleared.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
      case DatabaseOpenMode::kRead:
        flags |= O_RDONLY;
        break;
      case DatabaseOpenMode::kWrite:
        flags |= O_RDWR;
        break;
      case DatabaseOpenMode::kCreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    const int fd = ::open(path.c_str(), flags, 0660);
    if (fd < 0) {
      error = errno;
      return nullptr;
    }
    if (mode != DatabaseOpenMode::kRead) {
      int rc;
      do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
      } while (rc != 0 && errno == EINTR);
      if (rc != 0) {
        error = errno;
        ::close(fd);
        if (mode == DatabaseOpenMode::kCreateNew) ::unlink(path.c_str());
        return nullptr;
      }
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      ::close(fd);
      if (mode == DatabaseOpenMode::kCreateNew) ::unlink(path.c_str());
      return nullptr;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
      error = errno;
      ::close(fd);
      if (mode == DatabaseOpenMode::kCreateNew) ::unlink(path.c_str());
      return nullptr;
    }
    error = 0;
    return std::make_unique<PosixFile>(fd);
  }

  bool Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0; }
};

}  // namespace

std::shared_ptr<DatabaseFileSystem> PosixDatabaseFileSystem() {
  static const auto instance = std::make_shared<PosixFileSystem>();
  return instance;
}

}  // namespace qv
