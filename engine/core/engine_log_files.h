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
// The engine's files lie below a folder it reached once for the cycle and
// holds (configured_folders.h): each is named by its part below that folder
// and opened from the held descriptor, its folders one at a time without
// following a link, the file itself with O_NOFOLLOW, never waiting on a
// named pipe. Its folder's path is never looked up again, so the folder
// swapped for a link after the reach changes nothing.
//
// The files written to lately stay open until the next flush (a handful of
// them: a stage writes the engine's own log and the event files of the
// devices it reaches, one after the other). A file moved, removed or
// replaced behind the engine's back is found by its name at the next line,
// as if each line opened it: the kernel reports such a change of the file or
// of its folder (NameWatch, watching them through the held folder), and the
// name is then looked up again below the held folder and its file compared
// with the one held open. Where the kernel cannot report, the name is looked
// up before every line. What it does not report (a change made over a
// network file system) is found when the name is looked up anyway: every
// kLookEvery lines, and at each flush, which closes the files.
//
// Used on the service thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/configured_folders.h"
#include "platform/file_system.h"
#include "platform/name_watch.h"

namespace qv {

class EngineLogFiles {
 public:
  // `fileSystem` null: the real one.
  explicit EngineLogFiles(std::shared_ptr<FileSystem> fileSystem = nullptr);
  // Flushes what is still pending.
  ~EngineLogFiles();
  EngineLogFiles(const EngineLogFiles&) = delete;
  EngineLogFiles& operator=(const EngineLogFiles&) = delete;

  // Appends `line` to the file `relative` ("net.log", "Devices/pc1/
  // Events.csv") below the held folder `root` (created 0660 when missing)
  // in one write. A symbolic link at the name or at any folder after `root`
  // is refused, never followed, and so is a named pipe, at once; a folder
  // on the way that is missing fails the line. `root` stays open for as
  // long as this object lives; its path and `relative` make the file's
  // whole path, which messages name and which tells the files apart. The
  // failure, if any.
  Status Append(const ReachedFolder& root, const std::string& relative, const std::string& line);
  // The same for the file at `path`, its own folder opened by its path
  // (tools and benchmarks; the engine appends below the folders it holds).
  Status Append(const std::string& path, const std::string& line);

  // Brings every line appended since the last flush to the disk and closes
  // the files held open. The first failure, if any; the other files are
  // still flushed.
  Status Flush();

  // How many files are held open at most between two flushes.
  static constexpr std::size_t kHeldOpen = 8;
  // Lines a watched file takes before its name is looked up all the same.
  static constexpr unsigned kLookEvery = 256;

  // Whether lines wait for a flush.
  bool Pending() const { return !written_.empty() || !newIn_.empty(); }

  FileSystem& Files() { return *fileSystem_; }

 private:
  // Where a file is: the held folder and its part below it; a folder of
  // -1 opens `relative` (then the whole path) by its own folder's path.
  struct Place {
    int root = -1;
    std::string relative;
  };
  struct HeldFile {
    std::string path;
    Place place;
    std::unique_ptr<File> file;
    int watch = -1;            // NameWatch's token; -1 unwatched
    std::uint64_t found = 0;   // changes_ when the name was last found to hold it
    unsigned lines = 0;        // lines since
    bool written = false;      // in written_
  };
  Status AppendAt(const std::string& path, const Place& place, const std::string& line);
  // The open file that is still the one at `path`, opening it (and holding
  // it, in place of the file used longest ago) when none is.
  Result<HeldFile*> FileAt(const std::string& path, const Place& place);
  // The file at `place` (named `path`) opened as `options` say: in the
  // folder reached from its held folder, or below its own folder's path.
  Result<std::unique_ptr<File>> OpenAt(const std::string& path, const Place& place, FileOpenOptions options);
  // Whether the name of `held` still holds its file (looked up).
  bool StillNamed(const HeldFile& held);
  void Release(HeldFile& held);

  std::shared_ptr<FileSystem> fileSystem_;
  std::vector<HeldFile> held_;             // most recently used last
  std::map<std::string, Place> written_;   // appended to since the last flush, by path
  std::map<std::string, Place> newIn_;     // folders where a file may have been created, by path
  NameWatch watch_;
  std::uint64_t changes_ = 1;      // counts the changes NameWatch reported
};

}  // namespace qv
