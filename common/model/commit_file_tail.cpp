#include "common/model/commit_file_tail.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "common/model/commit_record.h"
#include "platform/atomic_file.h"

namespace qv {
namespace {

// Where this process last saw a commit file end after a whole record.
struct KnownEnd {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t end = 0;
  // The last record before `end`, to tell the same file from a new one that
  // took over the inode number of a file the engine deleted.
  bool hasLast = false;
  std::uint64_t lastOffset = 0;
  std::array<std::uint8_t, kCommitHeadSize> lastHead{};
};

// A console appends to one or two files; tests to many. Forgetting costs
// one walk from the start.
constexpr std::size_t kMostKnownEnds = 64;
constexpr int kMostDamagedCopies = 1000;

std::mutex knownLock;
std::map<std::string, KnownEnd>& KnownEnds() {
  static std::map<std::string, KnownEnd> ends;
  return ends;
}

std::optional<KnownEnd> Known(const std::string& path) {
  std::lock_guard hold(knownLock);
  const auto found = KnownEnds().find(path);
  if (found == KnownEnds().end()) return std::nullopt;
  return found->second;
}

void Remember(const std::string& path, const KnownEnd& end) {
  std::lock_guard hold(knownLock);
  auto& ends = KnownEnds();
  if (ends.size() >= kMostKnownEnds && ends.find(path) == ends.end()) ends.clear();
  ends[path] = end;
}

std::array<std::uint8_t, kCommitHeadSize> HeadBytes(const CommitRecordHead& head) {
  std::array<std::uint8_t, kCommitHeadSize> bytes;
  std::memcpy(bytes.data(), &head, kCommitHeadSize);
  return bytes;
}

// Positions the walk after what `known` says is whole, when the file still
// holds the record it remembers at its place; otherwise at the start.
// Answers the records the walk has passed (the remembered one, or none).
Result<std::optional<CommitRecordView>> StartWalk(CommitFileReader& reader, const std::optional<KnownEnd>& known) {
  if (!known || !known->hasLast) return std::optional<CommitRecordView>();
  reader.RestartAt(known->lastOffset);
  CommitRecordView last;
  auto next = reader.Next(last);
  if (!next) return next.GetStatus();
  if (*next && HeadBytes(last.head) == known->lastHead && reader.Offset() == known->end) {
    return std::optional<CommitRecordView>(last);
  }
  reader.RestartAt(0);
  return std::optional<CommitRecordView>();
}

Status ReadBytes(FileSystem& fileSystem, const std::string& path, std::uint64_t from, std::uint64_t to,
                 std::vector<std::uint8_t>& bytes) {
  auto file = fileSystem.Open(path, CommitFileReadOptions(path));
  if (!file) return file.GetStatus();
  bytes.resize(static_cast<std::size_t>(to - from));
  auto got = (*file)->ReadAt(bytes.data(), bytes.size(), from);
  if (!got) return got.GetStatus();
  bytes.resize(*got);
  return {};
}

}  // namespace

Result<std::optional<CommitTailRepair>> RepairCommitFileTail(const std::shared_ptr<FileSystem>& fileSystem,
                                                             File& locked, const std::string& path) {
  auto info = fileSystem->Stat(path);
  if (!info) return info.GetStatus();
  std::optional<KnownEnd> known = Known(path);
  if (known && (known->device != info->device || known->inode != info->inode || known->end > info->size)) {
    known.reset();
  }
  // No size limit here: the walk reads in bounded chunks, and only what this
  // process has not seen yet.
  auto reader = CommitFileReader::Open(*fileSystem, path, std::numeric_limits<std::uint64_t>::max());
  if (!reader) return reader.GetStatus();
  auto started = StartWalk(*reader, known);
  if (!started) return started.GetStatus();

  KnownEnd end;
  end.device = info->device;
  end.inode = info->inode;
  const auto noteLast = [&end](const CommitRecordView& record) {
    end.hasLast = true;
    end.lastOffset = record.offset;
    end.lastHead = HeadBytes(record.head);
  };
  if (*started) noteLast(**started);
  CommitRecordView record;
  for (;;) {
    auto next = reader->Next(record);
    if (!next) return next.GetStatus();
    if (!*next) break;
    noteLast(record);
  }
  end.end = reader->Offset();
  if (reader->Complete()) {
    Remember(path, end);
    return std::optional<CommitTailRepair>();
  }

  CommitTailRepair repair;
  repair.damage.file = path;
  repair.damage.offset = reader->Offset();
  repair.damage.bytes = reader->Size() - reader->Offset();
  repair.damage.reason = reader->DamageReason();
  std::vector<std::uint8_t> tail;
  if (Status read = ReadBytes(*fileSystem, path, repair.damage.offset, reader->Size(), tail); !read) return read;
  auto kept = KeepDamagedCommitBytes(fileSystem, path, tail);
  if (!kept) return kept.GetStatus();
  repair.keptAs = *kept;
  if (Status cut = locked.Truncate(repair.damage.offset); !cut) return cut;
  Remember(path, end);
  return std::optional<CommitTailRepair>(std::move(repair));
}

void NoteCommitAppend(const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> record) {
  if (record.size() < kCommitHeadSize) return;
  std::lock_guard hold(knownLock);
  const auto found = KnownEnds().find(path);
  if (found == KnownEnds().end() || found->second.end != offset) return;
  KnownEnd& end = found->second;
  end.hasLast = true;
  end.lastOffset = offset;
  std::copy_n(record.begin(), kCommitHeadSize, end.lastHead.begin());
  end.end = offset + record.size();
}

namespace {

// "<path without .bdat>_<what>_<n>.bdat".
std::string KeptCommitFileName(const std::string& path, std::string_view what, int number) {
  constexpr std::string_view kExtension = ".bdat";
  std::string stem = path;
  if (stem.ends_with(kExtension)) stem.resize(stem.size() - kExtension.size());
  return stem + "_" + std::string(what) + "_" + std::to_string(number) + std::string(kExtension);
}

// Writes `bytes` to the first free KeptCommitFileName of `path` for `what`.
Result<std::string> KeepCommitBytes(const std::shared_ptr<FileSystem>& fileSystem, const std::string& path,
                                    std::string_view what, std::span<const std::uint8_t> bytes) {
  AtomicFileOptions options;
  options.fileSystem = fileSystem;
  // Made beneath the database's folder, new (never over a link or a file
  // that stands there), with the mode of the other data files.
  options.beneath = FolderPart(path);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (int number = 1; number <= kMostDamagedCopies; ++number) {
    const std::string name = KeptCommitFileName(path, what, number);
    AtomicFile file(name, options);
    if (!file.Open() || !file.Write(text)) return file.Failure();
    const AtomicFileStatus committed = file.Commit(AtomicCommitMode::kNoReplace);
    if (committed == AtomicFileStatus::kOk) return name;
    if (committed == AtomicFileStatus::kFailed) return file.Failure();
  }
  return Status(StatusCode::kExists, path, "cannot keep the " + std::string(what) + " bytes of")
      .WithReason(std::to_string(kMostDamagedCopies) + " copies of " + std::string(what) +
                  " bytes lie beside it already");
}

}  // namespace

std::string DamagedCommitFileName(const std::string& path, int number) {
  return KeptCommitFileName(path, "damaged", number);
}

Result<std::string> KeepDamagedCommitBytes(const std::shared_ptr<FileSystem>& fileSystem, const std::string& path,
                                           std::span<const std::uint8_t> bytes) {
  return KeepCommitBytes(fileSystem, path, "damaged", bytes);
}

std::string ForeignCommitFileName(const std::string& path, int number) {
  return KeptCommitFileName(path, "foreign", number);
}

Result<std::string> KeepForeignCommitBytes(const std::shared_ptr<FileSystem>& fileSystem, const std::string& path,
                                           std::span<const std::uint8_t> bytes) {
  return KeepCommitBytes(fileSystem, path, "foreign", bytes);
}

}  // namespace qv
