#include "platform/root_only_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "platform/unique_fd.h"

namespace qv {
namespace {

constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

Status Refused(StatusCode code, const std::filesystem::path& path, const std::string& why) {
  return Status(code, path.string(), "cannot trust").WithReason(path.string() + " " + why);
}

// Why an open of `path` failed, in the words of the check.
Status OpenFailed(int error, const std::filesystem::path& path) {
  if (error == ENOENT) return Refused(StatusCode::kNotFound, path, "does not exist");
  if (error == ELOOP) return Refused(StatusCode::kNotRegularFile, path, "is a symbolic link");
  return Status::FromErrno(error, path.string(), "cannot open");
}

// The owner and the write bits of an open file or folder. `stickyPasses`:
// a folder of root's with the sticky bit passes though others may write.
Status CheckOne(const struct stat& info, const std::filesystem::path& path, bool folder, bool stickyPasses) {
  if (S_ISLNK(info.st_mode)) return Refused(StatusCode::kNotRegularFile, path, "is a symbolic link");
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
    return Refused(StatusCode::kNotRegularFile, path, folder ? "is not a folder" : "is not a regular file");
  }
  if (info.st_uid != 0) {
    return Refused(StatusCode::kPermission, path, "is owned by uid " + std::to_string(info.st_uid) + ", not by root");
  }
  if ((info.st_mode & kWritableByOthers) == 0) return {};
  if (folder && stickyPasses && (info.st_mode & S_ISVTX) != 0) return {};
  const std::string who = (info.st_mode & S_IWOTH) != 0 ? "anyone" : "its group";
  return Refused(StatusCode::kPermission, path,
                 folder ? "is a folder that " + who + " can change" : "can be changed by " + who);
}

struct OpenFolder {
  std::filesystem::path path;
  UniqueFd fd;
  struct stat info {};
};

// The folders from "/" down to `folder` (resolved, absolute), each opened
// below the one before without following a link.
Result<std::vector<OpenFolder>> OpenFolders(const std::filesystem::path& folder) {
  std::vector<OpenFolder> chain;
  OpenFolder root;
  root.path = folder.root_path();
  root.fd.Reset(::open(root.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.fd.IsOpen()) return OpenFailed(errno, root.path);
  chain.push_back(std::move(root));
  for (const std::filesystem::path& part : folder.relative_path()) {
    if (part.empty()) continue;
    OpenFolder next;
    next.path = chain.back().path / part;
    // O_PATH with O_NOFOLLOW opens a link itself: its type is read below.
    next.fd.Reset(::openat(chain.back().fd.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!next.fd.IsOpen()) return OpenFailed(errno, next.path);
    chain.push_back(std::move(next));
  }
  for (OpenFolder& held : chain) {
    if (::fstat(held.fd.Get(), &held.info) != 0) return Status::FromErrno(errno, held.path.string(), "cannot examine");
  }
  return chain;
}

}  // namespace

Result<std::string> ReadRootOnlyFile(const std::filesystem::path& file, std::size_t maxBytes) {
  const std::filesystem::path absolute = std::filesystem::absolute(file).lexically_normal();
  if (!absolute.has_filename()) return Refused(StatusCode::kNotRegularFile, absolute, "is not a regular file");
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(absolute.parent_path(), error);
  if (error) return Status::FromErrno(error.value(), absolute.parent_path().string(), "cannot resolve");
  Result<std::vector<OpenFolder>> chain = OpenFolders(folder);
  if (!chain) return chain.GetStatus();
  // From the file's own folder up to "/": the first that fails is named.
  for (size_t k = chain->size(); k-- > 0;) {
    const OpenFolder& held = (*chain)[k];
    const bool own = k + 1 == chain->size();
    if (Status checked = CheckOne(held.info, held.path, true, !own); !checked) return checked;
  }
  // Opened once, below the checked folder: a link is refused (ELOOP), a
  // named pipe opens without waiting and fails the type check.
  UniqueFd fd(::openat(chain->back().fd.Get(), absolute.filename().c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.IsOpen()) return OpenFailed(errno, absolute);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Status::FromErrno(errno, absolute.string(), "cannot examine");
  if (Status checked = CheckOne(info, absolute, false, false); !checked) return checked;
  std::string text;
  if (maxBytes == 0) return text;
  if (info.st_size > 0 && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    return Refused(StatusCode::kTooLarge, absolute, "is larger than " + std::to_string(maxBytes) + " bytes");
  }
  // Read to the end from this handle, one byte past the limit at most, so a
  // file that grew after fstat is refused rather than cut.
  text.resize(maxBytes + 1);
  size_t have = 0;
  while (have < text.size()) {
    const ssize_t got = ::read(fd.Get(), text.data() + have, text.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Status::FromErrno(errno, absolute.string(), "cannot read");
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  if (have > maxBytes) {
    return Refused(StatusCode::kTooLarge, absolute, "is larger than " + std::to_string(maxBytes) + " bytes");
  }
  text.resize(have);
  return text;
}

Status CheckOnlyRootCanChange(const std::filesystem::path& file) {
  Result<std::string> read = ReadRootOnlyFile(file, 0);
  return read ? Status() : read.GetStatus();
}

}  // namespace qv
