#include "platform/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/unique_fd.h"

namespace qv {
namespace {

// Removes the entry `name` of the folder `parent`; a folder with its contents.
// Answers the first failure's errno (0: none).
int RemoveEntry(int parent, const std::string& name, int depth) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
  if (depth > 256) return ELOOP;
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string child = entry->d_name;
    if (child != "." && child != "..") names.push_back(child);
  }
  int failure = 0;
  for (const std::string& child : names) {
    const int error = RemoveEntry(::dirfd(folder), child, depth + 1);
    if (failure == 0) failure = error;
  }
  ::closedir(folder);
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && failure == 0) failure = errno;
  return failure;
}

// The parts of `relative`: "." and empty parts dropped; ".." and a path
// that names the root itself refused.
Result<std::vector<std::string>> Parts(const std::string& root, const std::string& relative) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t slash = relative.find('/', start);
    const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return Status(StatusCode::kInvalid, relative, "cannot remove").WithReason("it climbs out of " + root);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (parts.empty()) return Status(StatusCode::kInvalid, root, "cannot remove").WithReason("the path names the folder itself");
  return parts;
}

}  // namespace

Status RemoveTreeBelow(const std::string& root, const std::string& relative) {
  if (auto parts = Parts(root, relative); !parts) return parts.GetStatus();
  UniqueFd folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.IsOpen()) return errno == ENOENT ? Status() : Status::FromErrno(errno, root, "cannot open");
  return RemoveTreeIn(folder.Get(), root, relative);
}

Status RemoveTreeIn(int root, const std::string& shown, const std::string& relative) {
  auto parts = Parts(shown, relative);
  if (!parts) return parts.GetStatus();
  const std::string path = shown + (shown.empty() || shown.back() == '/' ? "" : "/") + relative;
  UniqueFd folder;
  const auto current = [&] { return folder.IsOpen() ? folder.Get() : root; };
  for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
    const std::string& part = (*parts)[i];
    UniqueFd next(::openat(current(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.IsOpen()) {
      if (errno == ENOENT) return {};
      return Status::FromErrno(errno, path, "cannot remove")
          .WithReason(errno == ELOOP || errno == ENOTDIR ? part + " is not a folder (a link is not followed)"
                                                         : std::string());
    }
    folder = std::move(next);
  }
  if (const int error = RemoveEntry(current(), parts->back(), 0); error != 0) {
    return Status::FromErrno(error, path, "cannot remove");
  }
  return {};
}

}  // namespace qv
