#include "platform/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace qv {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  auto folder = target.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// A name that no other writer of this process or another one picks: the
// target's name behind a dot (hidden from listings) with the process id, a
// counter and a random part.
std::filesystem::path TemporaryName(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  // Built by appending: GCC 12 at -O3 reports a false overlap (-Wrestrict)
  // for a literal prepended to a temporary string.
  std::string name(1, '.');
  name += target.filename().string();
  name += ".tmp-";
  name += std::to_string(::getpid());
  name += '-';
  name += std::to_string(counter.fetch_add(1));
  name += '-';
  name += std::to_string(random() & 0xFFFFFF);
  return target.parent_path() / name;
}

std::string ErrorText(int errorNumber) { return std::strerror(errorNumber); }

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, AtomicFileOptions options)
    : target_(std::move(target)), options_(options) {}

AtomicFile::~AtomicFile() { Abort(); }

bool AtomicFile::Fail(const std::string& what, int errorNumber) {
  failed_ = true;
  error_ = what + ": " + ErrorText(errorNumber);
  return false;
}

bool AtomicFile::Open() {
  if (fd_ >= 0) return true;
  if (target_.filename().empty()) {
    failed_ = true;
    error_ = "no file name in " + target_.string();
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = TemporaryName(target_);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, options_.mode);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = std::move(candidate);
      if (options_.exactMode && ::fchmod(fd_, options_.mode) != 0) {
        const int e = errno;
        Abort();
        return Fail("cannot set the mode of " + temporary_.string(), e);
      }
      failed_ = false;
      return true;
    }
    if (errno != EEXIST) return Fail("cannot create a file in " + FolderOf(target_).string(), errno);
  }
  return Fail("cannot find a free temporary name in " + FolderOf(target_).string(), EEXIST);
}

bool AtomicFile::Write(std::string_view bytes) {
  if (fd_ < 0 || failed_) {
    if (error_.empty()) error_ = "the file is not open";
    failed_ = true;
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write " + temporary_.string(), errno);
    }
    if (n == 0) return Fail("cannot write " + temporary_.string(), EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

AtomicFileStatus AtomicFile::Commit(AtomicCommitMode mode) {
  // Every failure removes the temporary file.
  const auto failed = [this](const std::string& what, int errorNumber) {
    Fail(what, errorNumber);
    Abort();
    return AtomicFileStatus::kFailed;
  };
  const auto exists = [this] {
    failed_ = true;
    error_ = target_.string() + " exists";
    Abort();
    return AtomicFileStatus::kExists;
  };

  if (fd_ < 0 && !failed_) Open();
  if (fd_ < 0 || failed_) {
    if (error_.empty()) error_ = "the file is not open";
    Abort();
    return AtomicFileStatus::kFailed;
  }
  if (::fsync(fd_) != 0) return failed("cannot flush " + temporary_.string(), errno);
  const int closeResult = ::close(fd_);
  fd_ = -1;
  if (closeResult != 0) return failed("cannot close " + temporary_.string(), errno);

  if (mode == AtomicCommitMode::kReplace) {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      return failed("cannot rename into " + target_.string(), errno);
    }
  } else {
    bool useLink = options_.noReplaceMethod == AtomicFileOptions::NoReplaceMethod::kLinkOnly;
    if (!useLink) {
      if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        const int e = errno;
        if (e == EEXIST) return exists();
        if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return failed("cannot rename into " + target_.string(), e);
        useLink = true;
      }
    }
    if (useLink) {
      // A hard link fails when the name exists; the temporary name goes after.
      if (::link(temporary_.c_str(), target_.c_str()) != 0) {
        const int e = errno;
        if (e == EEXIST) return exists();
        return failed("cannot link into " + target_.string(), e);
      }
      ::unlink(temporary_.c_str());
    }
  }
  temporary_.clear();
  published_ = true;
  if (!SyncFolder(FolderOf(target_))) {
    // The data is in place; only the folder's flush failed. Report it, since
    // a crash now could still lose the new name.
    error_ = "cannot flush the folder of " + target_.string();
    return AtomicFileStatus::kFailed;
  }
  return AtomicFileStatus::kOk;
}

void AtomicFile::Abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

namespace {

AtomicFileStatus WriteWhole(const std::filesystem::path& target, std::string_view bytes, std::string* error,
                            AtomicFileOptions options, AtomicCommitMode mode) {
  AtomicFile file(target, options);
  AtomicFileStatus status = AtomicFileStatus::kFailed;
  if (file.Open() && file.Write(bytes)) {
    status = file.Commit(mode);
  } else {
    file.Abort();
  }
  if (error != nullptr) *error = status == AtomicFileStatus::kOk ? std::string() : file.Error();
  return status;
}

}  // namespace

AtomicFileStatus WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                     std::string* error, AtomicFileOptions options) {
  return WriteWhole(target, bytes, error, options, AtomicCommitMode::kReplace);
}

AtomicFileStatus PublishFileNoReplace(const std::filesystem::path& target, std::string_view bytes,
                                      std::string* error, AtomicFileOptions options) {
  return WriteWhole(target, bytes, error, options, AtomicCommitMode::kNoReplace);
}

bool SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  ::close(fd);
  return ok;
}

}  // namespace qv
