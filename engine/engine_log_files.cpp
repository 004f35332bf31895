#include "engine/engine_log_files.h"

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

Status EngineLogFiles::Append(const std::string& path, const std::string& line, bool keepOpen) {
  auto found = open_.find(path);
  std::unique_ptr<File> opened;
  File* file = found != open_.end() ? found->second.get() : nullptr;
  if (file == nullptr) {
    FileOpenOptions options;
    options.mode = FileOpenMode::kAppend;
    options.createMode = kSharedFileMode;
    options.keepNonBlocking = true;
    auto result = fileSystem_->Open(path, options);
    if (!result) return result.GetStatus();
    opened = std::move(*result);
    file = opened.get();
    // A file that was empty may be new: its name lasts once its folder is
    // flushed too.
    if (auto size = file->SizeAtOpen(); size && *size == 0) newIn_.insert(FolderOf(path));
  }
  const Status written = file->Append(line.data(), line.size());
  if (!written) {
    // A file that failed once is opened again for the next line; what it
    // holds so far still goes to the disk at the flush.
    written_.insert(path);
    if (found != open_.end()) open_.erase(found);
    return written;
  }
  if (opened != nullptr) {
    if (keepOpen) {
      open_.emplace(path, std::move(opened));
    } else {
      written_.insert(path);
    }
  }
  return {};
}

Status EngineLogFiles::Flush() {
  Status first;
  const auto note = [&first](const Status& status) {
    if (!status && first) first = status;
  };
  for (auto& [path, file] : open_) {
    note(file->Sync());
    written_.erase(path);
  }
  open_.clear();
  for (const std::string& path : written_) {
    // The kernel flushes a file's pages whichever descriptor asks; opened
    // for reading, a file removed meanwhile is not made again.
    FileOpenOptions options;
    options.keepNonBlocking = true;
    auto file = fileSystem_->Open(path, options);
    if (!file) {
      // Gone since: nothing of it is left to flush.
      if (file.GetStatus().Code() != StatusCode::kNotFound) note(file.GetStatus());
      continue;
    }
    note((*file)->Sync());
  }
  written_.clear();
  for (const std::string& folder : newIn_) note(fileSystem_->SyncFolder(folder));
  newIn_.clear();
  return first;
}

}  // namespace qv
