// EngineLogFiles: the files the engine log writer appends its lines to, and
// when those lines reach the disk.
//
// A line is handed to the kernel at once (one write(2) at the file's end),
// so other processes read it as soon as it is written and it outlives the
// engine process whatever way that ends. What it does not outlive without a
// flush is a power cut: the lines reach the disk together, at the end of a
// stage or of a batch of lines (every (step, progress) the cycle announces,
// ScanningEngine::Status), when the engine stops on a fatal line and when
// the engine is destroyed. A stage's announcement therefore never runs ahead
// of the log lines that led to it, and the cycle pays one flush per file
// and stage instead of one per line.
//
// A file found empty when it is opened may be new, so the flush also
// flushes its folder, and its name lasts with its lines.
//
// Each line opens its file, is written in one write and closes it again, so
// a file moved, removed or replaced behind the engine's back is found by its
// name at the next line, as before; only the flush is gathered.
//
// Used on the service thread only.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace qv {

class EngineLogFiles {
 public:
  // `fileSystem` null: the real one.
  explicit EngineLogFiles(std::shared_ptr<FileSystem> fileSystem = nullptr);
  // Flushes what is still pending.
  ~EngineLogFiles();
  EngineLogFiles(const EngineLogFiles&) = delete;
  EngineLogFiles& operator=(const EngineLogFiles&) = delete;

  // Appends `line` to the file at `path` (created 0660 when missing) in one
  // write. The failure, if any.
  Status Append(const std::string& path, const std::string& line);

  // Brings every line appended since the last flush to the disk. The first
  // failure, if any; the other files are still flushed.
  Status Flush();

  // Whether lines wait for a flush.
  bool Pending() const { return !written_.empty() || !newIn_.empty(); }

  FileSystem& Files() { return *fileSystem_; }

 private:
  std::shared_ptr<FileSystem> fileSystem_;
  std::set<std::string> written_;  // appended to since the last flush
  std::set<std::string> newIn_;    // folders where a file may have been created
};

}  // namespace qv
