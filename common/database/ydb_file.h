// The file access under the database engine: positioned reads and writes,
// flushing and the size of one open database file, behind a small interface
// so that tests can put a fault-injecting file in place of the real one.
//
// The POSIX backend opens the file with open(2) and reads and writes with
// pread/pwrite. A file opened for writing holds an exclusive flock(2) lock
// for as long as it stays open: flock locks belong to the open file
// description, so another descriptor of the same file closed elsewhere in the
// process does not drop it, and a second writer is refused. Readers take no
// lock and never block the writer. Only regular files open: a directory, a
// device or a named pipe is refused at once (EISDIR or EINVAL), without
// waiting for a pipe's writer. A DatabaseFile is used by one thread at a
// time; the file system object is stateless and safe to share.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

enum class DatabaseOpenMode {
  kRead,       // existing file, read only
  kWrite,      // existing file, read and write, exclusive writer lock
  kCreateNew,  // new file (fails when it exists), read and write, writer lock
};

class DatabaseFile {
 public:
  virtual ~DatabaseFile() = default;
  // Bytes transferred (fewer at the end of the file), or -1 with errno set.
  virtual ssize_t ReadAt(void* destination, size_t size, uint64_t offset) = 0;
  virtual ssize_t WriteAt(const void* data, size_t size, uint64_t offset) = 0;
  virtual bool Sync() = 0;
  // The file's current size in bytes, or -1.
  virtual int64_t Size() = 0;
};

class DatabaseFileSystem {
 public:
  virtual ~DatabaseFileSystem() = default;
  // The opened file, or null with the system error number in `error`.
  virtual std::unique_ptr<DatabaseFile> Open(const std::string& path, DatabaseOpenMode mode, int& error) = 0;
  virtual bool Remove(const std::string& path) = 0;
};

// The real file system; one shared instance.
std::shared_ptr<DatabaseFileSystem> PosixDatabaseFileSystem();

}  // namespace qv
