#include "engine/core/file_operations.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "common/base/system_texts.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/tree_removal.h"
#include "platform/trusted_link.h"
#include "platform/unique_fd.h"

namespace qv {
namespace {

constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// The system's text of an error, without line ends, and ". ".
std::string ErrorSentence(int error) {
  std::string text = SystemTools::WindowsErrorText(static_cast<uint32_t>(error));
  std::erase(text, '\r');
  std::erase(text, '\n');
  return text + ". ";
}

// A refusal or failure as a sentence of an error text.
std::string ErrorSentence(const Status& status) { return status.Text() + ". "; }

// A folder opened for a pass of copies, and the path its messages show
// (with a trailing separator).
struct HeldFolder {
  UniqueFd fd;
  std::string shown;
  ReachedFolder View() const { return ReachedFolder{fd.Get(), shown}; }
};

// The configured folder `folder`, opened as every configured folder is
// reached (below the data folder part by part, a link followed only when
// root or this program's account owns it); made when missing and `create`.
Result<HeldFolder> HoldConfiguredFolder(const std::string& folder, bool create) {
  auto fd = OpenConfiguredFolder(folder, DataFolder().string(), create);
  if (!fd) return fd.GetStatus();
  return HeldFolder{std::move(*fd), WithSeparator(folder)};
}

// The folder `name` in `parent`, made when missing and `create`, without
// following a link.
Result<HeldFolder> HoldFolderIn(const ReachedFolder& parent, const std::string& name, bool create) {
  auto fd = OpenFoldersIn(parent.fd, parent.path, name, create);
  if (!fd) return fd.GetStatus();
  return HeldFolder{std::move(*fd), parent.path + name + "/"};
}

// What is at `name` in `folder`, not following a link; 0 when nothing is.
mode_t KindIn(int folder, const std::string& name) {
  struct stat st {};
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode : 0;
}

// Ok when a copy may be put at `name` in `folder`: nothing there, or a
// regular file. A link, a pipe or a folder planted there is refused: it
// is replaced by no copy, and said.
Status CopyTargetFree(const ReachedFolder& folder, const std::string& name) {
  const mode_t kind = KindIn(folder.fd, name);
  if (kind == 0 || S_ISREG(kind)) return {};
  return Status(StatusCode::kNotRegularFile, folder.path + name, "cannot copy into")
      .WithReason(S_ISLNK(kind) ? "it is a symbolic link, which is not followed here" : FileKindText(kind));
}

// Copies the regular file `name` of `from` to `toName` in `to`, with
// its permission bits: read without following a link or waiting on a pipe,
// written to a new file made in `to` and renamed there over the old copy,
// so the copy is whole or absent and lands in the folder that was opened.
Status CopyFileBetween(const ReachedFolder& from, const ReachedFolder& to, const std::string& name,
                       const std::string& toName) {
  FileOpenOptions read;
  read.folder = from.fd;
  auto source = PosixFileSystem()->Open(from.path + name, read);
  if (!source) return source.GetStatus();
  if (Status free = CopyTargetFree(to, toName); !free) return free;
  struct stat st {};
  AtomicFileOptions options;
  if (::fstatat(from.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) options.mode = st.st_mode & 07777;
  options.folder = to.fd;
  AtomicFile copy(to.path + toName, options);
  if (!copy.Open()) return copy.Failure();
  std::string buffer(kCopyChunk, '\0');
  std::uint64_t offset = 0;
  for (;;) {
    auto got = (*source)->ReadAt(buffer.data(), buffer.size(), offset);
    if (!got) return got.GetStatus();
    if (*got == 0) break;
    if (!copy.Write(std::string_view(buffer.data(), *got))) return copy.Failure();
    offset += *got;
  }
  if (copy.Commit(AtomicCommitMode::kReplace) != AtomicFileStatus::kOk) return copy.Failure();
  return {};
}

// Copies the link `name` of `from` as a link (never followed) to the same
// name in `to`, made under a new name there and renamed over the old one.
Status CopyLinkBetween(const ReachedFolder& from, const ReachedFolder& to, const std::string& name) {
  std::vector<char> target(PATH_MAX + 1);
  const ssize_t length = ::readlinkat(from.fd, name.c_str(), target.data(), target.size() - 1);
  if (length < 0) return Status::FromErrno(errno, from.path + name, "cannot read the link");
  target[static_cast<std::size_t>(length)] = '\0';
  const std::string made = "." + name + ".link-" + std::to_string(::getpid());
  ::unlinkat(to.fd, made.c_str(), 0);
  if (::symlinkat(target.data(), to.fd, made.c_str()) != 0) {
    return Status::FromErrno(errno, to.path + name, "cannot create the link");
  }
  if (Status renamed = RenameIn(to.fd, made, name); !renamed) {
    ::unlinkat(to.fd, made.c_str(), 0);
    return renamed;
  }
  return {};
}

// Copies every regular file and link of the tree of `from` into `to`,
// making folders (2770) as files go into them; no link is followed. The
// first failure goes to `failure`; false when anything failed.
bool CopyTreeBetween(const ReachedFolder& from, const ReachedFolder& to, Status& failure, int depth) {
  const auto failed = [&failure](Status status) {
    if (failure) failure = std::move(status);
    return false;
  };
  if (depth > 256) return failed(Status::FromErrno(ELOOP, from.path, "cannot copy"));
  const auto names = NamesIn(from.fd);
  if (!names) return failed(Status::FromErrno(errno, from.path, "cannot read the folder"));
  bool whole = true;
  for (const std::string& name : *names) {
    const mode_t kind = KindIn(from.fd, name);
    if (S_ISDIR(kind)) {
      auto inner = HoldFolderIn(from, name, false);
      if (!inner) {
        whole = failed(inner.GetStatus());
        continue;
      }
      // Empty folders are not made: the folder comes with its first file.
      const auto innerNames = NamesIn(inner->fd.Get());
      if (innerNames && innerNames->empty()) continue;
      auto made = HoldFolderIn(to, name, true);
      if (!made) {
        whole = failed(made.GetStatus());
        continue;
      }
      if (!CopyTreeBetween(inner->View(), made->View(), failure, depth + 1)) whole = false;
      continue;
    }
    Status copied = S_ISLNK(kind) ? CopyLinkBetween(from, to, name) : CopyFileBetween(from, to, name, name);
    if (!copied) whole = failed(std::move(copied));
  }
  return whole;
}

}  // namespace

std::string WithSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
  return folder + "/";
}

int32_t CopyFilesByPattern(const std::string& pattern, const std::string& source, bool keepSource,
                           std::string& errorText, const std::string& target) {
  errorText.clear();
  auto to = HoldConfiguredFolder(target, true);
  if (!to) {
    const Status& status = to.GetStatus();
    errorText = status.SystemError() != 0 ? ErrorSentence(status.SystemError()) : ErrorSentence(status);
    return -1;
  }
  auto from = HoldConfiguredFolder(source, false);
  if (!from) {
    errorText = ErrorSentence(from.GetStatus());
    return 0;
  }
  return CopyFilesByPattern(pattern, from->View(), keepSource, errorText, to->View());
}

int32_t CopyFilesByPattern(const std::string& pattern, const ReachedFolder& from, bool keepSource,
                           std::string& errorText, const ReachedFolder& to) {
  errorText.clear();
  const auto names = NamesIn(from.fd);
  if (!names) {
    errorText = ErrorSentence(errno);
    return 0;
  }
  // Folders are left; anything else that matches is copied, or refused
  // (a link, a pipe) and said.
  std::vector<std::string> matches;
  for (const std::string& name : *names) {
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
    if (!S_ISDIR(KindIn(from.fd, name))) matches.push_back(name);
  }
  if (matches.empty()) {
    errorText = ErrorSentence(ENOENT);
    return 0;
  }
  std::sort(matches.begin(), matches.end());
  int32_t copied = 0;
  for (const std::string& name : matches) {
    if (const Status failed = CopyFileBetween(from, to, name, name); !failed) {
      errorText += ErrorSentence(failed);
      return -(copied + 1);
    }
    ++copied;
    if (!keepSource) ::unlinkat(from.fd, name.c_str(), 0);
  }
  return copied;
}

bool CopyFolderTree(const std::string& source, const std::string& target, std::string& errorText) {
  auto from = HoldConfiguredFolder(source, false);
  if (!from) {
    errorText = source + ": " + ErrorSentence(from.GetStatus());
    return false;
  }
  auto to = HoldConfiguredFolder(target, true);
  if (!to) {
    errorText = target + ": " + ErrorSentence(to.GetStatus());
    return false;
  }
  return CopyFolderTree(from->View(), to->View(), errorText);
}

bool CopyFolderTree(const ReachedFolder& from, const ReachedFolder& to, std::string& errorText) {
  Status failure;
  if (CopyTreeBetween(from, to, failure, 0)) return true;
  if (errorText.empty()) errorText = ErrorSentence(failure);
  return false;
}

int32_t MoveFileOrFolder(const std::string& source, const std::string& target) {
  std::string sourceName = source;
  while (sourceName.size() > 1 && sourceName.back() == '/') sourceName.pop_back();
  std::string targetName = target;
  while (targetName.size() > 1 && targetName.back() == '/') targetName.pop_back();
  auto from = HoldConfiguredFolder(FolderPart(sourceName), false);
  auto to = HoldConfiguredFolder(FolderPart(targetName), true);
  if (!from || !to) return -1;
  const std::string name = sourceName.substr(sourceName.find_last_of('/') + 1);
  const std::string toName = targetName.substr(targetName.find_last_of('/') + 1);
  const mode_t kind = KindIn(from->fd.Get(), name);
  if (kind == 0) return -1;
  // Both names are taken in the folders that were opened: a folder of
  // either path swapped for a link meanwhile changes nothing.
  if (::renameat(from->fd.Get(), name.c_str(), to->fd.Get(), toName.c_str()) == 0) return 1;
  const int renameError = errno;
  if (!S_ISDIR(kind)) {
    if (renameError != EXDEV) return -1;
    if (!CopyFileBetween(from->View(), to->View(), name, toName)) return -1;
    return ::unlinkat(from->fd.Get(), name.c_str(), 0) == 0 ? 1 : -1;
  }
  // A folder onto an existing one, or onto another file system: copy the
  // tree, then remove the source once every file is there, from the folder
  // that was opened (never by its path again).
  if (renameError != EXDEV && renameError != ENOTEMPTY && renameError != EEXIST) return -1;
  auto inner = HoldFolderIn(from->View(), name, false);
  auto made = inner ? HoldFolderIn(to->View(), toName, true) : Result<HeldFolder>(inner.GetStatus());
  if (!made) return -1;
  Status failure;
  if (!CopyTreeBetween(inner->View(), made->View(), failure, 0)) return -1;
  return RemoveTreeIn(from->fd.Get(), from->shown, name) ? 1 : -1;
}

int64_t FileSizeIn(int folder, const std::string& name) {
  // Looked at in the folder without following a link: only a regular file
  // has a size here.
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return -2;
  return static_cast<int64_t>(info.st_size);
}

}  // namespace qv
