#include "engine/core/statistics_writer.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "common/base/system_paths.h"
#include "common/model/engine_data.h"
#include "common/presentation/statistics_file.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"
#include "platform/atomic_file.h"
#include "platform/beneath_open.h"
#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/folder_entries.h"
#include "platform/forwarding_file_system.h"
#include "platform/trusted_link.h"
#include "platform/unique_fd.h"

namespace qv {
namespace {

// Whether a failure is the refusal of a link, a pipe or another non-folder
// planted where the writer goes (file_system.h's reasons).
bool IsRefusalText(const std::string& error) {
  return error.find("symbolic link") != std::string::npos || error.find("not a folder") != std::string::npos ||
         error.find("named pipe") != std::string::npos;
}

const std::vector<std::string> kNetworkNames{"Network report", "Time",     "Computers", "Servers",  "Devices",
                                             "Users",          "Monitors", "Events",    "Responses"};
const std::vector<std::string> kPingNames{"Ping time", "Time", "Time (ms)"};
const std::vector<std::string> kCpuNames{"Processor", "Time", "Load (%)", "Frequency (MHz)"};
const std::vector<std::string> kMemoryNames{"Memory", "Time", "Used (MB)", "Installed (MB)"};
const std::vector<std::string> kUsageNames{"Device usage", "Time", "Logons", "Used devices"};

std::string RowBytes(std::span<const int64_t> row, int32_t kind) {
  std::string bytes;
  for (int64_t value : row) {
    if (kind == kStatisticsValue32) {
      const auto word = static_cast<uint32_t>(value);
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(word >> (8 * i)));
    } else {
      const auto word = static_cast<uint64_t>(value);
      for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(word >> (8 * i)));
    }
  }
  return bytes;
}

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// Checks an existing file's header against the new row's shape and cuts a
// trailing part of a row. A file that holds less than a header and whose
// bytes are the start of the header it should have (a creation cut short by
// an older writer) is cut to nothing and gets its header. False (with the
// reason) when the file may not be appended to.
bool PrepareForAppend(File& file, const std::string& header, std::size_t rowSize, int32_t kind, uint64_t& end,
                      std::string* error) {
  // The engine is the one writer of its statistics files.
  auto size = file.SizeAtOpen();
  if (!size) return Fail(error, size.GetStatus().Text());
  end = *size;
  std::vector<uint8_t> head(header.size());
  auto got = file.ReadAt(head.data(), head.size(), 0);
  if (!got) return Fail(error, got.GetStatus().Text());
  head.resize(*got);
  if (*size < header.size()) {
    if (std::memcmp(head.data(), header.data(), std::min<std::size_t>(head.size(), 16)) != 0) {
      return Fail(error, file.Path() + " is shorter than its header and not a statistics file");
    }
    if (Status cut = file.Truncate(0); !cut.IsOk()) return Fail(error, cut.Text());
    if (Status written = file.Append(header.data(), header.size()); !written.IsOk()) {
      (void)file.Truncate(0);
      return Fail(error, written.Text());
    }
    end = header.size();
    return true;
  }
  StatisticsFileHeader existing;
  if (DecodeStatisticsHeader(head, existing) < 0 || static_cast<std::size_t>(existing.columns) * kStatisticsNameSize +
                                                           kStatisticsHeaderSize != header.size() ||
      existing.kind != kind) {
    return Fail(error, file.Path() + " has a header of another column count or value kind");
  }
  const uint64_t rows = *size - header.size();
  if (const uint64_t partial = rows % rowSize; partial != 0) {
    if (Status cut = file.Truncate(*size - partial); !cut.IsOk()) return Fail(error, cut.Text());
    end = *size - partial;
  }
  return true;
}

int HourOf(DateTime time) {
  const int hour = static_cast<int>(std::floor(time.TimeFraction() * 24.0 + 1e-9));
  return std::clamp(hour, 0, 23);
}

// The file system a new statistics file is published through: as the
// given one, but the flushes of the file and its folder are left to the
// syncfs at the end of the pass (a creation cut short by a crash leaves an
// empty or short file, which the next append repairs).
class DeferredFlushFileSystem final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Status SyncFolder(const std::string&) override { return {}; }
  Status SyncFolderIn(int, const std::string&) override { return {}; }

 private:
  class DeferredFile final : public ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    Status Sync() override { return {}; }
  };
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    return std::make_unique<DeferredFile>(std::move(file));
  }
};

bool Answers(const DynamicData& node) { return node.basic.pingResult != 0 && node.basic.IsOnline(); }

bool Trending(ScanningEngine& engine) {
  return (engine.Model().store.engineOptions & kEngineOptionTrendInformation) != 0;
}

// Whether a regular file is at `relative` below the open folder `root`,
// looked at without following a link anywhere on the way (a link or a
// missing part: no), and without the failure text the file system seam
// would build for each missing file.
bool RegularFileBelow(int root, const std::string& relative) {
  struct open_how how {};
  how.flags = O_PATH | O_CLOEXEC | O_NOFOLLOW;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  UniqueFd found(static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how)));
  if (!found.IsOpen()) {
    if (errno != ENOSYS && errno != EPERM && errno != EAGAIN) return false;
    // Without openat2: the folders one at a time, then the name itself.
    const std::string folder = FolderPart(relative);
    if (folder.empty()) return RegularFileIn(root, relative);
    auto reached = OpenFoldersIn(root, "", folder, false);
    return reached && RegularFileIn(reached->Get(), relative.substr(folder.size() + 1));
  }
  struct stat st {};
  return ::fstat(found.Get(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

const KnownStatisticsFiles::Slot* KnownStatisticsFiles::Lookup(std::uint64_t key) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = key & mask; slots_[at].entry != kFreeSlot; at = (at + 1) & mask) {
    if (slots_[at].key == key) return &slots_[at];
  }
  return nullptr;
}

KnownStatisticsFiles::Slot& KnownStatisticsFiles::Place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = slot.key & mask;
  while (slots_[at].entry != kFreeSlot) at = (at + 1) & mask;
  slots_[at] = slot;
  return slots_[at];
}

KnownStatisticsFiles::Slot& KnownStatisticsFiles::Take(std::uint64_t key) {
  if (const Slot* found = Lookup(key)) return const_cast<Slot&>(*found);
  // Every taken slot has its entry: the entries count the taken slots.
  if ((entries_.size() + 1) * 4 > slots_.size() * 3) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    for (const Slot& slot : old) {
      if (slot.entry != kFreeSlot) Place(slot);
    }
  }
  Slot taken;
  taken.key = key;
  taken.entry = static_cast<std::uint32_t>(entries_.size());
  entries_.emplace_back();
  return Place(taken);
}

void KnownStatisticsFiles::Remember(const std::string& path, const Entry& entry) {
  Slot& slot = Take(Key(path));
  if (!slot.remembered) ++remembered_;
  slot.remembered = true;
  entries_[slot.entry] = entry;
}

void KnownStatisticsFiles::Forget(const std::string& path) {
  const Slot* found = Lookup(Key(path));
  if (found == nullptr || !found->remembered) return;
  const_cast<Slot*>(found)->remembered = false;
  --remembered_;
}

const KnownStatisticsFiles::Entry* KnownStatisticsFiles::Find(const std::string& path) const {
  const Slot* found = Lookup(Key(path));
  return found != nullptr && found->remembered ? &entries_[found->entry] : nullptr;
}

void KnownStatisticsFiles::RememberFolder(const std::string& folder, bool made, UniqueFd fd) {
  lastFolder_ = folder;
  lastFolderFd_ = std::move(fd);
  lastFolderMade_ = made;
  if (made) ++foldersMade_;
}

void KnownStatisticsFiles::ForgetFolder(const std::string& folder) {
  if (!HasFolder(folder)) return;
  lastFolder_.clear();
  lastFolderFd_.Close();
}

void KnownStatisticsFiles::HoldFolder(const std::string& path, UniqueFd folder) {
  heldPath_ = path;
  held_ = std::move(folder);
}

void KnownStatisticsFiles::ReleaseFolder() {
  heldPath_.clear();
  held_.Close();
}

KnownStatisticsFiles::Entry* KnownStatisticsFiles::Find(const std::string& path) {
  return const_cast<Entry*>(std::as_const(*this).Find(path));
}

int32_t AppendStatisticsRow(const std::string& fullPath, const std::vector<std::string>& names,
                            std::span<const int64_t> row, int32_t kind, uint32_t flags, bool* created,
                            std::string* error, const std::shared_ptr<FileSystem>& fileSystem,
                            KnownStatisticsFiles* known, const ReachedFolder* root, int folder) {
  if (created != nullptr) *created = false;
  const std::shared_ptr<FileSystem>& files = fileSystem ? fileSystem : PosixFileSystem();
  if (names.size() < 2 || row.size() != names.size() - 1) {
    Fail(error, "the row does not match the column names");
    return -2;
  }
  const std::size_t columnCount = names.size() - 1;
  if (columnCount > static_cast<std::size_t>(kStatisticsMaxColumns)) {
    Fail(error, "more than 16 columns");
    return -2;
  }
  const std::size_t headerSize = kStatisticsHeaderSize + columnCount * kStatisticsNameSize;
  const std::size_t rowSize = (kind == kStatisticsValue32 ? 4 : 8) * columnCount;
  // The header is encoded only when a file needs it (a new one, or one whose
  // header is checked).
  std::string header;
  const auto encoded = [&]() -> const std::string& {
    if (header.empty()) {
      header = EncodeStatisticsHeader(names.front(), std::vector<std::string>(names.begin() + 1, names.end()), kind,
                                      flags);
    }
    return header;
  };
  // The folder with its last slash, as a device's folder is named.
  const std::string fileFolder = fullPath.substr(0, fullPath.find_last_of('/') + 1);

  FileOpenOptions options;
  options.mode = FileOpenMode::kReadAppend;
  options.followLinks = false;
  options.keepNonBlocking = true;
  // The folder that holds the file: given, kept for an earlier missing
  // file, or reached below the root (the root itself, or its folders one at
  // a time; -1 while it is missing).
  UniqueFd reached;
  int at = folder;
  if (at < 0 && known != nullptr && known->HasFolder(fileFolder)) at = known->FolderFd();
  std::string below;  // the file's folders below the root, without a trailing slash
  if (root != nullptr) {
    const std::optional<std::string> relative = PathBelowFolder(root->path, fullPath);
    if (!relative || relative->empty()) {
      Fail(error, fullPath + " is not below " + root->path);
      return -1;
    }
    below = FolderPart(*relative);
  } else if (fileFolder.empty()) {
    Fail(error, "no folder in " + fullPath);
    return -4;
  }
  // The file's folder made where it is missing; `made`: the last part was
  // made here. Without a root the file's own folder is reached as a
  // configured folder is: under the link rule below the data folder, as it
  // stands elsewhere.
  const auto makeFolder = [&](bool& made) -> Result<UniqueFd> {
    if (root != nullptr) return OpenFoldersBelow(*root, below, true, &made);
    auto opened = OpenConfiguredFolder(fileFolder, DataFolder().string(), false);
    made = !opened && opened.GetStatus().Code() == StatusCode::kNotFound;
    if (!made) return opened;
    if (Status created = files->CreateFolders(fileFolder); !created.IsOk()) return created;
    return OpenConfiguredFolder(fileFolder, DataFolder().string(), false);
  };
  if (at < 0) {
    Result<UniqueFd> found = Status(StatusCode::kNotFound, fileFolder);
    if (root == nullptr) {
      found = OpenConfiguredFolder(fileFolder, DataFolder().string(), false);
    } else if (below.empty()) {
      at = root->fd;
    } else {
      found = OpenFoldersBelow(*root, below);
    }
    if (found) {
      reached = std::move(*found);
      at = reached.Get();
    } else if (at < 0 && found.GetStatus().Code() != StatusCode::kNotFound) {
      // A link, a pipe or a file where a folder belongs: the file is not
      // reached.
      Fail(error, found.GetStatus().Text());
      return -1;
    }
  }
  Result<std::unique_ptr<File>> opened = Status(StatusCode::kNotFound, fullPath, "cannot open");
  if (at >= 0) {
    options.folder = at;
    opened = files->Open(fullPath, options);
  }
  if (!opened && opened.GetStatus().Code() == StatusCode::kNotFound) {
    if (known != nullptr) known->Forget(fullPath);
    // The new file appears with its whole header or not at all, published
    // in the folder that holds it.
    AtomicFileOptions publish;
    publish.fileSystem = std::make_shared<DeferredFlushFileSystem>(files);
    std::string reason;
    AtomicFileStatus published = AtomicFileStatus::kFailed;
    for (int attempt = 0; attempt < 2; ++attempt) {
      // A folder found or made for an earlier file is taken as there; the
      // first failure in it looks again.
      const bool folderKnown = attempt == 0 && known != nullptr && known->HasFolder(fileFolder);
      if (!folderKnown) {
        if (at < 0 || attempt > 0) {
          // Made only when it is missing: a folder that is there costs one look.
          bool made = false;
          auto madeFolder = makeFolder(made);
          if (!madeFolder) {
            Fail(error, madeFolder.GetStatus().Text());
            return -3;
          }
          reached = std::move(*madeFolder);
          at = reached.Get();
          // Kept for the record's next files (the folder goes with it).
          if (known != nullptr) {
            known->RememberFolder(fileFolder, made, std::move(reached));
            at = known->FolderFd();
          }
        } else if (known != nullptr) {
          // Found there: kept too, a descriptor of its own.
          UniqueFd kept = reached.IsOpen() && reached.Get() == at ? std::move(reached)
                                                                  : UniqueFd(::fcntl(at, F_DUPFD_CLOEXEC, 0));
          if (kept.IsOpen()) {
            known->RememberFolder(fileFolder, false, std::move(kept));
            at = known->FolderFd();
          }
        }
      }
      publish.folder = at;
      published = PublishFileNoReplace(fullPath, encoded(), &reason, publish);
      if (published != AtomicFileStatus::kFailed || !folderKnown) break;
      known->ForgetFolder(fileFolder);
    }
    if (published == AtomicFileStatus::kFailed) {
      if (known != nullptr) known->ForgetFolder(fileFolder);
      Fail(error, reason);
      return -1;
    }
    if (published == AtomicFileStatus::kOk && created != nullptr) *created = true;
    options.folder = at;
    opened = files->Open(fullPath, options);
  }
  if (!opened) {
    if (known != nullptr) known->Forget(fullPath);
    Fail(error, opened.GetStatus().Text());
    return -1;
  }
  File& file = **opened;
  const File::Identity identity = file.IdentityAtOpen();
  const auto sizeAtOpen = file.SizeAtOpen();
  // Looked up once: a known file's entry is updated where it is.
  KnownStatisticsFiles::Entry* entry = known != nullptr ? known->Find(fullPath) : nullptr;
  // As the engine left it: the same file, nothing added or cut since, and
  // rows of this shape.
  const bool asLeft = entry != nullptr && identity.inode != 0 && entry->identity == identity && sizeAtOpen &&
                      *sizeAtOpen == entry->end && entry->headerSize == headerSize && entry->rowSize == rowSize &&
                      entry->kind == kind;
  uint64_t before = 0;
  if (asLeft) {
    before = entry->end;
  } else if (!PrepareForAppend(file, encoded(), rowSize, kind, before, error)) {
    if (known != nullptr) known->Forget(fullPath);
    return -1;
  }
  const std::string bytes = RowBytes(row, kind);
  if (Status written = file.Append(bytes.data(), bytes.size()); !written.IsOk()) {
    // A short write leaves part of a row: cut it back so later rows stay aligned.
    (void)file.Truncate(before);
    if (known != nullptr) known->Forget(fullPath);
    Fail(error, written.Text());
    return -1;
  }
  const KnownStatisticsFiles::Entry after{identity, before + bytes.size(), headerSize, rowSize, kind};
  if (entry != nullptr) {
    *entry = after;
  } else if (known != nullptr) {
    known->Remember(fullPath, after);
  }
  return 1;
}

int32_t WriteStatisticsFile(ScanningEngine& engine, const std::string& fullPath, const std::vector<std::string>& names,
                            std::span<const int64_t> row, int32_t kind, uint32_t flags, int folder) {
  if (!Trending(engine)) return -1;
  if (row.empty() || names.empty()) return -2;
  bool created = false;
  std::string error;
  int32_t result = -3;
  // The folder, reached once a cycle (its refusal said there).
  if (auto script = engine.ScriptFolder(true)) {
    result = AppendStatisticsRow(fullPath, names, row, kind, flags, &created, &error, nullptr, &engine.StatisticsFiles(),
                                 &*script, folder);
  } else {
    error = script.GetStatus().Text();
  }
  if (created || result == -3 || result == -4) {
    WriteEngineLog(engine, 5, 0, nullptr, false, "Creating Folder: " + fullPath);
  }
  if (created) WriteEngineLog(engine, 4, 0, nullptr, false, "Creating statistics file");
  switch (result) {
    case -4: WriteEngineLog(engine, 7, 0, nullptr, false, "Could not create foldername."); break;
    case -3: WriteEngineLog(engine, 7, 0, nullptr, false, "Could not create folder."); break;
    case -2:
    case -1:
      WriteEngineLog(engine, 5, 0, nullptr, false, "Error: Statistics could not be written (" + error + ")");
      break;
    default: break;
  }
  // A link or a pipe planted on the way is said whatever the log level,
  // once a cycle.
  if ((result == -1 || result == -3) && IsRefusalText(error)) SayRefusal(engine, "Cannot write", fullPath, error);
  return result;
}

int32_t WriteStatisticsRow(ScanningEngine& engine, const std::string& relativePath, const std::vector<std::string>& names,
                           std::span<const int64_t> row, int32_t kind, uint32_t flags) {
  const std::string& script = engine.Settings().Settings().databaseScript;
  return WriteStatisticsFile(engine, SystemTools::PathBelow(script, relativePath), names, row, kind, flags);
}

void RecordHourStatistics(DomainStatistics& statistics, int hour, uint32_t count) {
  const auto value = static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF));
  const auto lower = [value](uint16_t& slot) {
    if (slot == 0 || slot > value) slot = value;
  };
  const auto raise = [value](uint16_t& slot) {
    if (slot == 0 || slot < value) slot = value;
  };
  hour = std::clamp(hour, 0, 23);
  lower(statistics.hourlyMin[hour]);
  raise(statistics.hourlyMax[hour]);
  lower(statistics.todayMin);
  raise(statistics.todayMax);
}

int32_t UpdateStatistics(ScanningEngine& engine, DomainWorkGroup& domain) {
  WriteEngineLog(engine, 9, 0, nullptr, false, "Update Stat: " + domain.Name());
  EngineData& model = engine.Model();
  uint32_t computers = 0;
  uint32_t network = 0;
  uint32_t users = 0;
  for (const DynamicData* node = model.FirstDevice(); node != nullptr; node = node->Next()) {
    if (node->IsDeleted() || static_cast<int16_t>(node->basic.domainId) != domain.id || !Answers(*node)) continue;
    const int type = node->basic.deviceType;
    if ((type >= 1 && type <= 9) || (type >= 20 && type <= 28)) {
      ++computers;
    } else if (type >= 10 && type <= 19) {
      ++network;
    }
  }
  for (const DynamicData* node = model.FirstUser(); node != nullptr; node = node->Next()) {
    if (!node->IsDeleted() && static_cast<int16_t>(node->basic.domainId) == domain.id && Answers(*node)) ++users;
  }
  const int hour = HourOf(engine.StartTime());
  RecordHourStatistics(domain.userStats, hour, users);
  RecordHourStatistics(domain.computerStats, hour, computers);
  RecordHourStatistics(domain.networkStats, hour, network);
  return static_cast<int32_t>(computers + network + users);
}

int32_t UpdateStatistics(ScanningEngine& engine, const CycleStatisticsCounts& counts) {
  WriteEngineLog(engine, 9, 0, nullptr, false, "Update Stat, global");
  EngineData& model = engine.Model();
  if (counts.users == 0 && counts.computers == 0 && counts.devices == 0) {
    WriteEngineLog(engine, 1, 2, nullptr, false, "Error: 0 devices reported as being online");
  }
  if (Trending(engine)) {
    model.store.monitorCount = counts.ipRangeMonitors;
    model.store.activeMonitorCount = counts.monitorChecks;
    model.store.responseCount = counts.responses;
    const int64_t row[] = {static_cast<int64_t>(engine.StartStamp().Raw()),
                           counts.computers,
                           counts.servers,
                           counts.devices,
                           counts.users,
                           counts.monitorChecks,
                           static_cast<int64_t>(model.Events().size()),
                           counts.responses};
    WriteStatisticsRow(engine, engine.Location().DatabaseName() + ".ys3", kNetworkNames, row, kStatisticsValue32,
                       kPlainStatisticsFlags);
  }
  const int hour = HourOf(engine.StartTime());
  RecordHourStatistics(model.store.userUtilisation, hour, counts.users);
  RecordHourStatistics(model.store.computerUtilisation, hour, counts.computers);
  RecordHourStatistics(model.store.networkUtilisation, hour, counts.devices);
  return static_cast<int32_t>(counts.users + counts.computers + counts.devices);
}

namespace {

// The names of a record's folder the save looks for, in the order of
// their bits in a reading of the folder (RegularFilesIn).
constexpr std::array<std::string_view, 3> kLookedFor{"Notes.rtf", "Events.csv", "DeviceUsage.ys3"};
constexpr uint32_t kNotesBit = 1u << 0;
constexpr uint32_t kEventsBit = 1u << 1;
constexpr uint32_t kDeviceUsageBit = 1u << 2;

// The former name of a user's usage file goes, removed in the user's folder
// as it was opened (or is now, below the script folder): no link on the way
// is followed, and a link at the name would be removed itself, never what it
// names. A refusal is said once a cycle.
void RemoveFormerUsageFile(ScanningEngine& engine, const std::string& folder, int opened,
                           std::optional<uint32_t> present) {
  static constexpr const char* kName = "DeviceUsage.ys3";
  const std::string path = folder + kName;
  Status removed;
  if (opened >= 0) {
    if (present && (*present & kDeviceUsageBit) == 0) return;
    removed = RemoveFileIn(opened, kName, path);
  } else {
    auto script = engine.ScriptFolder(false);
    if (!script) return;
    const std::optional<std::string> below = PathBelowFolder(script->path, folder);
    if (!below) return;
    auto found = OpenFoldersBelow(*script, *below);
    if (found) {
      struct stat st {};
      if (::fstatat(found->Get(), kName, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
      removed = RemoveFileIn(found->Get(), kName, path);
    } else {
      removed = found.GetStatus();
    }
  }
  if (removed.IsOk() || removed.Code() == StatusCode::kNotFound) return;
  if (removed.Code() == StatusCode::kNotRegularFile) SayRefusal(engine, "Cannot remove", path, removed.Text());
}

// The record's rows in its folder, as far as its graphs are on. `opened`
// and `present`: the open folder and which looked-for names it holds, when
// it was opened and read.
void AppendNodeRows(ScanningEngine& engine, DynamicData& record, const std::string& folder, int opened,
                    std::optional<uint32_t> present) {
  if ((record.optionsB & kDdOptionBGraphs) == 0) return;
  const int64_t stamp = engine.StartStamp().Raw();
  if (!record.IsUser()) {
    const bool online = record.basic.IsOnline();
    const int64_t ping[] = {stamp, online ? static_cast<int64_t>(record.basic.pingResult & 0x0FFF) : -1};
    WriteStatisticsFile(engine, folder + "Ping.ys3", kPingNames, ping, kStatisticsValue32, kNodeStatisticsFlags,
                        opened);
    if (record.basic.CpuLoad() > 0) {
      const int64_t cpu[] = {stamp, record.basic.CpuLoad(), record.processorMhz};
      WriteStatisticsFile(engine, folder + "CPU.ys3", kCpuNames, cpu, kStatisticsValue32, kNodeStatisticsFlags,
                          opened);
    }
    if (online && record.plus.identity.memoryMb != 0) {
      const int64_t memory[] = {stamp, record.memoryInUseMb, record.plus.identity.memoryMb};
      WriteStatisticsFile(engine, folder + "RAM.ys3", kMemoryNames, memory, kStatisticsValue32, kNodeStatisticsFlags,
                          opened);
    }
    return;
  }
  RemoveFormerUsageFile(engine, folder, opened, present);
  const int64_t usage[] = {stamp, record.devicesInUse, record.basic.devicesUsed};
  WriteStatisticsFile(engine, folder + "UserStatistics.ys3", kUsageNames, usage, kStatisticsValue32,
                      kPlainStatisticsFlags, opened);
}

}  // namespace

void WriteNodeStatistics(ScanningEngine& engine, DynamicData& record) {
  if ((engine.Model().store.engineOptions & kEngineOptionPerNodeFolders) == 0) return;
  const std::string folder = DeviceLogFolder(engine, record);
  if (folder.empty()) return;
  const auto setBit = [&record](uint32_t bit, bool on) { record.flags = on ? (record.flags | bit) : (record.flags & ~bit); };
  // The rows go first: a folder their append had to make holds no notes or
  // events file, and is not searched for them.
  // A folder that is there is opened once: the rows' files and the notes
  // and events files are then found by name in it. The folder that holds
  // the devices' folders stays open for the pass, so a record resolves only
  // its own folder's name.
  UniqueFd opened;
  KnownStatisticsFiles& known = engine.StatisticsFiles();
  auto script = engine.ScriptFolder(false);
  if ((record.optionsB & kDdOptionBGraphs) != 0 && Trending(engine) && script) {
    const std::size_t last = folder.find_last_not_of('/');
    const std::size_t slash = last == std::string::npos ? std::string::npos : folder.find_last_of('/', last);
    if (slash != std::string::npos) {
      const std::string_view parent(folder.data(), slash + 1);
      if (known.HeldFolder(parent) < 0) {
        const std::string parentPath(parent);
        if (const auto below = PathBelowFolder(script->path, parentPath)) {
          if (auto found = OpenFoldersBelow(*script, *below)) known.HoldFolder(parentPath, std::move(*found));
        }
      }
      if (const int held = known.HeldFolder(parent); held >= 0) {
        if (auto found = OpenFolderIn(held, folder.substr(slash + 1, last - slash))) opened = std::move(*found);
      }
    }
  }
  // The folder's entries are read once: the notes, events and former
  // usage files are then known without a failed lookup for each missing one.
  const std::optional<uint32_t> present =
      opened.IsOpen() ? RegularFilesIn(opened.Get(), kLookedFor) : std::nullopt;
  const std::size_t madeBefore = known.FoldersMade();
  AppendNodeRows(engine, record, folder, opened.Get(), present);
  const bool madeNow = known.FoldersMade() != madeBefore && known.MadeFolder(folder);
  const auto exists = [&](uint32_t bit, const char* name) {
    if (present) return (*present & bit) != 0;
    if (opened.IsOpen()) return RegularFileIn(opened.Get(), name);
    // Looked at below the held folder, never through a link.
    if (!script) return false;
    const std::optional<std::string> below = PathBelowFolder(script->path, folder + name);
    return below && RegularFileBelow(script->fd, *below);
  };
  setBit(kDdNotesFileExists, !madeNow && exists(kNotesBit, "Notes.rtf"));
  setBit(kDdEventsFileExists, !madeNow && exists(kEventsBit, "Events.csv"));
}

int32_t SyncStatisticsFiles(ScanningEngine& engine) {
  engine.StatisticsFiles().ReleaseFolder();
  // A folder that cannot be reached holds nothing of this pass.
  auto script = engine.ScriptFolder(false);
  if (!script) return 1;
  if (::syncfs(script->fd) != 0) {
    const Status synced = Status::FromErrno(errno, script->path, "cannot flush the file system of");
    WriteEngineLog(engine, 5, 0, nullptr, false, "Error: Statistics could not be flushed (" + synced.Text() + ")");
    return -1;
  }
  return 1;
}

}  // namespace qv
