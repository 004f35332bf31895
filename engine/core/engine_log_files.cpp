#include "engine/core/engine_log_files.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qv {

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
  auto named = fileSystem_->Stat(held.path);
  return named && named->kind == FileInfo::Kind::kRegular && identity != File::Identity{} &&
         named->device == identity.device && named->inode == identity.inode;
}

void EngineLogFiles::Release(HeldFile& held) {
  if (held.watch >= 0) watch_.Forget(held.watch);
  held.watch = -1;
}

Result<EngineLogFiles::HeldFile*> EngineLogFiles::FileAt(const std::string& path, const std::string& beneath) {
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
  options.followLinks = false;
  options.beneath = beneath.empty() ? FolderPart(path) : beneath;
  auto file = fileSystem_->Open(path, options);
  if (!file) return file.GetStatus();
  // A file that was empty may be new: its name lasts once its folder is
  // flushed too.
  if (auto size = (*file)->SizeAtOpen(); size && *size == 0) newIn_.insert(FolderPart(path));
  if (held_.size() >= kHeldOpen) {
    Release(held_.front());
    held_.erase(held_.begin());
  }
  held_.push_back(HeldFile{path, std::move(*file)});
  HeldFile& opened = held_.back();
  opened.written = written_.contains(path);
  // Watched from now on; the name may have changed between the open and the
  // watch, so it is looked up once after it (a change after that is
  // reported).
  opened.watch = watch_.Watch(path);
  if (opened.watch >= 0) {
    if (watch_.Changed()) ++changes_;
    opened.found = StillNamed(opened) ? changes_ : 0;
  }
  return &opened;
}

Status EngineLogFiles::Append(const std::string& path, const std::string& line, const std::string& beneath) {
  auto held = FileAt(path, beneath);
  if (!held) return held.GetStatus();
  // Even a failed write may have left part of the line: flushed all the same.
  if (!(*held)->written) {
    written_.insert(path);
    (*held)->written = true;
  }
  return (*held)->file->Append(line.data(), line.size());
}

Status EngineLogFiles::Flush() {
  Status first;
  const auto note = [&first](const Status& status) {
    if (!status && first) first = status;
  };
  for (const std::string& path : written_) {
    const auto held = std::find_if(held_.begin(), held_.end(), [&path](const HeldFile& h) { return h.path == path; });
    if (held != held_.end()) {
      note(held->file->Sync());
      continue;
    }
    // The kernel flushes a file's pages whichever descriptor asks; opened
    // for reading, a file removed meanwhile is not made again.
    FileOpenOptions options;
    options.keepNonBlocking = true;
    options.followLinks = false;
    auto file = fileSystem_->Open(path, options);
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
  for (const std::string& folder : newIn_) note(fileSystem_->SyncFolder(folder));
  newIn_.clear();
  return first;
}

}  // namespace qv
