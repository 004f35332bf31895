// Resolution below a trusted folder: openat2(2) with RESOLVE_BENEATH, or the
// same rules part by part where the kernel refuses that call.
#include "platform/beneath_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>

namespace qv {
namespace {

// Symbolic links followed in one resolution at most, as the kernel's own
// bound (ELOOP beyond).
constexpr int kMaxLinks = 40;

std::string Shown(const std::filesystem::path& root, const std::vector<std::string>& parts) {
  std::string text = root.string();
  for (const std::string& part : parts) {
    if (text.empty() || text.back() != '/') text += '/';
    text += part;
  }
  return text;
}

Status Leaves(const std::filesystem::path& root, const std::string& shown, const char* what) {
  return Status(StatusCode::kPermission, shown, what, EXDEV).WithReason("it leads out of " + root.string());
}

Status CheckParts(const std::vector<std::string>& parts, const std::string& shown, const char* what) {
  for (const std::string& part : parts) {
    if (part.empty() || part.find('/') != std::string::npos || part.find('\0') != std::string::npos) {
      return Status(StatusCode::kInvalid, shown, what).WithReason("a part of the path is empty or holds a \"/\"");
    }
  }
  return {};
}

// openat2(2) below `rootFd`; -1 with errno otherwise.
int KernelOpen(int rootFd, const std::vector<std::string>& parts, int flags) {
  std::string relative;
  for (const std::string& part : parts) {
    if (!relative.empty()) relative += '/';
    relative += part;
  }
  if (relative.empty()) relative = ".";
  struct open_how how {};
  how.flags = static_cast<__u64>(flags);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how));
}

// The parts of a link's target, in order ("a//b/" gives "a", "b", "").
std::vector<std::string> TargetParts(const std::string& target) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (true) {
    const std::size_t slash = target.find('/', at);
    std::string part = target.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (!part.empty() || slash == std::string::npos) parts.push_back(std::move(part));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  return parts;
}

// The same rules as RESOLVE_BENEATH, one part at a time below `rootFd`: the
// folders reached are held open (the innermost last), so ".." is a step back
// among them, never a lookup that could climb out.
Result<UniqueFd> WalkOpen(const std::filesystem::path& root, int rootFd, const std::vector<std::string>& parts,
                          int flags, const std::string& shown, const char* what) {
  std::vector<UniqueFd> folders;
  const auto current = [&] { return folders.empty() ? rootFd : folders.back().Get(); };
  const auto openHere = [&](const char* name) -> Result<UniqueFd> {
    UniqueFd fd(::openat(current(), name, flags | O_NOFOLLOW));
    if (!fd.IsOpen()) return Status::FromErrno(errno, shown, what);
    return fd;
  };
  std::deque<std::string> pending(parts.begin(), parts.end());
  if (pending.empty()) return openHere(".");
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    if (name.empty() || name == "." || name == "..") {
      if (name == "..") {
        if (folders.empty()) return Leaves(root, shown, what);
        folders.pop_back();
      }
      if (last) return openHere(".");
      continue;
    }
    struct stat st {};
    if (::fstatat(current(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return Status::FromErrno(errno, shown, what);
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks) return Status::FromErrno(ELOOP, shown, what);
      std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
      const ssize_t length = ::readlinkat(current(), name.c_str(), target.data(), target.size());
      if (length < 0) return Status::FromErrno(errno, shown, what);
      if (static_cast<std::size_t>(length) >= target.size()) {
        return Status::FromErrno(ENAMETOOLONG, shown, what);  // it grew since fstatat
      }
      target.resize(static_cast<std::size_t>(length));
      if (target.empty()) return Status::FromErrno(ENOENT, shown, what);
      if (target.front() == '/') return Leaves(root, shown, what);
      const std::vector<std::string> more = TargetParts(target);
      pending.insert(pending.begin(), more.begin(), more.end());
      continue;
    }
    if (last) return openHere(name.c_str());
    if (!S_ISDIR(st.st_mode)) return Status::FromErrno(ENOTDIR, shown, what);
    // O_NOFOLLOW: a folder swapped for a link since fstatat is refused.
    UniqueFd next(::openat(current(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.IsOpen()) return Status::FromErrno(errno, shown, what);
    folders.push_back(std::move(next));
  }
  return openHere(".");  // not reached: the last part returns above
}

Result<UniqueFd> ResolveBeneath(const std::filesystem::path& root, const std::vector<std::string>& parts, int flags,
                                BeneathResolution resolution, const std::string& shown, const char* what) {
  if (Status checked = CheckParts(parts, shown, what); !checked.IsOk()) return checked;
  UniqueFd rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd.IsOpen()) return Status::FromErrno(errno, root.string(), "cannot open the folder");
  if (resolution == BeneathResolution::kKernelFirst) {
    UniqueFd fd(KernelOpen(rootFd.Get(), parts, flags));
    if (fd.IsOpen()) return fd;
    const int error = errno;
    if (error == EXDEV) return Leaves(root, shown, what);
    // ENOSYS: no openat2; EPERM: a seccomp filter refuses it; EAGAIN: a
    // rename raced the kernel's ".." check. The walk answers all three.
    if (error != ENOSYS && error != EPERM && error != EAGAIN) return Status::FromErrno(error, shown, what);
  }
  return WalkOpen(root, rootFd.Get(), parts, flags, shown, what);
}

}  // namespace

Result<std::unique_ptr<File>> OpenFileBeneath(const std::filesystem::path& root, const std::vector<std::string>& parts,
                                              BeneathResolution resolution) {
  const std::string shown = Shown(root, parts);
  // O_NONBLOCK: a named pipe is refused at once instead of waited on.
  auto fd = ResolveBeneath(root, parts, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, resolution, shown,
                           "cannot open");
  if (!fd) return fd.GetStatus();
  return AdoptRegularFile(std::move(*fd), shown);
}

Result<UniqueFd> OpenEntryBeneath(const std::filesystem::path& root, const std::vector<std::string>& parts,
                                  BeneathResolution resolution) {
  const std::string shown = Shown(root, parts);
  auto fd = ResolveBeneath(root, parts, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, resolution, shown,
                           "cannot open");
  if (!fd) return fd.GetStatus();
  struct stat st {};
  if (::fstat(fd->Get(), &st) != 0) return Status::FromErrno(errno, shown, "cannot open");
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return Status(StatusCode::kNotRegularFile, shown, "cannot open").WithReason(FileKindText(st.st_mode));
  }
  return fd;
}

Status RemoveFileBeneath(const std::filesystem::path& root, const std::vector<std::string>& parts,
                         BeneathResolution resolution) {
  const std::string shown = Shown(root, parts);
  if (parts.empty() || parts.back() == "." || parts.back() == "..") {
    return Status(StatusCode::kNotRegularFile, shown, "cannot remove").WithReason("it names a folder, not a file");
  }
  const std::vector<std::string> folderParts(parts.begin(), parts.end() - 1);
  auto folder = ResolveBeneath(root, folderParts, O_PATH | O_DIRECTORY | O_CLOEXEC, resolution, shown, "cannot remove");
  if (!folder) return folder.GetStatus();
  return RemoveFileIn(folder->Get(), parts.back(), shown);
}

Status RemoveFileIn(int folder, const std::string& name, const std::string& shown) {
  if (name == "." || name == "..") {
    return Status(StatusCode::kNotRegularFile, shown, "cannot remove").WithReason("it names a folder, not a file");
  }
  if (Status checked = CheckParts({name}, shown, "cannot remove"); !checked.IsOk()) return checked;
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Status::FromErrno(errno, shown, "cannot remove");
  }
  // The name itself goes: a link is removed, never followed.
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    return Status(StatusCode::kNotRegularFile, shown, "cannot remove").WithReason(FileKindText(st.st_mode));
  }
  if (::unlinkat(folder, name.c_str(), 0) != 0) return Status::FromErrno(errno, shown, "cannot remove");
  return {};
}

}  // namespace qv
