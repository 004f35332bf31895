#include "platform/trusted_link.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/file_system.h"

namespace qv {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// The folder a trusted link at `name` in `folder` points to; nullopt when
// nothing at `name` is a link (it is gone through as any other part).
std::optional<Result<UniqueFd>> FollowTrustedLink(int folder, const std::string& name, const std::string& shown) {
  // O_PATH with O_NOFOLLOW opens a link itself: its owner and its target are
  // read from this one handle.
  UniqueFd link(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!link.IsOpen() || ::fstat(link.Get(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  if (!TrustedLinkOwner(info.st_uid)) {
    return Result<UniqueFd>(Status(StatusCode::kPermission, shown, "cannot use the folder")
                                .WithReason("it is a symbolic link owned by uid " + std::to_string(info.st_uid) +
                                            ", neither root nor this program's account"));
  }
  std::vector<char> target(PATH_MAX + 1);
  const ssize_t length = ::readlinkat(link.Get(), "", target.data(), target.size() - 1);
  if (length < 0) return Result<UniqueFd>(Status::FromErrno(errno, shown, "cannot read the link"));
  target[static_cast<std::size_t>(length)] = '\0';
  // A relative target is read from the folder that holds the link.
  UniqueFd reached(::openat(folder, target.data(), kFolderFlags));
  if (!reached.IsOpen()) return Result<UniqueFd>(Status::FromErrno(errno, shown, "cannot open the folder"));
  return Result<UniqueFd>(std::move(reached));
}

}  // namespace

bool TrustedLinkOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

Result<UniqueFd> OpenConfiguredFolder(const std::string& folder, const std::string& dataFolder, bool create) {
  const std::optional<std::string> below = dataFolder.empty() ? std::nullopt : PathBelowFolder(dataFolder, folder);
  if (!below) {
    if (create) {
      if (Status made = PosixFileSystem()->CreateFolders(folder); !made) return made;
    }
    UniqueFd opened(::open(folder.c_str(), kFolderFlags));
    if (!opened.IsOpen()) return Status::FromErrno(errno, folder, "cannot open the folder");
    return opened;
  }
  UniqueFd current(::open(dataFolder.c_str(), kFolderFlags));
  if (!current.IsOpen()) return Status::FromErrno(errno, dataFolder, "cannot open the folder");
  std::string walked = dataFolder;
  std::size_t start = 0;
  while (start < below->size()) {
    std::size_t slash = below->find('/', start);
    if (slash == std::string::npos) slash = below->size();
    const std::string name = below->substr(start, slash - start);
    start = slash + 1;
    if (name.empty() || name == ".") continue;
    const std::string parent = walked;
    if (walked.back() != '/') walked += '/';
    walked += name;
    if (name != "..") {
      if (auto followed = FollowTrustedLink(current.Get(), name, walked)) {
        if (!*followed) return followed->GetStatus();
        current = std::move(**followed);
        continue;
      }
    }
    // A folder (or a missing one to make), or ".." refused, as any part
    // below a folder.
    auto next = OpenFoldersIn(current.Get(), parent, name, create);
    if (!next) return next.GetStatus();
    current = std::move(*next);
  }
  return current;
}

}  // namespace qv
