#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace qv {

const char* FileKindText(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

const char* FolderKindText(mode_t mode) {
  if (S_ISLNK(mode)) return "it is a symbolic link, which is not followed here";
  if (S_ISDIR(mode)) return nullptr;
  if (S_ISREG(mode)) return "it is a file, not a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a folder";
  if (S_ISSOCK(mode)) return "it is a socket, not a folder";
  return "it is not a folder";
}

namespace {

// Why the part at `name` in `folder` cannot be gone through as a folder, or
// nullptr when it is one (looked at without following a link).
const char* NoFolderReason(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return nullptr;
  return FolderKindText(st.st_mode);
}

// The last part of `path` (the whole of it when it has no "/").
std::string LastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder `name` in `folder`, opened without following a link and
// without waiting on a pipe; `shown` is the path a failure names.
Result<UniqueFd> OpenPartIn(int folder, const std::string& name, const std::string& shown) {
  UniqueFd next(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (next.IsOpen()) return next;
  const int e = errno;
  if (const char* reason = NoFolderReason(folder, name); reason != nullptr && e != ENOENT) {
    return Status(StatusCode::kNotRegularFile, shown, "cannot use the folder", e).WithReason(reason);
  }
  return Status::FromErrno(e, shown, "cannot open the folder");
}

// The names of `relative`: empty parts and "." dropped, ".." refused.
Result<std::vector<std::string>> NamesBelow(const std::string& base, const std::string& relative) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    std::string name = relative.substr(start, slash - start);
    start = slash + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      return Status(StatusCode::kPermission, relative, "cannot use").WithReason("it leads out of " + base);
    }
    names.push_back(std::move(name));
  }
  return names;
}

// Each of the first `count` names opened from the folder before it, starting
// at `folder` (shown as `base`), without following a link (and made, 2770,
// when missing and `create`). The last folder opened.
Result<UniqueFd> WalkFolders(UniqueFd folder, const std::string& base, const std::vector<std::string>& names,
                             std::size_t count, bool create) {
  std::string walked = base;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& name = names[i];
    if (!walked.empty() && walked.back() != '/') walked += '/';
    walked += name;
    bool made = false;
    if (create) {
      if (::mkdirat(folder.Get(), name.c_str(), kSharedFolderMode) == 0) {
        made = true;
      } else if (errno != EEXIST) {
        return Status::FromErrno(errno, walked, "cannot create the folder");
      }
    }
    auto next = OpenPartIn(folder.Get(), name, walked);
    if (!next) return next.GetStatus();
    // The umask may have taken bits away, and mkdir drops set-group-id.
    if (made && ::fchmod(next->Get(), kSharedFolderMode) != 0) {
      return Status::FromErrno(errno, walked, "cannot set the mode of the folder");
    }
    folder = std::move(*next);
  }
  return folder;
}

// `base` opened as it stands, then the first `count` names below it as
// WalkFolders opens them.
Result<UniqueFd> OpenFoldersBeneath(const std::string& base, const std::vector<std::string>& names,
                                    std::size_t count, bool create) {
  UniqueFd folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  if (!folder.IsOpen()) return Status::FromErrno(errno, base, "cannot open the folder");
  return WalkFolders(std::move(folder), base, names, count, create);
}

}  // namespace

Result<UniqueFd> OpenFoldersIn(int folder, const std::string& shown, const std::string& relative, bool create) {
  auto names = NamesBelow(shown, relative);
  if (!names) return names.GetStatus();
  UniqueFd start(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!start.IsOpen()) return Status::FromErrno(errno, shown, "cannot open the folder");
  return WalkFolders(std::move(start), shown, *names, names->size(), create);
}

Status FileSystem::SyncFolderIn(int folder, const std::string& shown) {
  // Some file systems cannot flush a folder; that is not a failure.
  if (::fsync(folder) != 0 && errno != EINVAL) return Status::FromErrno(errno, shown, "cannot flush the folder");
  return {};
}

Status RenameIn(int folder, const std::string& from, const std::string& to) {
  if (::renameat(folder, from.c_str(), folder, to.c_str()) != 0) {
    return Status::FromErrno(errno, to, "cannot rename " + from + " to");
  }
  return {};
}

Status RenameNoReplaceIn(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int e = errno;
  if (e == EEXIST) return Status(StatusCode::kExists, to, "cannot rename " + from + " to", e);
  if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return Status::FromErrno(e, to, "cannot rename " + from + " to");
  // File systems without renameat2: a hard link refuses an existing name
  // too; the old name goes after.
  if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) {
    const int l = errno;
    if (l == EEXIST) return Status(StatusCode::kExists, to, "cannot rename " + from + " to", l);
    return Status::FromErrno(l, to, "cannot link " + from + " to");
  }
  ::unlinkat(fromFolder, from.c_str(), 0);
  return {};
}

std::optional<std::vector<std::string>> NamesIn(int folder) {
  const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return std::nullopt;
  DIR* entries = ::fdopendir(copy);
  if (entries == nullptr) {
    const int error = errno;
    ::close(copy);
    errno = error;
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(entries);
  return names;
}

std::optional<std::string> PathBelowFolder(const std::string& folder, const std::string& path) {
  std::string prefix = folder;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  if (path.size() == prefix.size()) return std::string();
  if (prefix != "/" && path[prefix.size()] != '/') return std::nullopt;
  std::size_t start = prefix.size();
  while (start < path.size() && path[start] == '/') ++start;
  return path.substr(start);
}

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

Status CreateFoldersWithin(FileSystem& files, const std::string& root, const std::string& folder) {
  const std::optional<std::string> below = root.empty() ? std::nullopt : PathBelowFolder(root, folder);
  return below ? files.CreateFoldersBeneath(root, *below) : files.CreateFolders(folder);
}

Status CreateFoldersBeneath(const std::string& base, const std::string& relative) {
  if (base.empty()) return Status(StatusCode::kInvalid, relative, "no folder to create it in");
  auto names = NamesBelow(base, relative);
  if (!names) return names.GetStatus();
  auto folder = OpenFoldersBeneath(base, *names, names->size(), true);
  if (!folder && folder.GetStatus().Code() == StatusCode::kNotFound) {
    // The folder itself is the configured one: made as it stands.
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 && errno == ENOENT) {
      if (Status made = PosixFileSystem()->CreateFolders(base); !made) return made;
      folder = OpenFoldersBeneath(base, *names, names->size(), true);
    }
  }
  if (!folder) return folder.GetStatus();
  return {};
}

Result<UniqueFd> OpenFolderBeneath(const std::string& base, const std::string& relative) {
  auto names = NamesBelow(base, relative);
  if (!names) return names.GetStatus();
  return OpenFoldersBeneath(base, *names, names->size(), false);
}

Result<UniqueFd> OpenFolderIn(int folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return Status(StatusCode::kInvalid, name, "cannot open the folder").WithReason("it is not one name");
  }
  return OpenPartIn(folder, name, name);
}

bool RegularFileIn(int folder, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

Status FileSystem::CreateFoldersBeneath(const std::string& base, const std::string& relative) {
  return qv::CreateFoldersBeneath(base, relative);
}

Status FileSystem::RenameInFolder(int folder, const std::string& from, const std::string& to, bool replace) {
  const std::string fromName = LastPart(from);
  const std::string toName = LastPart(to);
  Status renamed = replace ? RenameIn(folder, fromName, toName) : RenameNoReplaceIn(folder, fromName, folder, toName);
  if (renamed) return renamed;
  // Said with the paths, not only the names.
  return Status(renamed.Code(), to, "cannot rename " + from + " to", renamed.SystemError());
}

namespace {

class PosixFile final : public File {
 public:
  PosixFile(UniqueFd fd, std::string path, bool appendMode, const struct stat& atOpen)
      : fd_(std::move(fd)),
        path_(std::move(path)),
        appendMode_(appendMode),
        sizeAtOpen_(static_cast<std::uint64_t>(atOpen.st_size)),
        identity_{static_cast<std::uint64_t>(atOpen.st_dev), static_cast<std::uint64_t>(atOpen.st_ino)} {}

  Result<std::uint64_t> SizeAtOpen() override { return sizeAtOpen_; }
  Identity IdentityAtOpen() const override { return identity_; }

  Result<std::size_t> ReadAt(void* destination, std::size_t size, std::uint64_t offset) override {
    std::size_t done = 0;
    auto* out = static_cast<char*>(destination);
    while (done < size) {
      const ssize_t n = ::pread(fd_.Get(), out + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::FromErrno(errno, path_, "cannot read");
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  Status WriteAt(const void* data, std::size_t size, std::uint64_t offset) override {
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(data);
    while (done < size) {
      const ssize_t n = ::pwrite(fd_.Get(), in + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::FromErrno(errno, path_, "cannot write");
      }
      if (n == 0) return Status::FromErrno(ENOSPC, path_, "cannot write");
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  Status Append(const void* data, std::size_t size) override {
    // A file opened for appending writes at its end atomically (O_APPEND);
    // another one writes at its present size.
    off_t end = 0;
    if (!appendMode_) {
      auto current = Size();
      if (!current) return current.GetStatus();
      end = static_cast<off_t>(*current);
    }
    ssize_t n;
    do {
      n = appendMode_ ? ::write(fd_.Get(), data, size) : ::pwrite(fd_.Get(), data, size, end);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Status::FromErrno(errno, path_, "cannot append to");
    if (static_cast<std::size_t>(n) != size) {
      return Status(StatusCode::kNoSpace, path_, "cannot append to")
          .WithReason("only " + std::to_string(n) + " of " + std::to_string(size) + " bytes were written");
    }
    return {};
  }

  Status Sync() override {
    if (::fsync(fd_.Get()) != 0) return Status::FromErrno(errno, path_, "cannot flush");
    return {};
  }

  Result<std::uint64_t> Size() override {
    struct stat st {};
    if (::fstat(fd_.Get(), &st) != 0) return Status::FromErrno(errno, path_, "cannot read the size of");
    return static_cast<std::uint64_t>(st.st_size);
  }

  Status Truncate(std::uint64_t size) override {
    int rc;
    do {
      rc = ::ftruncate(fd_.Get(), static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return Status::FromErrno(errno, path_, "cannot cut back");
    return {};
  }

  Result<FileLockResult> LockWrite(bool wait) override {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (;;) {
      if (::fcntl(fd_.Get(), wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return FileLockResult::kLocked;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) return FileLockResult::kBusy;
      return Status::FromErrno(errno, path_, "cannot lock");
    }
  }

  Result<bool> StillAt(const std::string& path) override {
    struct stat open {};
    struct stat named {};
    if (::fstat(fd_.Get(), &open) != 0) return Status::FromErrno(errno, path_, "cannot examine");
    if (::lstat(path.c_str(), &named) != 0) {
      if (errno == ENOENT) return false;
      return Status::FromErrno(errno, path, "cannot examine");
    }
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
  }

  const std::string& Path() const override { return path_; }

 private:
  UniqueFd fd_;
  std::string path_;
  bool appendMode_;
  std::uint64_t sizeAtOpen_;
  Identity identity_;
};

class Posix final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, const FileOpenOptions& options) override {
    if (path.empty()) return Status(StatusCode::kInvalid, path, "no file name to open");
    // O_NONBLOCK: opening a named pipe would otherwise wait for its other end
    // (forever); the type is checked below and the flag cleared.
    int flags = O_CLOEXEC | O_NONBLOCK;
    const bool beneath = !options.beneath.empty();
    if (!options.followLinks || beneath) flags |= O_NOFOLLOW;
    // The folder the name is opened in, and the name: the path itself from
    // the working folder, or its last part from the folder reached below
    // `beneath` without a link.
    UniqueFd folder;
    int at = AT_FDCWD;
    std::string name = path;
    if (options.folder >= 0) {
      flags |= O_NOFOLLOW;
      at = options.folder;
      const std::size_t slash = path.find_last_of('/');
      name = slash == std::string::npos ? path : path.substr(slash + 1);
      if (name.empty() || name == "." || name == "..") {
        return Status(StatusCode::kNotRegularFile, path, "cannot open").WithReason(FileKindText(S_IFDIR));
      }
    } else if (beneath) {
      const auto below = PathBelowFolder(options.beneath, path);
      if (!below) {
        return Status(StatusCode::kInvalid, path, "cannot open").WithReason("it is not below " + options.beneath);
      }
      auto names = NamesBelow(options.beneath, *below);
      if (!names) return names.GetStatus().Context("cannot open " + path);
      if (names->empty()) {
        return Status(StatusCode::kNotRegularFile, path, "cannot open").WithReason(FileKindText(S_IFDIR));
      }
      auto opened = OpenFoldersBeneath(options.beneath, *names, names->size() - 1, false);
      if (!opened) return opened.GetStatus();
      folder = std::move(*opened);
      at = folder.Get();
      name = names->back();
    }
    bool mayCreate = false;
    switch (options.mode) {
      case FileOpenMode::kRead: flags |= O_RDONLY; break;
      case FileOpenMode::kReadWrite: flags |= O_RDWR; break;
      case FileOpenMode::kCreateNew: flags |= O_RDWR; mayCreate = true; break;
      case FileOpenMode::kCreateOrOpen: flags |= O_RDWR; mayCreate = true; break;
      case FileOpenMode::kAppend: flags |= O_WRONLY | O_APPEND; mayCreate = true; break;
      case FileOpenMode::kReadAppend: flags |= O_RDWR | O_APPEND; break;
    }
    if (options.writeThrough) flags |= O_DSYNC;
    UniqueFd fd;
    bool created = false;
    if (mayCreate) {
      fd.Reset(::openat(at, name.c_str(), flags | O_CREAT | O_EXCL, options.createMode));
      if (fd.IsOpen()) {
        created = true;
      } else if (errno != EEXIST || options.mode == FileOpenMode::kCreateNew) {
        return OpenFailure(errno, at, name, path, options);
      }
    }
    if (!fd.IsOpen()) {
      fd.Reset(::openat(at, name.c_str(), flags));
      if (!fd.IsOpen()) return OpenFailure(errno, at, name, path, options);
    }
    const auto undo = [&](Status status) -> Result<std::unique_ptr<File>> {
      fd.Close();
      if (created) ::unlinkat(at, name.c_str(), 0);
      return status;
    };
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return undo(Status::FromErrno(errno, path, "cannot examine"));
    if (!S_ISREG(st.st_mode)) return undo(Status(StatusCode::kNotRegularFile, path, "cannot open").WithReason(FileKindText(st.st_mode)));
    if (created && ::fchmod(fd.Get(), options.createMode) != 0) {
      return undo(Status::FromErrno(errno, path, "cannot set the mode of"));
    }
    if (options.writerLock) {
      int rc;
      do {
        rc = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
      } while (rc != 0 && errno == EINTR);
      if (rc != 0) {
        const int e = errno;
        return undo(e == EWOULDBLOCK
                        ? Status(StatusCode::kBusy, path, "cannot lock", e).WithReason("another writer has it open")
                        : Status::FromErrno(e, path, "cannot lock"));
      }
    }
    // Only regular files get here, and O_NONBLOCK changes nothing for them;
    // it is cleared all the same, so the descriptor behaves as any other.
    // (An append pass of many small files is where the two calls show.)
    if (!options.keepNonBlocking) {
      const int status = ::fcntl(fd.Get(), F_GETFL);
      if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        return undo(Status::FromErrno(errno, path, "cannot set up"));
      }
    }
    const bool appendMode = options.mode == FileOpenMode::kAppend || options.mode == FileOpenMode::kReadAppend;
    return std::unique_ptr<File>(
        std::make_unique<PosixFile>(std::move(fd), path, appendMode, st));
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return Status::FromErrno(errno, to, "cannot rename " + from + " to");
    return {};
  }

  Status RenameNoReplace(const std::string& from, const std::string& to) override {
    return RenameNoReplaceIn(AT_FDCWD, from, AT_FDCWD, to);
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return Status::FromErrno(errno, path, "cannot remove");
    return {};
  }

  Status SyncFolder(const std::string& folder) override {
    const std::string name = folder.empty() ? std::string(".") : folder;
    UniqueFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.IsOpen()) return Status::FromErrno(errno, name, "cannot open the folder");
    // Some file systems cannot flush a folder; that is not a failure.
    if (::fsync(fd.Get()) != 0 && errno != EINVAL) return Status::FromErrno(errno, name, "cannot flush the folder");
    return {};
  }

  Result<FileInfo> Stat(const std::string& path) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Status::FromErrno(errno, path, "cannot examine");
    FileInfo info;
    info.kind = S_ISREG(st.st_mode)   ? FileInfo::Kind::kRegular
                : S_ISDIR(st.st_mode) ? FileInfo::Kind::kFolder
                : S_ISLNK(st.st_mode) ? FileInfo::Kind::kLink
                                      : FileInfo::Kind::kOther;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.mode = st.st_mode & 07777;
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    return info;
  }

  Status CreateFolders(const std::string& path) override {
    if (path.empty()) return Status(StatusCode::kInvalid, path, "no folder name");
    std::string done;
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t slash = path.find('/', start);
      const std::size_t end = slash == std::string::npos ? path.size() : slash;
      done = path.substr(0, end);
      start = end + 1;
      if (done.empty() || done == "." || done == "..") {
        if (slash == std::string::npos) break;
        continue;
      }
      if (::mkdir(done.c_str(), kSharedFolderMode) == 0) {
        // The umask may have taken bits away, and mkdir drops set-group-id.
        if (::chmod(done.c_str(), kSharedFolderMode) != 0) {
          return Status::FromErrno(errno, done, "cannot set the mode of the folder");
        }
      } else if (errno != EEXIST) {
        return Status::FromErrno(errno, done, "cannot create the folder");
      }
      if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Status::FromErrno(errno, path, "cannot examine the folder");
    if (!S_ISDIR(st.st_mode)) {
      return Status(StatusCode::kNotRegularFile, path, "cannot use the folder").WithReason("it is not a folder");
    }
    return {};
  }

 private:
  static Status OpenFailure(int errorNumber, int at, const std::string& name, const std::string& path,
                            const FileOpenOptions& options) {
    // O_NOFOLLOW answers ELOOP for a link at the path.
    if (errorNumber == ELOOP && (!options.followLinks || !options.beneath.empty() || options.folder >= 0)) {
      return Status(StatusCode::kNotRegularFile, path, "cannot open", errorNumber)
          .WithReason("it is a symbolic link, which is not followed here");
    }
    // A named pipe without a reader answers ENXIO to a write-only open that
    // does not block (and so may a device): refused like any other non-file.
    struct stat st {};
    if (errorNumber == ENXIO && ::fstatat(at, name.c_str(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
      return Status(StatusCode::kNotRegularFile, path, "cannot open", errorNumber).WithReason(FileKindText(st.st_mode));
    }
    // A folder opened for writing fails in open(2) itself: say so in the
    // words a folder opened for reading gets.
    if (errorNumber == EISDIR) {
      return Status(StatusCode::kNotRegularFile, path, "cannot open", errorNumber).WithReason(FileKindText(S_IFDIR));
    }
    return Status::FromErrno(errorNumber, path, "cannot open");
  }
};

}  // namespace

std::shared_ptr<FileSystem> PosixFileSystem() {
  static const auto instance = std::make_shared<Posix>();
  return instance;
}

Result<std::unique_ptr<File>> AdoptRegularFile(UniqueFd fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return Status::FromErrno(errno, path, "cannot examine");
  if (!S_ISREG(st.st_mode)) {
    return Status(StatusCode::kNotRegularFile, path, "cannot open").WithReason(FileKindText(st.st_mode));
  }
  const int status = ::fcntl(fd.Get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    return Status::FromErrno(errno, path, "cannot set up");
  }
  const int mode = status & O_ACCMODE;
  return std::unique_ptr<File>(
      std::make_unique<PosixFile>(std::move(fd), path, (status & O_APPEND) != 0 && mode != O_RDONLY, st));
}

Result<std::vector<std::uint8_t>> ReadWholeFile(FileSystem& fileSystem, const std::string& path,
                                                std::uint64_t limit, bool followLinks, int folder) {
  FileOpenOptions options;
  options.followLinks = followLinks;
  options.folder = folder;
  auto file = fileSystem.Open(path, options);
  if (!file) return file.GetStatus();
  auto size = (*file)->Size();
  if (!size) return size.GetStatus();
  const auto tooLarge = [&](std::uint64_t bytes, const char* more) {
    return Status(StatusCode::kTooLarge, path, "cannot read")
        .WithReason("it holds " + std::to_string(bytes) + more + " bytes, more than the " + std::to_string(limit) +
                    " allowed");
  };
  if (*size > limit) return tooLarge(*size, "");
  // Read to the end, not to the stated size: a file may have grown since,
  // and pseudo-files (/proc) state a size of 0.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::uint64_t>(*size, 4096)));
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) {
      if (used > limit) return tooLarge(used, " or more");
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() * 2, limit + 1)));
    }
    auto read = (*file)->ReadAt(bytes.data() + used, bytes.size() - used, used);
    if (!read) return read.GetStatus();
    if (*read == 0) break;
    used += *read;
  }
  if (used > limit) return tooLarge(used, " or more");
  bytes.resize(used);
  return bytes;
}

}  // namespace qv

namespace qv {

Status SyncFileSystemOf(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.IsOpen()) return Status::FromErrno(errno, path, "cannot open");
  if (::syncfs(fd.Get()) != 0) return Status::FromErrno(errno, path, "cannot flush the file system of");
  return {};
}

bool SameFilePath(const std::string& a, const std::string& b) {
  if (a == b) return true;
  namespace fs = std::filesystem;
  if (fs::path(a).lexically_normal() == fs::path(b).lexically_normal()) return true;
  std::error_code error;
  return fs::equivalent(a, b, error);
}

}  // namespace qv
