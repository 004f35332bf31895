#include "engine/core/engine_log_files.h"

#include <algorithm>
#include <utility>

namespace qv {
namespace {

// The folder part of `path`, without its last slash ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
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

Result<File*> EngineLogFiles::FileAt(const std::string& path, const std::string& beneath) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->path != path) continue;
    HeldFile found = std::move(*it);
    held_.erase(it);
    // Still the file at that name? (A link at the name is never taken for
    // the file it leads to: such a log is opened again for every line.)
    const File::Identity identity = found.file->IdentityAtOpen();
    auto named = fileSystem_->Stat(path);
    const bool same = named && named->kind == FileInfo::Kind::kRegular && identity != File::Identity{} &&
                      named->device == identity.device && named->inode == identity.inode;
    if (!same) break;  // moved, removed or replaced: its name is opened anew
    held_.push_back(std::move(found));
    return held_.back().file.get();
  }
  FileOpenOptions options;
  options.mode = FileOpenMode::kAppend;
  options.createMode = kSharedFileMode;
  options.keepNonBlocking = true;
  options.followLinks = false;
  options.beneath = beneath.empty() ? FolderOf(path) : beneath;
  auto file = fileSystem_->Open(path, options);
  if (!file) return file.GetStatus();
  // A file that was empty may be new: its name lasts once its folder is
  // flushed too.
  if (auto size = (*file)->SizeAtOpen(); size && *size == 0) newIn_.insert(FolderOf(path));
  if (held_.size() >= kHeldOpen) held_.erase(held_.begin());
  held_.push_back(HeldFile{path, std::move(*file)});
  return held_.back().file.get();
}

Status EngineLogFiles::Append(const std::string& path, const std::string& line, const std::string& beneath) {
  auto file = FileAt(path, beneath);
  if (!file) return file.GetStatus();
  // Even a failed write may have left part of the line: flushed all the same.
  written_.insert(path);
  return (*file)->Append(line.data(), line.size());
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
  held_.clear();
  for (const std::string& folder : newIn_) note(fileSystem_->SyncFolder(folder));
  newIn_.clear();
  return first;
}

}  // namespace qv
