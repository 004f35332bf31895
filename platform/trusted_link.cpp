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
// The links one walk follows at most, as the kernel's resolution of a path.
constexpr int kMaxLinksFollowed = 40;

// Which links a walk follows.
enum class LinkRule {
  kTrustedOwner,  // root's and this process's account's; another's is refused
  kAny,           // every one: a place configured outside the data folder
};

// A walk from folder to folder: the folder reached, its path as messages
// name it, and what it may still follow.
struct Walk {
  UniqueFd folder;
  std::string shown;
  LinkRule rule = LinkRule::kTrustedOwner;
  int linksLeft = kMaxLinksFollowed;
  bool followedLink = false;
};

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The parts of `path`: empty ones and "." left out, ".." kept.
std::vector<std::string> PartsOf(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    start = slash + 1;
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
  }
  return parts;
}

// The refusal of a link that another account owns.
Status UntrustedLink(const std::string& shown, const std::string& what, uid_t owner) {
  return Status(StatusCode::kPermission, shown, what)
      .WithReason("it is a symbolic link owned by uid " + std::to_string(owner) +
                  ", neither root nor this program's account");
}

Status TooManyLinks(const std::string& shown, const std::string& what) {
  return Status(StatusCode::kInvalid, shown, what, ELOOP)
      .WithReason("it leads through more than " + std::to_string(kMaxLinksFollowed) + " symbolic links");
}

// What stands at `name` in `folder`, looked at without following a link:
// a handle to it (O_PATH: nothing is opened for reading, a pipe is not
// waited on) and its status read from that handle.
struct Looked {
  UniqueFd handle;
  struct stat info {};
};

Result<Looked> LookAt(int folder, const std::string& name, const std::string& shown, const std::string& what) {
  Looked looked;
  looked.handle.Reset(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!looked.handle.IsOpen() || ::fstat(looked.handle.Get(), &looked.info) != 0) {
    return Status::FromErrno(errno, shown, what);
  }
  return looked;
}

// Whether `walk` may follow the link looked at as `looked` (shown as
// `shown`): ok, one link fewer left; the refusal otherwise.
Status MayFollow(Walk& walk, const Looked& looked, const std::string& shown, const std::string& what) {
  if (walk.rule == LinkRule::kTrustedOwner && !TrustedLinkOwner(looked.info.st_uid)) {
    return UntrustedLink(shown, what, looked.info.st_uid);
  }
  if (walk.linksLeft <= 0) return TooManyLinks(shown, what);
  --walk.linksLeft;
  walk.followedLink = true;
  return {};
}

// The target of the link held as `link`, read from that handle.
Result<std::string> TargetOf(int link, const std::string& shown) {
  std::vector<char> target(PATH_MAX + 1);
  const ssize_t length = ::readlinkat(link, "", target.data(), target.size() - 1);
  if (length < 0) return Status::FromErrno(errno, shown, "cannot read the link");
  return std::string(target.data(), static_cast<std::size_t>(length));
}

// Where a link's target starts: "/" for an absolute one; a relative one
// starts in the folder that holds the link, where `walk` stands.
Status StartTarget(Walk& walk, const std::string& target) {
  if (target.empty() || target.front() != '/') return {};
  UniqueFd root(::open("/", kFolderFlags));
  if (!root.IsOpen()) return Status::FromErrno(errno, "/", "cannot open the folder");
  walk.folder = std::move(root);
  walk.shown = "/";
  return {};
}

Status Step(Walk& walk, const std::string& name, bool create);

// Walks the parts of a followed link's target (".." going up) from where
// StartTarget put `walk`.
Status WalkTarget(Walk& walk, const std::string& target) {
  if (Status started = StartTarget(walk, target); !started) return started;
  for (const std::string& part : PartsOf(target)) {
    if (Status stepped = Step(walk, part, false); !stepped) return stepped;
  }
  return {};
}

// Moves `walk` into its folder's entry `name` (one part), opened without
// following a link; a link there is followed as the walk's rule says. With
// `create`, a missing folder is made (2770). ".." goes up, as in a followed
// link's target (the configured path's own ".." is refused before).
Status Step(Walk& walk, const std::string& name, bool create) {
  const std::string shown = Joined(walk.shown, name);
  if (name == "..") {
    UniqueFd up(::openat(walk.folder.Get(), "..", kFolderFlags));
    if (!up.IsOpen()) return Status::FromErrno(errno, shown, "cannot open the folder");
    walk.folder = std::move(up);
    std::string above = walk.shown;
    while (above.size() > 1 && above.back() == '/') above.pop_back();
    above = FolderPart(above);
    walk.shown = above.empty() ? shown : above;
    return {};
  }
  const bool anyLink = walk.rule == LinkRule::kAny;
  bool made = false;
  for (;;) {
    UniqueFd next(::openat(walk.folder.Get(), name.c_str(), kFolderFlags | (anyLink ? 0 : O_NOFOLLOW)));
    if (next.IsOpen()) {
      // The umask may have taken bits away, and mkdir drops set-group-id.
      if (made && ::fchmod(next.Get(), kSharedFolderMode) != 0) {
        return Status::FromErrno(errno, shown, "cannot set the mode of the folder");
      }
      walk.folder = std::move(next);
      walk.shown = shown;
      return {};
    }
    const int error = errno;
    if (error == ENOENT && create && !made) {
      if (::mkdirat(walk.folder.Get(), name.c_str(), kSharedFolderMode) == 0) {
        made = true;
      } else if (errno != EEXIST) {
        return Status::FromErrno(errno, shown, "cannot create the folder");
      }
      create = false;  // made here, or by another meanwhile: opened once more
      continue;
    }
    // O_DIRECTORY with O_NOFOLLOW answers ENOTDIR (or ELOOP) for a link.
    if (anyLink || (error != ENOTDIR && error != ELOOP)) return Status::FromErrno(error, shown, "cannot open the folder");
    auto looked = LookAt(walk.folder.Get(), name, shown, "cannot open the folder");
    if (!looked) return looked.GetStatus();
    const mode_t mode = looked->info.st_mode;
    if (S_ISLNK(mode)) {
      if (Status may = MayFollow(walk, *looked, shown, "cannot use the folder"); !may) return may;
      auto target = TargetOf(looked->handle.Get(), shown);
      if (!target) return target.GetStatus();
      return WalkTarget(walk, *target);
    }
    if (S_ISDIR(mode)) {
      // What stood there was swapped for a folder meanwhile: the folder
      // that was looked at, not whatever stands there now.
      UniqueFd folder(::openat(looked->handle.Get(), ".", kFolderFlags));
      if (!folder.IsOpen()) return Status::FromErrno(errno, shown, "cannot open the folder");
      walk.folder = std::move(folder);
      walk.shown = shown;
      return {};
    }
    const char* reason = FolderKindText(mode);
    return Status(StatusCode::kNotRegularFile, shown, "cannot use the folder", error)
        .WithReason(reason != nullptr ? reason : "it is not a folder");
  }
}

// Walks the configured parts `relative` below where `walk` stands; ".." in
// them is refused (it would leave the folder they lie below).
Status WalkConfigured(Walk& walk, const std::string& relative, const std::string& configured, bool create) {
  const std::string base = walk.shown;
  for (const std::string& part : PartsOf(relative)) {
    if (part == "..") {
      return Status(StatusCode::kPermission, configured, "cannot use").WithReason("it leads out of " + base);
    }
    if (Status stepped = Step(walk, part, create); !stepped) return stepped;
  }
  return {};
}

// The walk standing in `dataFolder`, taken as it stands.
Result<Walk> FromDataFolder(const std::string& dataFolder) {
  Walk walk;
  walk.folder.Reset(::open(dataFolder.c_str(), kFolderFlags));
  if (!walk.folder.IsOpen()) return Status::FromErrno(errno, dataFolder, "cannot open the folder");
  walk.shown = dataFolder;
  return walk;
}

// Moves `walk` to the folder that holds the file `name` of its folder and
// answers the file's name there: a link at the name is followed as the
// walk's rule says, to the folder holding its target, until the name is no
// link.
Result<std::string> ReachFile(Walk& walk, std::string name) {
  for (;;) {
    const std::string shown = Joined(walk.shown, name);
    if (name.empty() || name == "." || name == "..") {
      return Status(StatusCode::kNotRegularFile, shown, "cannot use the file").WithReason("it names a folder, not a file");
    }
    // One look for the common case, a name that is no link.
    struct stat info {};
    if (::fstatat(walk.folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) {
      return name;
    }
    auto looked = LookAt(walk.folder.Get(), name, shown, "cannot use the file");
    if (!looked) return looked.GetStatus();
    // Swapped for something else meanwhile: the caller's open without
    // following a link finds what it is.
    if (!S_ISLNK(looked->info.st_mode)) return name;
    if (Status may = MayFollow(walk, *looked, shown, "cannot use the file"); !may) return may;
    auto target = TargetOf(looked->handle.Get(), shown);
    if (!target) return target.GetStatus();
    if (target->empty() || target->back() == '/') {
      return Status(StatusCode::kNotRegularFile, shown, "cannot use the file")
          .WithReason("it is a symbolic link to the folder " + *target + ", not a file");
    }
    // The folder part of the target ("/" of "/x", nothing of "x"), then
    // its last name.
    if (Status walked = WalkTarget(walk, FolderPart(*target)); !walked) return walked;
    name = LastPart(*target);
  }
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
  auto walk = FromDataFolder(dataFolder);
  if (!walk) return walk.GetStatus();
  if (Status walked = WalkConfigured(*walk, *below, folder, create); !walked) return walked;
  return std::move(walk->folder);
}

Result<ConfiguredFile> OpenConfiguredFileFolder(const std::string& file, const std::string& dataFolder) {
  const std::optional<std::string> below = dataFolder.empty() ? std::nullopt : PathBelowFolder(dataFolder, file);
  Walk walk;
  if (below) {
    auto start = FromDataFolder(dataFolder);
    if (!start) return start.GetStatus();
    walk = std::move(*start);
    if (Status walked = WalkConfigured(walk, FolderPart(*below), file, false); !walked) return walked;
  } else {
    // Taken as the administrator set it: the kernel resolves the folder,
    // and the walk below follows every link at the name.
    const std::string folder = FolderPart(file);
    walk.folder.Reset(::open(folder.empty() ? "." : folder.c_str(), kFolderFlags));
    if (!walk.folder.IsOpen()) return Status::FromErrno(errno, folder.empty() ? "." : folder, "cannot open the folder");
    walk.shown = folder;
    walk.rule = LinkRule::kAny;
  }
  auto name = ReachFile(walk, below && below->empty() ? std::string() : LastPart(file));
  if (!name) return name.GetStatus();
  ConfiguredFile reached;
  reached.path = walk.followedLink ? Joined(walk.shown, *name) : file;
  reached.folder = std::move(walk.folder);
  reached.name = std::move(*name);
  return reached;
}

}  // namespace qv
