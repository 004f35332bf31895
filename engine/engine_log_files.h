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
// The engine log and the global event log stay open between flushes; a
// device's own event file is opened for each line (there may be thousands)
// and remembered for the flush. A flush closes every file, so a file that
// was moved, removed or replaced behind the engine's back is opened by its
// name again at the next line.
//
// Used on the service thread only.
#pragma once

#include <map>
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
  // write. `keepOpen`: the file stays open until the next flush. The
  // failure, if any; the file is then not kept open.
  Status Append(const std::string& path, const std::string& line, bool keepOpen);

  // Brings every line appended since the last flush to the disk and closes
  // the files. The first failure, if any; the others are still flushed.
  Status Flush();

  // Whether lines wait for a flush.
  bool Pending() const { return !open_.empty() || !written_.empty() || !newIn_.empty(); }

  FileSystem& Files() { return *fileSystem_; }

 private:
  std::shared_ptr<FileSystem> fileSystem_;
  std::map<std::string, std::unique_ptr<File>> open_;  // kept open, by path
  std::set<std::string> written_;                      // appended to and closed since the last flush
  std::set<std::string> newIn_;                        // folders where a file may have been created
};

}  // namespace qv
