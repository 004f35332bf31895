#include "common/settings/hosts_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/trusted_link.h"
#include "platform/unique_fd.h"

namespace qv {
namespace {

// Links followed from one name at most, as the kernel's own bound.
constexpr int kMaxLinks = 40;

Result<std::vector<std::uint8_t>> ReadFrom(const std::string& path, std::uint64_t limit, int links) {
  const std::string data = DataFolder().string();
  const std::optional<std::string> below = PathBelowFolder(data, path);
  if (!below || below->empty()) {
    // Elsewhere: as named (a pipe or a device there is still refused).
    return ReadWholeFile(*PosixFileSystem(), path, limit);
  }
  const std::string folderPath = FolderPart(path);
  const std::string name = path.substr(path.find_last_of('/') + 1);
  auto folder = OpenConfiguredFolder(folderPath, data, false);
  if (!folder) return folder.GetStatus();
  if (name.empty() || name == "." || name == "..") {
    return Status(StatusCode::kNotRegularFile, path, "cannot read").WithReason("it names a folder, not a file");
  }
  // The name itself, not followed: a link's owner and target are read from
  // this one handle, so a link swapped in between is not the one followed.
  UniqueFd at(::openat(folder->Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!at.IsOpen()) return Status::FromErrno(errno, path, "cannot read");
  struct stat info {};
  if (::fstat(at.Get(), &info) != 0) return Status::FromErrno(errno, path, "cannot examine");
  if (!S_ISLNK(info.st_mode)) {
    // Opened in the folder reached, without following a link or waiting.
    return ReadWholeFile(*PosixFileSystem(), path, limit, false, folder->Get());
  }
  if (!TrustedLinkOwner(info.st_uid)) {
    return Status(StatusCode::kPermission, path, "cannot use the file")
        .WithReason("it is a symbolic link owned by uid " + std::to_string(info.st_uid) +
                    ", neither root nor this program's account");
  }
  if (links >= kMaxLinks) return Status::FromErrno(ELOOP, path, "cannot read");
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(at.Get(), "", target.data(), target.size());
  if (length < 0) return Status::FromErrno(errno, path, "cannot read the link");
  if (static_cast<std::size_t>(length) >= target.size()) return Status::FromErrno(ENAMETOOLONG, path, "cannot read");
  target.resize(static_cast<std::size_t>(length));
  // The target is reached under the same rule: a relative one from the
  // folder that holds the link.
  return ReadFrom(target.front() == '/' ? target : folderPath + "/" + target, limit, links + 1);
}

}  // namespace

std::string HostsFilePath() {
  const char* forced = std::getenv("QUORVANTIS_HOSTS_FILE");
  return forced != nullptr && forced[0] != '\0' ? forced : "/etc/hosts";
}

Result<std::vector<std::uint8_t>> ReadHostsFile(const std::string& path, std::uint64_t limit) {
  return ReadFrom(path, limit, 0);
}

}  // namespace qv
