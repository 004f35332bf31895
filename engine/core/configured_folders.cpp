#include "engine/core/configured_folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/trusted_link.h"

namespace qv {

Result<UniqueFd> OpenFoldersBelow(const ReachedFolder& root, std::string_view below, bool make, bool* made) {
  if (made != nullptr) *made = false;
  UniqueFd current;
  std::string shown = root.path;
  std::size_t start = 0;
  while (start <= below.size()) {
    std::size_t slash = below.find('/', start);
    if (slash == std::string_view::npos) slash = below.size();
    const std::string name(below.substr(start, slash - start));
    start = slash + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      return Status(StatusCode::kPermission, shown + name, "cannot use").WithReason("it leads out of " + root.path);
    }
    const int at = current.IsOpen() ? current.Get() : root.fd;
    // Looked for first: a folder that is there costs one open.
    auto next = OpenFolderIn(at, name);
    bool madeHere = false;
    if (!next && make && next.GetStatus().Code() == StatusCode::kNotFound) {
      if (::mkdirat(at, name.c_str(), kSharedFolderMode) == 0) {
        madeHere = true;
      } else if (errno != EEXIST) {
        return Status::FromErrno(errno, shown + name, "cannot create the folder");
      }
      next = OpenFolderIn(at, name);
    }
    if (!next) {
      const Status& failed = next.GetStatus();
      return Status(failed.Code(), shown + name, failed.Detail(), failed.SystemError()).WithReason(failed.Reason());
    }
    // The umask may have taken bits away, and mkdir drops set-group-id.
    if (madeHere && ::fchmod(next->Get(), kSharedFolderMode) != 0) {
      return Status::FromErrno(errno, shown + name, "cannot set the mode of the folder");
    }
    if (made != nullptr) *made = madeHere;
    current = std::move(*next);
    shown += name + "/";
  }
  if (!current.IsOpen()) {
    current.Reset(::fcntl(root.fd, F_DUPFD_CLOEXEC, 0));
    if (!current.IsOpen()) return Status::FromErrno(errno, root.path, "cannot open the folder");
  }
  return current;
}

Result<ReachedFolder> ConfiguredFolders::Reach(const std::string& folder, bool create) {
  if (folder.empty()) {
    return Status(StatusCode::kInvalid, folder, "cannot use the folder").WithReason("no folder is configured");
  }
  for (const Held& held : held_) {
    if (held.folder != folder) continue;
    if (held.fd.IsOpen()) return ReachedFolder{held.fd.Get(), held.path};
    return held.failure;
  }
  ++walks_;
  auto opened = OpenConfiguredFolder(folder, DataFolder().string(), create);
  Held held{folder, folder.back() == '/' ? folder : folder + "/", UniqueFd(), Status()};
  if (!opened) {
    // A missing folder may be made later in the cycle (a move's target):
    // looked for again. Anything else is the cycle's answer.
    if (opened.GetStatus().Code() == StatusCode::kNotFound) return opened.GetStatus();
    held.failure = opened.GetStatus();
    held_.push_back(std::move(held));
    return held_.back().failure;
  }
  held.fd = std::move(*opened);
  held_.push_back(std::move(held));
  return ReachedFolder{held_.back().fd.Get(), held_.back().path};
}

}  // namespace qv
