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

// The refusal of a link that another account owns.
Status UntrustedLink(const std::string& shown, const std::string& what, uid_t owner) {
  return Status(StatusCode::kPermission, shown, what)
      .WithReason("it is a symbolic link owned by uid " + std::to_string(owner) +
                  ", neither root nor this program's account");
}

// The folder a trusted link at `name` in `folder` points to; nullopt when
// nothing at `name` is a link (it is gone through as any other part).
std::optional<Result<UniqueFd>> FollowTrustedLink(int folder, const std::string& name, const std::string& shown) {
  // O_PATH with O_NOFOLLOW opens a link itself: its owner and its target are
  // read from this one handle.
  UniqueFd link(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!link.IsOpen() || ::fstat(link.Get(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  if (!TrustedLinkOwner(info.st_uid)) {
    return Result<UniqueFd>(UntrustedLink(shown, "cannot use the folder", info.st_uid));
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

Result<UniqueFd> OpenConfiguredFileFolder(const std::string& file, const std::string& dataFolder) {
  const std::optional<std::string> below = dataFolder.empty() ? std::nullopt : PathBelowFolder(dataFolder, file);
  if (!below) return UniqueFd();
  const std::size_t slash = file.find_last_of('/');
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
  auto folder = OpenConfiguredFolder(folderPath, dataFolder, false);
  if (!folder) return folder.GetStatus();
  if (name.empty() || name == "." || name == "..") return folder;
  UniqueFd link(::openat(folder->Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!link.IsOpen() || ::fstat(link.Get(), &info) != 0 || !S_ISLNK(info.st_mode)) return folder;
  if (!TrustedLinkOwner(info.st_uid)) {
    return UntrustedLink(file, "cannot use the file", info.st_uid);
  }
  return UniqueFd();
}

}  // namespace qv
