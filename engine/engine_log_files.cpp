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

Status EngineLogFiles::Append(const std::string& path, const std::string& line) {
  FileOpenOptions options;
  options.mode = FileOpenMode::kAppend;
  options.createMode = kSharedFileMode;
  options.keepNonBlocking = true;
  auto file = fileSystem_->Open(path, options);
  if (!file) return file.GetStatus();
  // A file that was empty may be new: its name lasts once its folder is
  // flushed too.
  if (auto size = (*file)->SizeAtOpen(); size && *size == 0) newIn_.insert(FolderOf(path));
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
