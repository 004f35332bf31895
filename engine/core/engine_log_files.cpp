#include "engine/core/engine_log_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace qv {
namespace {

// The name NameWatch watches a file below a held folder by: through the
// descriptor (the folder as it was reached, not whatever its path names
// now), with "/." so that the folder part is the folder itself and not the
// descriptor's own link.
std::string WatchedName(const std::string& path, int root, const std::string& relative) {
  if (root < 0) return path;
  return "/proc/self/fd/" + std::to_string(root) + "/./" + relative;
}

}  // namespace

EngineLogFiles::EngineLogFiles(std::shared_ptr<FileSystem> fileSystem)
    : fileSystem_(fileSystem ? std::move(fileSystem) : PosixFileSystem()) {}

EngineLogFiles::~EngineLogFiles() {
  try {
    (void)Flush();
  } catch (...) {
    // Nothing may leave the end of a cycle.
  }
}

bool EngineLogFiles::StillNamed(const HeldFile& held) {
  // A link at the name is never taken for the file it leads to: such a log
  // is opened again for every line.
  const File::Identity identity = held.file->IdentityAtOpen();
  if (identity == File::Identity{}) return false;
  if (held.place.root >= 0) {
    struct stat st {};
    return ::fstatat(held.place.root, held.place.relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_dev) == identity.device &&
           static_cast<std::uint64_t>(st.st_ino) == identity.inode;
  }
  auto named = fileSystem_->Stat(held.path);
  return named && named->kind == FileInfo::Kind::kRegular && named->device == identity.device &&
         named->inode == identity.inode;
}

void EngineLogFiles::Release(HeldFile& held) {
  if (held.watch >= 0) watch_.Forget(held.watch);
  held.watch = -1;
}

Result<std::unique_ptr<File>> EngineLogFiles::OpenAt(const std::string& path, const Place& place,
                                                     FileOpenOptions options) {
  options.followLinks = false;
  if (place.root < 0) {
    options.beneath = FolderPart(path);
    return fileSystem_->Open(path, options);
  }
  const std::string folder = FolderPart(place.relative);
  if (folder.empty()) {
    options.folder = place.root;
    return fileSystem_->Open(path, options);
  }
  // The folders on the way, each from the one before without a link.
  auto reached = OpenFoldersBelow(ReachedFolder{place.root, path.substr(0, path.size() - place.relative.size())}, folder);
  if (!reached) return reached.GetStatus();
  options.folder = reached->Get();
  return fileSystem_->Open(path, options);
}

Result<EngineLogFiles::HeldFile*> EngineLogFiles::FileAt(const std::string& path, const Place& place) {
  // Most lines go to the file of the line before: looked for from the end.
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    if (it->path != path) continue;
    // The most recently used last.
    std::rotate(std::prev(it.base()), it.base(), held_.end());
    HeldFile& found = held_.back();
    if (watch_.Changed()) ++changes_;
    // Trusted while the kernel reported no change since its name was last
    // found to hold it, and for kLookEvery lines at most.
    if (found.watch >= 0 && found.found == changes_ && found.lines < kLookEvery) {
      ++found.lines;
      return &found;
    }
    if (StillNamed(found)) {
      found.found = changes_;
      found.lines = 0;
      return &found;
    }
    // Moved, removed or replaced: its name is opened anew.
    Release(found);
    held_.pop_back();
    break;
  }
  FileOpenOptions options;
  options.mode = FileOpenMode::kAppend;
  options.createMode = kSharedFileMode;
  options.keepNonBlocking = true;
  auto file = OpenAt(path, place, options);
  if (!file) return file.GetStatus();
  // A file that was empty may be new: its name lasts once its folder is
  // flushed too.
  if (auto size = (*file)->SizeAtOpen(); size && *size == 0) {
    newIn_.emplace(FolderPart(path), Place{place.root, FolderPart(place.relative)});
  }
  if (held_.size() >= kHeldOpen) {
    Release(held_.front());
    held_.erase(held_.begin());
  }
  held_.push_back(HeldFile{path, place, std::move(*file)});
  HeldFile& opened = held_.back();
  opened.written = written_.contains(path);
  // Watched from now on; the name may have changed between the open and the
  // watch, so it is looked up once after it (a change after that is
  // reported).
  opened.watch = watch_.Watch(WatchedName(path, place.root, place.relative));
  if (opened.watch >= 0) {
    if (watch_.Changed()) ++changes_;
    opened.found = StillNamed(opened) ? changes_ : 0;
  }
  return &opened;
}

Status EngineLogFiles::AppendAt(const std::string& path, const Place& place, const std::string& line) {
  auto held = FileAt(path, place);
  if (!held) return held.GetStatus();
  // Even a failed write may have left part of the line: flushed all the same.
  if (!(*held)->written) {
    written_.emplace(path, place);
    (*held)->written = true;
  }
  return (*held)->file->Append(line.data(), line.size());
}

Status EngineLogFiles::Append(const ReachedFolder& root, const std::string& relative, const std::string& line) {
  return AppendAt(root.path + relative, Place{root.fd, relative}, line);
}

Status EngineLogFiles::Append(const std::string& path, const std::string& line) {
  return AppendAt(path, Place{-1, path}, line);
}

Status EngineLogFiles::Flush() {
  Status first;
  const auto note = [&first](const Status& status) {
    if (!status && first) first = status;
  };
  for (const auto& written : written_) {
    const std::string& path = written.first;
    const auto& place = written.second;
    const auto held = std::find_if(held_.begin(), held_.end(), [&path](const HeldFile& h) { return h.path == path; });
    if (held != held_.end()) {
      note(held->file->Sync());
      continue;
    }
    // The kernel flushes a file's pages whichever descriptor asks; opened
    // for reading, a file removed meanwhile is not made again.
    FileOpenOptions options;
    options.keepNonBlocking = true;
    auto file = OpenAt(path, place, options);
    if (!file) {
      // Gone since, or replaced by a link (never followed): nothing of it
      // is left to flush.
      const StatusCode code = file.GetStatus().Code();
      if (code != StatusCode::kNotFound && code != StatusCode::kNotRegularFile) note(file.GetStatus());
      continue;
    }
    note((*file)->Sync());
  }
  written_.clear();
  for (HeldFile& held : held_) Release(held);
  held_.clear();
  for (const auto& [folder, place] : newIn_) {
    if (place.root < 0) {
      note(fileSystem_->SyncFolder(folder));
    } else if (place.relative.empty()) {
      note(fileSystem_->SyncFolderIn(place.root, folder));
    } else if (auto reached = OpenFoldersBelow(
                   ReachedFolder{place.root, folder.substr(0, folder.size() - place.relative.size())}, place.relative)) {
      note(fileSystem_->SyncFolderIn(reached->Get(), folder));
    } else if (reached.GetStatus().Code() != StatusCode::kNotFound) {
      note(reached.GetStatus());
    }
  }
  newIn_.clear();
  return first;
}

}  // namespace qv
