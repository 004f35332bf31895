// File and FileSystem: every file the system reads, writes or appends to goes
// through this seam. PosixFileSystem() is the real one; tests wrap it in a
// fault-injecting double (tests/support/faulty_file_system.h) that fails the
// k-th write or flush, so each writer can show that a failure is answered as
// one and leaves the old file whole.
//
// What the seam does once for all callers:
//  - Opens never block: a named pipe at a path does not wait for a writer.
//    Whatever is not a regular file (a folder, device, pipe or socket) is
//    refused at once with kNotRegularFile.
//  - With `followLinks` off, a symbolic link at the path is refused
//    (kNotRegularFile) instead of followed, so a link planted in a shared
//    folder cannot redirect a write.
//  - With `beneath` set (a folder the path starts with), no link is followed
//    after that folder either: a link at any folder on the way is refused
//    like one at the name, and so is anything else that is no folder there.
//    Each part is opened from the folder opened before it, so a part swapped
//    for a link meanwhile is refused, not followed. What the system writes
//    under the data folder and beside a database is opened this way.
//  - A file it creates gets exactly `createMode` (0660 by default), whatever
//    the process's umask, and folders it creates 2770: the group shares what
//    the system keeps under the data folder and beside a database.
//  - `writerLock` takes an exclusive flock(2) lock that lasts as long as the
//    file stays open; a second writer is refused (kBusy) instead of waiting.
//
// A File is used by one thread at a time, except that several threads may
// read it (ReadAt) at once: the real one reads with pread(2), and the
// doubles pass reads through. The file system objects are stateless (the
// doubles guard their counters) and safe to share.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/unique_fd.h"

namespace qv {

enum class FileOpenMode {
  kRead,          // an existing file, read only
  kReadWrite,     // an existing file, read and write
  kCreateNew,     // a new file, read and write; kExists when the name is taken
  kCreateOrOpen,  // read and write; created when missing
  kAppend,        // write only, every write at the end; created when missing
  kReadAppend,    // an existing file, read anywhere, every write at the end
};

struct FileOpenOptions {
  FileOpenMode mode = FileOpenMode::kRead;
  bool followLinks = true;
  bool writerLock = false;
  mode_t createMode = 0660;
  // Every write reaches the disk before it returns (O_DSYNC).
  bool writeThrough = false;
  // Leaves O_NONBLOCK set on the regular file opened (where it changes
  // nothing) instead of clearing it: two system calls fewer per open.
  bool keepNonBlocking = false;
  // Non-empty: the folder `path` lies below (its leading text). The folder
  // is taken as it stands; every part after it is resolved without
  // following a link ("." skipped, ".." refused), the last one included.
  std::string beneath;
  // Non-negative: a folder opened before (OpenFolderBeneath) that holds the
  // file. Only the path's last part is opened in it, without following a
  // link, in place of resolving the path: the writer of many files in one
  // folder resolves the folder once.
  int folder = -1;
};

enum class FileLockResult { kLocked, kBusy };

class File {
 public:
  virtual ~File() = default;
  // Bytes read: fewer than `size` only at the end of the file.
  virtual Result<std::size_t> ReadAt(void* destination, std::size_t size, std::uint64_t offset) = 0;
  // Writes all `size` bytes or fails (a failure may have written part).
  virtual Status WriteAt(const void* data, std::size_t size, std::uint64_t offset) = 0;
  // One write(2) at the end of the file; a short write is a failure (kIo or
  // kNoSpace) and the caller cuts the file back.
  virtual Status Append(const void* data, std::size_t size) = 0;
  virtual Status Sync() = 0;
  virtual Result<std::uint64_t> Size() = 0;
  // The size the file had when it was opened (no system call where the
  // open already learnt it); the current size only for a file that nobody
  // else writes.
  virtual Result<std::uint64_t> SizeAtOpen() { return Size(); }
  // The device and inode of the file that was opened (learnt by the open;
  // no system call), so a caller that remembers a file can tell it from
  // one put in its place since. 0, 0 where the file system cannot say.
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
  };
  virtual Identity IdentityAtOpen() const { return {}; }
  virtual Status Truncate(std::uint64_t size) = 0;
  // An open-file-description write lock over the whole file (F_OFD_SETLK);
  // it belongs to this open file, not to the process, and goes when the
  // File is destroyed. `wait` blocks until the lock is free.
  virtual Result<FileLockResult> LockWrite(bool wait) = 0;
  // Whether this open file is still the one at `path` (same device and
  // inode): false after another process renamed or removed it.
  virtual Result<bool> StillAt(const std::string& path) = 0;
  virtual const std::string& Path() const = 0;
};

struct FileInfo {
  enum class Kind { kRegular, kFolder, kLink, kOther };
  Kind kind = Kind::kOther;
  std::uint64_t size = 0;
  mode_t mode = 0;  // permission bits
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Result<std::unique_ptr<File>> Open(const std::string& path, const FileOpenOptions& options) = 0;
  // Replaces `to` when it exists.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // kExists, with both files unchanged, when `to` exists.
  virtual Status RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // Flushes a folder's entries after a rename, a creation or a removal in it.
  virtual Status SyncFolder(const std::string& folder) = 0;
  // The same for a folder held open (`folder`, shown as `shown`): flushed by
  // its descriptor, never looked up by its path again. The real file
  // system's by default.
  virtual Status SyncFolderIn(int folder, const std::string& shown);
  // What is at the path; a link is reported as a link (not followed).
  virtual Result<FileInfo> Stat(const std::string& path) = 0;
  // Creates the folder and any missing parents with mode 2770; ok when the
  // folder exists already.
  virtual Status CreateFolders(const std::string& path) = 0;
  // Creates the folders of `relative` below `base` (each 2770); ok when they
  // exist. `base` is taken as it stands (made as CreateFolders does when
  // missing: it is a configured folder); below it a symbolic
  // link, or anything other than a folder, at any part is refused
  // (kNotRegularFile, saying which part) and nothing below it is made.
  // ".." is refused (kPermission). The real file system's by default.
  virtual Status CreateFoldersBeneath(const std::string& base, const std::string& relative);
  // Renames the last part of `from` to the last part of `to`, both names in
  // the open folder `folder` (held by the caller), so what is renamed stays
  // in the folder that was reached whatever happens to its path meanwhile; a
  // link at either name is renamed, never followed. The paths name the files
  // in messages (and tell a double which files they are). `replace` false:
  // kExists, both files as they were, when `to` is taken. The real file
  // system's by default.
  virtual Status RenameInFolder(int folder, const std::string& from, const std::string& to, bool replace);
};

// The real file system; one shared instance.
std::shared_ptr<FileSystem> PosixFileSystem();

// Why what has the type bits of `mode` is no regular file ("it is a named
// pipe, not a file"), for the reasons of refusals.
const char* FileKindText(mode_t mode);
// Why what has the type bits of `mode` cannot be gone through as a folder
// ("it is a file, not a folder", "it is a symbolic link, which is not
// followed here"); nullptr for a folder.
const char* FolderKindText(mode_t mode);

// A File of the real file system over a descriptor opened elsewhere (by a
// resolution the seam's Open does not make, as below a folder): refused with
// kNotRegularFile, the descriptor closed, unless it is a regular file; its
// O_NONBLOCK is cleared. `path` is the name its messages give.
Result<std::unique_ptr<File>> AdoptRegularFile(UniqueFd fd, const std::string& path);

// The folders of `relative` created below `base` on the real file system,
// as FileSystem::CreateFoldersBeneath.
Status CreateFoldersBeneath(const std::string& base, const std::string& relative);

// The folder at `relative` below `base`, opened as Open with `beneath`
// resolves it (no link followed after `base`, anything that is no folder
// refused; kNotFound when a part is missing), for FileOpenOptions::folder
// and for looking at names in it.
Result<UniqueFd> OpenFolderBeneath(const std::string& base, const std::string& relative);

// The folder `name` (one part: no "/", not "." or "..") in the open folder
// `folder`, opened without following a link; refused as OpenFolderBeneath
// refuses a part.
Result<UniqueFd> OpenFolderIn(int folder, const std::string& name);

// The folders of `relative` below the open folder `folder` (shown in
// messages as `shown`), each opened from the one before without following a
// link (made, 2770, when missing and `create`), as OpenFolderBeneath walks
// them; the last one opened. An empty `relative` opens `folder` again.
Result<UniqueFd> OpenFoldersIn(int folder, const std::string& shown, const std::string& relative, bool create);

// Renames `from` to `to`, both names in the open folder `folder`, replacing
// `to` (a link there is replaced, never followed): what is renamed stays in
// the folder that was opened, whatever happens to its path meanwhile.
Status RenameIn(int folder, const std::string& from, const std::string& to);

// Renames `from` in the open folder `fromFolder` to `to` in the open folder
// `toFolder` (AT_FDCWD: the working folder) without replacing anything at
// `to` (kExists); names are taken in the folders opened, whatever happens
// to their paths meanwhile.
Status RenameNoReplaceIn(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// The names in the open folder `folder` ("." and ".." left out); nullopt,
// with errno set, when its entries cannot be read.
std::optional<std::vector<std::string>> NamesIn(int folder);

// A regular file (not a link) at `name` in the open folder `folder`.
bool RegularFileIn(int folder, const std::string& name);

// What `path` names below `folder` ("a/b" of "/x/a/b" below "/x" or "/x/"),
// or nullopt when `path` does not start with `folder` as a whole folder.
std::optional<std::string> PathBelowFolder(const std::string& folder, const std::string& path);

// The folder part of `path`: what comes before its last "/" ("/x" of
// "/x/a", "/" of "/a", "" of a bare name).
std::string FolderPart(const std::string& path);

// The folders of `folder` made on `files`: below `root` as
// CreateFoldersBeneath makes them (no link followed) when `folder` lies
// below it, else as CreateFolders (a folder configured elsewhere, taken as
// the administrator set it). An empty `root` is no folder to lie below.
Status CreateFoldersWithin(FileSystem& files, const std::string& root, const std::string& folder);

// Reads a whole regular file of at most `limit` bytes (kTooLarge above it,
// without reading it). With `followLinks` off a link at the path is refused
// (kNotRegularFile) instead of followed. With `folder` (an open folder) the
// path's last part is opened in it, as FileOpenOptions::folder says.
Result<std::vector<std::uint8_t>> ReadWholeFile(FileSystem& fileSystem, const std::string& path,
                                                std::uint64_t limit, bool followLinks = true, int folder = -1);

// Whether two paths name one file: equal once normalised ("a/./b" and
// "a/b"), or the same existing file however reached (links, ".."). Paths that
// do not exist compare by their text alone.
bool SameFilePath(const std::string& a, const std::string& b);

// Flushes everything written to the file system that holds `path` (one
// syncfs(2)): the end of a pass of many small appends that need not reach
// the disk one by one.
Status SyncFileSystemOf(const std::string& path);

// The permission bits of what the system creates under the data folder and
// beside a database.
inline constexpr mode_t kSharedFileMode = 0660;
inline constexpr mode_t kSharedFolderMode = 02770;

}  // namespace qv
