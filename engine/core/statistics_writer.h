// The engine's side of the trend history: the per-hour minimum and maximum
// of answering members (UpdateStatistics), the "Network report" row of every
// cycle, and each device's ping, processor and memory rows and each user's
// device-usage row at the save (WriteNodeStatistics). Files are in the
// statistics format (common/presentation/statistics_file.h,
// docs/statistics_files.md) below the service setting DatabaseScript.
//
// Appending is write-through without a flush per row: each row is one
// write(2) on a file opened with O_APPEND, and the pass ends with one
// syncfs of the script folder's file system (SyncStatisticsFiles). A crash
// in between is repaired at the next append: a new file is published whole
// with its header (never a headerless file), a trailing part of a row is cut
// before appending, a header of another column count or value kind is
// never appended to, and a short write is cut back.
//
// A file the engine appended to before, found as it left it (the same file
// by device and inode, the same size), takes its next row without its
// header being read again (KnownStatisticsFiles); any other file, one put
// in its place or changed behind the engine's back, is checked in full.
//
// DatabaseScript is reached once a cycle and held (ScanningEngine::
// ScriptFolder): every file and folder below it is opened, made, looked at
// and removed from the held descriptor, one part at a time without
// following a link, never by its path.
//
// Used on the service thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/configured_folders.h"
#include "platform/file_system.h"
#include "platform/unique_fd.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class ScanningEngine;
struct DomainStatistics;

// Record flag bits that the save refreshes from the record's folder.
inline constexpr uint32_t kDdEventsFileExists = 1u << 12;
inline constexpr uint32_t kDdNotesFileExists = 1u << 13;

// Header flags of the files the engine writes.
inline constexpr uint32_t kNodeStatisticsFlags = 1;  // -1 means "no value"
inline constexpr uint32_t kPlainStatisticsFlags = 0;

// The cycle's counts that the "Network report" row and the network's hour
// statistics take (the scan phase keeps them).
struct CycleStatisticsCounts {
  uint32_t users = 0;           // users seen this cycle
  uint32_t computers = 0;       // answering computers and laptops plus servers
  uint32_t servers = 0;         // answering servers
  uint32_t devices = 0;         // other answering devices
  uint32_t ipRangeMonitors = 0; // IP-range monitors that produced addresses
  uint32_t monitorChecks = 0;
  uint32_t responses = 0;
};

// The statistics files an engine appended to, by path: which file it was and
// where its last row ended. Nothing is trusted beyond that: a file whose
// open finds another file or another size at the path is checked as a new
// acquaintance, and a failed append forgets it.
//
// It also holds the folder it last found or made for a missing file (a
// device's folder), open: the next missing file there is published in it
// without looking at the folder again, and a publication that fails there
// forgets the folder and looks again (it may have gone meanwhile). Only the
// last one is held: a record's files are appended one after the other, and
// a folder kept for every record of a pass would hold its path and a
// descriptor for each device and user until the engine goes.
class KnownStatisticsFiles {
 public:
  struct Entry {
    File::Identity identity;
    std::uint64_t end = 0;        // the size after the last row
    std::size_t headerSize = 0;   // header and column names
    std::size_t rowSize = 0;
    std::int32_t kind = 0;
  };
  // The entry of `path`, or null.
  const Entry* Find(const std::string& path) const;
  Entry* Find(const std::string& path);
  void Remember(const std::string& path, const Entry& entry);
  void Forget(const std::string& path);
  std::size_t Size() const { return remembered_; }

  // `folder` as AppendStatisticsRow passes it (the file's path up to its
  // last slash): whether it is the folder kept last.
  bool HasFolder(const std::string& folder) const { return !lastFolder_.empty() && lastFolder_ == folder; }
  // The folder kept last, open; -1 when none is.
  int FolderFd() const { return lastFolderFd_.Get(); }
  // Keeps `folder`, opened as `fd`, in place of the one kept before.
  // `made`: the appender created it (it held nothing of anyone else's then).
  void RememberFolder(const std::string& folder, bool made, UniqueFd fd);
  void ForgetFolder(const std::string& folder);
  // The folders created so far, and whether `folder` is the one kept last
  // and was created.
  std::size_t FoldersMade() const { return foldersMade_; }
  bool MadeFolder(const std::string& folder) const { return HasFolder(folder) && lastFolderMade_; }

  // The folder that holds the devices' folders, opened once for a pass of
  // the save (until ReleaseFolder, at the pass's end): -1 when none is held
  // for `path`.
  int HeldFolder(std::string_view path) const { return path == heldPath_ ? held_.Get() : -1; }
  void HoldFolder(const std::string& path, UniqueFd folder);
  void ReleaseFolder();

 private:
  // Entries are found by a hash of the path, not the path itself, in one
  // flat table (a save looks up every file of every device, between system
  // calls that leave little of it in the processor's cache): two paths of
  // one hash share a slot, whose entry then matches the file of neither and
  // is checked in full. A forgotten slot keeps its key and its entry's place.
  //
  // A slot holds only the key and where its entry is: the table keeps a
  // quarter of its slots free and, while it doubles, the old and the new
  // table stand together, so a slot is kept small. (With half kept free, a
  // first cycle's save doubled the table late, near its end, to twice the
  // slots its files needed.) The entries stand apart, one each, in a deque
  // that grows without moving them (a Find's pointer stays good).
  static constexpr std::uint32_t kFreeSlot = UINT32_MAX;
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t entry = kFreeSlot;  // index into entries_, kFreeSlot for a free slot
    bool remembered = false;
  };
  static_assert(sizeof(Slot) == 16);
  static std::uint64_t Key(std::string_view path) { return std::hash<std::string_view>{}(path); }
  // The slot that holds `key`, or null; Take: that slot, else a free one
  // taken for it (with a place for its entry).
  const Slot* Lookup(std::uint64_t key) const;
  Slot& Take(std::uint64_t key);
  Slot& Place(const Slot& slot);  // into the first free slot from its key's
  std::vector<Slot> slots_;  // a power of two of them, at most three quarters taken
  std::deque<Entry> entries_;
  std::size_t remembered_ = 0;
  std::string lastFolder_;      // the folder of the last missing file; empty: none
  UniqueFd lastFolderFd_;       // that folder, open
  bool lastFolderMade_ = false;  // made here
  std::size_t foldersMade_ = 0;
  std::string heldPath_;
  UniqueFd held_;
};

// One append to the file at `fullPath` (the file-level part of
// WriteStatisticsRow, without the engine). `names` is the title followed by
// the column names; `row` one value per column, written as 4 bytes (kind 0)
// or 8 bytes (kinds 1 and 2). Answers 1 appended; -1 the file could not be
// opened, read or written, or its header has another column count or value
// kind (nothing appended); -3 the folder could not be created; -4 the path
// has no folder part. `created` tells whether the file was new; `error` the
// reason of a failure. `fileSystem` null: the real one. A missing file's
// folder is looked at and made only when it is missing too. With `known`, a
// file it remembers as it is found takes the row without the header check,
// every file appended to is remembered, and so is the folder of a missing
// file. With `root` (a folder reached and held that `fullPath` lies below:
// the statistics folder) everything after it is reached from its
// descriptor, one part at a time without following a link: a link or a
// pipe at the file or at any folder on the way is refused (-1, or -3 for a
// folder) and nothing outside is touched; a path not below it is refused
// (-1). Without, the file's own folder is taken by its path as it stands
// (made when missing), and only a link at the file is refused. With
// `folder` (an open folder that holds the file, reached from `root`) the
// file is opened in it by its name alone; a missing one is published there.
int32_t AppendStatisticsRow(const std::string& fullPath, const std::vector<std::string>& names,
                            std::span<const int64_t> row, int32_t kind, uint32_t flags, bool* created,
                            std::string* error, const std::shared_ptr<FileSystem>& fileSystem = nullptr,
                            KnownStatisticsFiles* known = nullptr, const ReachedFolder* root = nullptr,
                            int folder = -1);

// The engine's append: -1 with trend collection off ("Collect trend
// information", option bit 10), -2 without a row or names, else what
// AppendStatisticsRow answers, with its log lines. `relativePath` is below
// DatabaseScript; the header flags are those of the file's kind.
int32_t WriteStatisticsRow(ScanningEngine& engine, const std::string& relativePath, const std::vector<std::string>& names,
                           std::span<const int64_t> row, int32_t kind, uint32_t flags);

// The same for a full path below DatabaseScript (a record's folder);
// `folder` as AppendStatisticsRow takes it.
int32_t WriteStatisticsFile(ScanningEngine& engine, const std::string& fullPath, const std::vector<std::string>& names,
                            std::span<const int64_t> row, int32_t kind, uint32_t flags, int folder = -1);

// Moves one hour's (and the day's) minimum and maximum toward `count`; a
// stored 0 is unset and is replaced by the next count. Counts above 65535
// are stored as 65535.
void RecordHourStatistics(DomainStatistics& statistics, int hour, uint32_t count);

// The domain's answering members of this cycle (computers and servers,
// network devices and users), recorded in its hour statistics at the
// cycle's hour; answers their sum.
int32_t UpdateStatistics(ScanningEngine& engine, DomainWorkGroup& domain);
// The whole network from the cycle's counts: the settings block's counters
// and hour statistics and, with trend collection on, the "Network report"
// row; answers users + computers + devices.
int32_t UpdateStatistics(ScanningEngine& engine, const CycleStatisticsCounts& counts);

// At the save, for a record that is not deleted: with per-node folders on
// (option bit 15), refreshes the record's notes and events-file bits and,
// with its graphs on, appends its rows. A folder that its rows' append has
// just made holds neither file, and is not searched for them. A folder that
// is there is opened once for the record: its rows and the looks for the
// two files go by name from it.
void WriteNodeStatistics(ScanningEngine& engine, DynamicData& record);

// One syncfs of the file system that holds DatabaseScript (by the held
// folder): the end of a pass of appends. 1, or -1 (logged) when it failed.
int32_t SyncStatisticsFiles(ScanningEngine& engine);

}  // namespace qv
