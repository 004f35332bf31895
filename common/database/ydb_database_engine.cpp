#include "common/database/ydb_database_engine.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/database/zlib_binder.h"
#include "platform/data_folder.h"
#include "platform/date_time.h"
#include "platform/trusted_link.h"

namespace qv {

namespace {

// A widened read that would have to fetch more than this gap to keep a
// cache unit contiguous goes to the file directly instead.
constexpr uint64_t kMaxWidenGap = 8ull << 20;

bool SameIdentity(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// ---- DB_Info ----

DB_Info DB_Info::FromHeader(const YDB_FileHeader& h, bool& writable, bool& headerValid) {
  DB_Info info{};
  info.unchanged = 1;
  writable = false;
  headerValid = false;
  info.creatorCode = h.creatorCode;
  info.writtenVersion = h.writtenVersion;
  info.headerFlags = h.headerFlags;
  info.readVersion = h.readVersion;
  info.writeVersion = h.writeVersion;
  info.segmentCount = h.segmentCount;
  info.tableCount = h.tableCount;
  info.endOffset = h.endOffset;
  info.databaseIdentity = h.databaseIdentity;
  info.packedBytes = h.packedBytes;
  info.unpackedBytes = h.unpackedBytes;
  info.recordWriteCount = h.recordWriteCount;
  info.creationTime = h.creationTime;
  info.lastWriteTime = h.lastWriteTime;
  YdbCopyName(info.databaseName, sizeof info.databaseName,
              YdbFieldText(h.databaseName, sizeof h.databaseName));

  uint32_t leading = 0;
  while (leading < kYdbMaxTables && h.firstDescriptor[leading] != 0) ++leading;

  if (((h.writtenVersion | h.readVersion | h.writeVersion) & kYdbForeignVersionMask) != 0 ||
      std::memcmp(h.signature, kYdbSignature, sizeof kYdbSignature) != 0 || leading != h.tableCount) {
    info.status = 1;
  } else if (h.readVersion > kYdbWrittenVersion) {
    info.status = 6;
  } else if (h.writtenVersion < kYdbOldestVersion) {
    info.status = 2;
  } else {
    info.status = 0;
    headerValid = true;
    if (h.writtenVersion > kYdbWrittenVersion) info.mountFlags |= 8;
    if (h.writeVersion > kYdbWrittenVersion) info.mountFlags |= 3;
    if (h.headerFlags & kYdbHeaderFlagReadOnly) info.mountFlags |= 1;
    if (h.tableCount == kYdbMaxTables) info.mountFlags |= 4;
    writable = (info.mountFlags & 3) == 0;
  }
  return info;
}

void DB_Info::StampHeader(YDB_FileHeader& h, uint32_t version, bool keepLastWriteTime) {
  if (unchanged) return;
  h.writtenVersion = std::max(version, kYdbWrittenVersion);
  h.readVersion = std::max(version, kYdbReadVersion);
  h.writeVersion = std::max(version, kYdbWriteVersion);
  h.segmentCount = segmentCount;
  h.tableCount = tableCount;
  h.headerFlags = headerFlags;
  h.endOffset = endOffset;
  if (!keepLastWriteTime) {
    // Readers notice a save by a different last-write time: two saves within
    // the clock's millisecond still get different stamps.
    double now = DateTime::Now().Value();
    if (now == h.lastWriteTime) now += 1.0 / 86400000.0;
    h.lastWriteTime = now;
  }
  lastWriteTime = h.lastWriteTime;
  h.recordWriteCount = recordWriteCount;
  h.creatorCode = creatorCode;
  std::memcpy(h.databaseName, databaseName, sizeof h.databaseName);
  writtenVersion = h.writtenVersion;
  readVersion = h.readVersion;
  writeVersion = h.writeVersion;
}

// ---- lifecycle ----

YDB_DataBaseEngine::YDB_DataBaseEngine() : YDB_DataBaseEngine(PosixFileSystem()) {}

YDB_DataBaseEngine::YDB_DataBaseEngine(std::shared_ptr<FileSystem> fileSystem) : fs_(std::move(fileSystem)) {}

YDB_DataBaseEngine::~YDB_DataBaseEngine() {
  CloseFile(true);
  info_.reset();
  UnloadZlib();
}

void YDB_DataBaseEngine::SetError(const Status& status) {
  lastSystemError_ = status.SystemError();
  openStatus_ = status;
  errorText_ = status.Reason();
  if (errorText_.size() > 1024) errorText_.resize(1024);
}

bool YDB_DataBaseEngine::OpenFile(const std::string& name) {
  if (file_ && handleName_ == name) return true;
  file_.reset();
  handleName_.clear();
  openStatus_ = Status();
  // The writer (and the creation of a file) holds the exclusive writer lock
  // for as long as the file stays open; readers take none. A new database is
  // shared with the group whatever the umask.
  FileOpenOptions options;
  options.mode = createNew_ ? FileOpenMode::kCreateNew : writeMode_ ? FileOpenMode::kReadWrite : FileOpenMode::kRead;
  options.writerLock = options.mode != FileOpenMode::kRead;
  options.createMode = kSharedFileMode;
  // A database below the data folder is reached from it as every configured
  // file is: no link on the way or at its name is followed unless root or
  // this program's account owns it (its target then walked the same way),
  // and another account's is refused. The file is opened in the folder that
  // walk holds, by its name there, without following a link.
  auto reached = OpenConfiguredFileFolder(name, DataFolder().string());
  if (!reached) {
    openStatus_ = reached.GetStatus();
    lastSystemError_ = openStatus_.SystemError();
    return false;
  }
  options.folder = reached->folder.Get();
  auto opened = fs_->Open(reached->path, options);
  if (!opened) {
    openStatus_ = opened.GetStatus();
    lastSystemError_ = openStatus_.SystemError();
    return false;
  }
  file_ = std::move(*opened);
  handleName_ = name;
  return true;
}

void YDB_DataBaseEngine::CloseFile(bool forced) {
  // The writer keeps its handle (and with it the writer lock) until close.
  if (!forced && (writeMode_ || keepOpenMode_ != 0)) return;
  file_.reset();
  handleName_.clear();
}

int32_t YDB_DataBaseEngine::Open(const std::string& path, bool writeMode) {
  // Linux paths are case-sensitive: only the very same path mounts again.
  if (open_ && path != path_) {
    errorText_.clear();
    return -25;
  }
  info_.reset();
  open_ = false;
  headerValid_ = false;
  writable_ = false;
  if (writeMode != writeMode_) CloseFile(true);
  writeMode_ = writeMode;
  if (!OpenFile(path)) {
    SetError(openStatus_);
    return -30;
  }
  YDB_FileHeader header;
  const auto got = file_->ReadAt(&header, sizeof header, 0);
  if (!got) {
    CloseFile(true);
    return -29;
  }
  if (*got != sizeof header) {
    CloseFile(true);
    return -26;
  }
  header_ = header;
  bool writable = false, valid = false;
  info_ = std::make_unique<DB_Info>(DB_Info::FromHeader(header_, writable, valid));
  info_->CountRead(sizeof header);
  headerValid_ = valid;
  writable_ = writable && writeMode;
  if (info_->status != 0) {
    CloseFile(true);
    errorText_.clear();
    return -27;
  }
  if (writeMode && (info_->mountFlags & 3) != 0) {
    CloseFile(true);
    errorText_.clear();
    writable_ = false;
    return -28;
  }
  path_ = path;
  slots_ = {};
  changedList_.clear();
  for (auto& offsets : segmentOffsets_) offsets.clear();
  unpublished_ = false;
  appendBuffer_.clear();
  fileSizeSeen_ = 0;
  for (uint32_t t = 0; t < info_->tableCount; ++t) {
    const int32_t rc = ReadAt(&slots_[t], t, true, true, kYdbDescriptorSize, header_.newestDescriptor[t]);
    if (rc <= 0) {
      CloseFile(true);
      slots_ = {};
      return rc;
    }
    slots_[t].writtenVersion &= ~kYdbChangedMark;
    if (writeMode) slots_[t].tableFlags |= kYdbTableFlagOpenForWriting;
  }
  open_ = true;
  if (writeMode) {
    cache_.SetEnabled(false);
  } else {
    CloseFile(true);
  }
  return 1;
}

int32_t YDB_DataBaseEngine::Close(bool discard, uint32_t version) {
  if (!info_) return 0;
  int32_t rc = 1;
  closing_ = true;
  if (!discard && writable_ && !info_->unchanged) rc = WriteHeaderImpl(version, false);
  closing_ = false;
  CloseFile(true);
  cache_.Clear();
  // The cache is off only while a database is open for writing.
  if (writeMode_) cache_.SetEnabled(true);
  info_.reset();
  open_ = false;
  writable_ = false;
  changedList_.clear();
  for (auto& offsets : segmentOffsets_) offsets.clear();
  unpublished_ = false;
  // Appends not yet written are dropped with the rest of the cycle's changes.
  appendBuffer_.clear();
  fileSizeSeen_ = 0;
  return discard ? 2 : rc;
}

void YDB_DataBaseEngine::SetKeepOpen(int32_t mode) {
  keepOpenMode_ = mode;
  CloseFile(false);
}

int32_t YDB_DataBaseEngine::SetReadOnly() {
  if (!open_ || !info_) return -150;
  info_->mountFlags |= 1;
  writable_ = false;
  return 1;
}

int32_t YDB_DataBaseEngine::ConfigureCache(uint64_t memoryMb, uint64_t diskMb, const std::string& folder) {
  if (!open_) return 1;
  if (diskMb != 0 && folder.empty()) return 1;
  cache_.SetLimits(memoryMb, diskMb, folder);
  cache_.Trim();
  return 1;
}

// ---- lookups ----

int32_t YDB_DataBaseEngine::FindTable(std::string_view name) const {
  if (!headerValid_ || !info_) return -5;
  char wanted[64];
  YdbCopyName(wanted, sizeof wanted, name.substr(0, std::min<size_t>(name.size(), 64)));
  if (name.size() >= 64) std::memcpy(wanted, name.data(), 64);
  for (uint32_t t = 0; t < info_->tableCount && t < kYdbMaxTables; ++t) {
    if (std::strncmp(slots_[t].tableName, wanted, 64) == 0) return static_cast<int32_t>(t);
  }
  return -6;
}

int32_t YDB_DataBaseEngine::DescriptorAt(uint32_t table, uint64_t offset, YDB_TableDescriptor& out) {
  const auto held = std::find_if(changedList_.begin(), changedList_.end(),
                                 [&](const YDB_TableDescriptor& c) { return c.segmentOffset == offset; });
  if (held != changedList_.end()) {
    out = *held;
    descriptorFromList_ = true;
    return 1;
  }
  return ReadAt(&out, table, true, false, kYdbDescriptorSize, offset);
}

void YDB_DataBaseEngine::RememberSegment(uint32_t table, const YDB_TableDescriptor& d) {
  auto& offsets = segmentOffsets_[table];
  if (d.segmentNumber > YDB_RecordLocator::kSegmentMask) return;
  if (offsets.size() <= d.segmentNumber) offsets.resize(d.segmentNumber + 1, 0);
  offsets[d.segmentNumber] = d.segmentOffset;
}

int32_t YDB_DataBaseEngine::FindTableDescriptor(uint32_t table, uint32_t segment, YDB_TableDescriptor& out) {
  if (!headerValid_ || !info_) return -10;
  descriptorFromList_ = false;
  if (table >= info_->tableCount || table >= kYdbMaxTables) return -11;
  YDB_TableDescriptor d = slots_[table];

  // A segment found before: its descriptor directly, when it still is what
  // the walk found.
  const auto& known = segmentOffsets_[table];
  if (segment != d.segmentNumber && segment < known.size() && known[segment] != 0) {
    YDB_TableDescriptor direct;
    const int32_t rc = DescriptorAt(table, known[segment], direct);
    if (rc > 0 && direct.tableIndex == table && direct.segmentNumber == segment &&
        direct.segmentOffset == known[segment]) {
      out = direct;
      return 1;
    }
    descriptorFromList_ = false;
  }

  // A chain holds at most as many links as the file has segments; a longer
  // walk is a cycle. The header's segment count may be damaged as well, so
  // the walk is also bounded by the descriptors the file has room for.
  const uint64_t maxLinks =
      segment == d.segmentNumber ? 0 : std::min<uint64_t>(info_->segmentCount, FileLimit() / kYdbDescriptorSize);
  const auto walk = [&](YDB_TableDescriptor link, uint64_t expectedAt) -> int32_t {
    for (uint64_t steps = 0;; ++steps) {
      if (link.tableIndex != table) return -12;
      if (link.segmentOffset != expectedAt || steps > maxLinks) return kChainDamaged;
      RememberSegment(table, link);
      if (link.segmentNumber == segment) {
        out = link;
        return 1;
      }
      if (link.olderSegment == 0) {
        out = link;
        return 0;
      }
      const uint64_t older = link.olderSegment;
      const int32_t rc = DescriptorAt(table, older, link);
      if (rc <= 0) return rc;
      expectedAt = older;
    }
  };

  // The walk starts at the nearest newer segment found before, so that
  // reading a table's segments from the newest down takes one link per
  // segment rather than a walk from the newest each time. Should that part
  // of the chain not lead to the segment, the walk from the newest decides.
  for (uint64_t k = uint64_t{segment} + 1; k < known.size() && k < d.segmentNumber; ++k) {
    if (known[k] == 0) continue;
    YDB_TableDescriptor start;
    if (DescriptorAt(table, known[k], start) > 0 && start.tableIndex == table && start.segmentNumber == k &&
        start.segmentOffset == known[k] && walk(start, known[k]) == 1) {
      return 1;
    }
    descriptorFromList_ = false;
    break;
  }
  return walk(d, header_.newestDescriptor[table]);
}

uint64_t YDB_DataBaseEngine::FileLimit() {
  uint64_t limit = 0;
  if (OpenFile(path_)) {
    if (const auto size = file_->Size()) limit = *size;
  }
  CloseFile(false);
  if (writeMode_ && info_) limit = std::max(limit, info_->endOffset);
  return limit;
}

bool YDB_DataBaseEngine::DescriptorFits(const YDB_TableDescriptor& d) {
  if (fileSizeSeen_ != 0 && YdbDescriptorSane(d, d.segmentOffset, fileSizeSeen_)) return true;
  fileSizeSeen_ = FileLimit();
  return YdbDescriptorSane(d, d.segmentOffset, fileSizeSeen_);
}

// ---- reads ----

int32_t YDB_DataBaseEngine::ReadFromFile(void* destination, uint64_t size, uint64_t offset, uint64_t needed,
                                         uint64_t& got) {
  const auto n = file_->ReadAt(destination, size, offset);
  got = n ? *n : 0;
  if (info_) info_->CountRead(got);
  return got >= needed ? 1 : -36;
}

int32_t YDB_DataBaseEngine::ReadAt(void* destination, uint32_t table, bool useCache, bool refresh, uint64_t size,
                                   uint64_t offset) {
  (void)table;
  if (!OpenFile(path_)) {
    if (info_) info_->status |= DB_Info::kStatusUnreachable;
    return -35;
  }
  if (info_) info_->status &= ~DB_Info::kStatusUnreachable;
  if (offset > UINT64_MAX - size) {
    CloseFile(false);
    return -36;
  }
  // The writer reads what it appended: bytes still in its buffer go first.
  if (OverlapsPendingAppends(offset, size)) {
    const int32_t rc = FlushAppends();
    if (rc <= 0) return rc;
  }

  const bool consult = cache_.Enabled() && (useCache || !refresh);
  bool hit = false;
  if (consult) {
    hit = cache_.Lookup(destination, size, offset);
    if (hit && !refresh) {
      CloseFile(false);
      return 1;
    }
  }
  const bool caching = useCache && cache_.Enabled();
  if (!caching) {
    uint64_t got = 0;
    const int32_t rc = ReadFromFile(destination, size, offset, size, got);
    CloseFile(false);
    return rc;
  }

  uint64_t start = offset;
  uint64_t end = offset + size;
  bool moved = false;
  {
    uint64_t widenedStart = start;
    uint64_t widenedEnd = end;
    if (cache_.Widen(widenedStart, widenedEnd) && (widenedStart > start || start - widenedStart <= kMaxWidenGap)) {
      start = widenedStart;
      moved = true;
    }
  }
  const bool store = !hit || refresh;
  // Keeps a block just read: a block that begins with a segment's descriptor
  // opens the segment's unit first.
  const auto keep = [&](const uint8_t* block, uint64_t got) {
    if (!store) return;
    if (got >= kYdbDescriptorSize) {
      YDB_TableDescriptor d;
      std::memcpy(&d, block, sizeof d);
      if (d.segmentOffset == start && std::memcmp(d.signature, kYdbSignature, sizeof kYdbSignature) == 0) {
        cache_.OpenSegmentUnit(block, got);
      }
    }
    cache_.Store(block, got, start);
  };

  // A read of at least the widened size that joins no unit goes straight
  // into the caller's buffer, and the cache copies from there.
  if (!moved && size >= YDB_Cache::kWidenedRead) {
    uint64_t got = 0;
    const int32_t rc = ReadFromFile(destination, size, offset, size, got);
    if (rc > 0) keep(static_cast<const uint8_t*>(destination), got);
    CloseFile(false);
    return rc;
  }

  // A small read is widened so that its neighbours come along; a read that
  // joins a unit starts at the unit's filled end. Either goes through a
  // block of its own, never zero-filled.
  const uint64_t needed = end - start;
  const uint64_t readLength = std::max<uint64_t>(needed, YDB_Cache::kWidenedRead);
  uint8_t small[YDB_Cache::kWidenedRead];
  std::unique_ptr<uint8_t[]> large;
  uint8_t* block = small;
  if (readLength > sizeof small) {
    large.reset(new (std::nothrow) uint8_t[readLength]);
    if (!large) {
      CloseFile(false);
      return -36;
    }
    block = large.get();
  }
  uint64_t got = 0;
  const int32_t rc = ReadFromFile(block, readLength, start, needed, got);
  if (rc < 0) {
    CloseFile(false);
    return rc;
  }
  keep(block, got);
  CloseFile(false);
  // A read that joined a unit may have started after the asked offset (the
  // unit held the first part): the unit serves it now, or the file when the
  // cache could not keep the block.
  if (start > offset) return ReadAt(destination, table, false, false, size, offset);
  if (size > 0) std::memcpy(destination, block + (offset - start), size);
  return 1;
}

int32_t YDB_DataBaseEngine::ReadRecord(void* destination, uint64_t size, uint64_t locatorValue) {
  errorText_.clear();
  if (!headerValid_) return -40;
  if (!open_ || !info_) return -41;
  const YDB_RecordLocator locator{locatorValue};
  if (locatorValue == 0 || locator.Flagged()) return -42;
  const uint32_t table = locator.Table();
  if (table >= info_->tableCount) return -43;
  YDB_TableDescriptor d;
  const int32_t found = FindTableDescriptor(table, locator.Segment(), d);
  if (found < 0) return found;
  if (found == 0) return kSegmentNotInChain;
  if (!DescriptorFits(d)) return kRecordDescriptorDamaged;

  const uint64_t at = locator.SegmentOffset();
  if (!d.Compressed()) {
    if (at > d.usedBytes || size > d.usedBytes - at) return -44;
    return ReadAt(destination, table, true, false, size, d.segmentOffset + at);
  }

  if (at > d.usedBytes || kYdbCompressedHeadSize > d.usedBytes - at) return -44;
  YDB_CompressedHead head;
  int32_t rc = ReadAt(&head, table, true, false, sizeof head, d.segmentOffset + at);
  if (rc <= 0) return rc;
  if (head.packedLength > d.usedBytes - at - kYdbCompressedHeadSize) return -44;
  if (head.unpackedLength == 0) return -49;
  if (head.unpackedLength > YdbUnpackedLimit(head.packedLength)) return kUnpackedLengthDamaged;

  std::vector<uint8_t> stored(kYdbCompressedHeadSize + head.packedLength);
  rc = ReadAt(stored.data(), table, true, false, stored.size(), d.segmentOffset + at);
  if (rc <= 0) return rc;
  std::vector<uint8_t> unpacked(head.unpackedLength);
  uint64_t produced = unpacked.size();
  const int32_t z = ZlibCall(false, head.packedLength, stored.data() + kYdbCompressedHeadSize, unpacked.data(),
                             produced);
  if (z != 0) return z - 1;
  const uint64_t copy = std::min<uint64_t>(size, produced);
  if (copy > 0) std::memcpy(destination, unpacked.data(), copy);
  if (d.IdTable() && size >= sizeof locatorValue) std::memcpy(destination, &locatorValue, sizeof locatorValue);
  return 1;
}

int32_t YDB_DataBaseEngine::RecordSize(uint64_t locatorValue, uint64_t& size) {
  size = 0;
  if (!headerValid_) return -40;
  if (!open_ || !info_) return -41;
  const YDB_RecordLocator locator{locatorValue};
  if (locatorValue == 0 || locator.Flagged()) return -42;
  if (locator.Table() >= info_->tableCount) return -43;
  YDB_TableDescriptor d;
  const int32_t found = FindTableDescriptor(locator.Table(), locator.Segment(), d);
  if (found < 0) return found;
  if (found == 0) return kSegmentNotInChain;
  if (!DescriptorFits(d)) return kRecordDescriptorDamaged;
  const uint64_t at = locator.SegmentOffset();
  if (at > d.usedBytes) return -44;
  if (!d.Compressed()) {
    size = d.recordSize != 0 ? d.recordSize : d.usedBytes - at;
    return size <= d.usedBytes - at ? 1 : -44;
  }
  if (kYdbCompressedHeadSize > d.usedBytes - at) return -44;
  YDB_CompressedHead head;
  const int32_t rc = ReadAt(&head, locator.Table(), true, false, sizeof head, d.segmentOffset + at);
  if (rc <= 0) return rc;
  if (head.packedLength > d.usedBytes - at - kYdbCompressedHeadSize) return -44;
  if (head.unpackedLength == 0) return -49;
  if (head.unpackedLength > YdbUnpackedLimit(head.packedLength)) return kUnpackedLengthDamaged;
  size = head.unpackedLength;
  return 1;
}

int32_t YDB_DataBaseEngine::LocateTableSegment(uint32_t table, int32_t& segment, YDB_TableDescriptor& d) {
  errorText_.clear();
  if (!headerValid_) return -50;
  if (!open_ || !info_) return -51;
  if (table >= info_->tableCount) return -52;
  const uint32_t newest = slots_[table].segmentNumber;
  if (segment == -1) segment = static_cast<int32_t>(newest);
  if (segment < 0 || static_cast<uint32_t>(segment) > newest) return -53;
  const int32_t found = FindTableDescriptor(table, static_cast<uint32_t>(segment), d);
  if (found <= 0) return found;
  if (!DescriptorFits(d)) return kTableDescriptorDamaged;
  if (d.usedBytes == kYdbDescriptorSize) return 0;
  // The image opens with the descriptor that the walk followed, so that its
  // used bytes match the image's length.
  d.writtenVersion &= ~kYdbChangedMark;
  return 1;
}

int32_t YDB_DataBaseEngine::ReadTable(uint32_t table, int32_t& segment, const uint8_t** buffer, uint64_t* size) {
  if (buffer) *buffer = nullptr;
  if (size) *size = 0;
  YDB_TableDescriptor d;
  const int32_t located = LocateTableSegment(table, segment, d);
  if (located <= 0) return located;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[d.usedBytes]);
  if (!data) return kTableOutOfMemory;
  const int32_t rc = ReadAt(data.get(), table, true, false, d.usedBytes, d.segmentOffset);
  if (rc <= 0) return rc;
  std::memcpy(data.get(), &d, sizeof d);
  if (buffer) *buffer = data.get();
  if (size) *size = d.usedBytes;
  tableBuffers_.emplace_back(std::move(data), d.usedBytes);
  return 1;
}

int32_t YDB_DataBaseEngine::ReadTableInto(uint32_t table, int32_t& segment, YdbSegmentBuffer& buffer) {
  buffer.Resize(0);
  YDB_TableDescriptor d;
  const int32_t located = LocateTableSegment(table, segment, d);
  if (located <= 0) return located;
  int32_t rc = BeginSegmentReads();
  if (rc <= 0) return rc;
  SegmentReadTally tally;
  rc = ReadLocatedSegment(d, buffer, tally);
  EndSegmentReads(tally);
  return rc;
}

int32_t YDB_DataBaseEngine::BeginSegmentReads() {
  if (!OpenFile(path_)) {
    if (info_) info_->status |= DB_Info::kStatusUnreachable;
    return -35;
  }
  if (info_) info_->status &= ~DB_Info::kStatusUnreachable;
  // The writer's appends still in its buffer go to the file first.
  if (!appendBuffer_.empty()) {
    const int32_t rc = FlushAppends();
    if (rc <= 0) return rc;
  }
  return 1;
}

int32_t YDB_DataBaseEngine::ReadLocatedSegment(const YDB_TableDescriptor& d, YdbSegmentBuffer& buffer,
                                               SegmentReadTally& tally) const {
  if (!buffer.Resize(d.usedBytes)) return kTableOutOfMemory;
  if (!file_ || d.segmentOffset > UINT64_MAX - d.usedBytes) {
    buffer.Resize(0);
    return file_ ? -36 : -35;
  }
  // Straight from the file, past the cache: neither a lookup nor a store.
  // The file is read with pread, which several threads may do at once.
  const auto got = file_->ReadAt(buffer.Data(), d.usedBytes, d.segmentOffset);
  const uint64_t bytes = got ? *got : 0;
  tally.reads.fetch_add(1, std::memory_order_relaxed);
  tally.bytes.fetch_add(bytes, std::memory_order_relaxed);
  if (bytes < d.usedBytes) {
    buffer.Resize(0);
    return -36;
  }
  // The image opens with the descriptor that the walk followed.
  std::memcpy(buffer.Data(), &d, sizeof d);
  return 1;
}

void YDB_DataBaseEngine::EndSegmentReads(const SegmentReadTally& tally) {
  if (info_) {
    info_->readCount += tally.reads.load();
    info_->bytesRead += tally.bytes.load();
  }
  CloseFile(false);
}

int32_t YDB_DataBaseEngine::FreeTable(const uint8_t* buffer) {
  if (!headerValid_) return -60;
  if (!open_) return -61;
  if (buffer == nullptr) {
    if (tableBuffers_.empty()) return -62;
    tableBuffers_.clear();
    return 1;
  }
  const auto it = std::find_if(tableBuffers_.begin(), tableBuffers_.end(),
                               [&](const auto& entry) { return entry.first.get() == buffer; });
  if (it == tableBuffers_.end()) return -62;
  tableBuffers_.erase(it);
  return 1;
}

int32_t YDB_DataBaseEngine::ReadHeaderBlock(void* destination, uint64_t size) const {
  if (!headerValid_) return -135;
  if (!open_) return -136;
  if (size > kYdbHeaderBlockSize) return -137;
  if (size > 0) std::memcpy(destination, header_.headerBlock, size);
  return 1;
}

int32_t YDB_DataBaseEngine::CheckChanged() {
  if (!info_) return -35;
  // A reader that keeps its handle (keep-open mode 2) would otherwise read
  // the header of the file it opened long ago: one moved away or replaced
  // under the name is let go here, so the name is opened again below (and
  // a name with no file behind it is unreachable, as in the other modes).
  // The writer keeps its handle: it holds the writer lock.
  if (file_ && !writeMode_ && handleName_ == path_) {
    const Result<bool> still = file_->StillAt(path_);
    if (!still || !*still) {
      file_.reset();
      handleName_.clear();
    }
  }
  if (!OpenFile(path_)) {
    info_->status |= DB_Info::kStatusUnreachable;
    return -35;
  }
  info_->status &= ~DB_Info::kStatusUnreachable;
  YDB_FileHeader now;
  uint64_t got = 0;
  const int32_t rc = ReadFromFile(&now, sizeof now, 0, sizeof now, got);
  // The writer keeps its handle: closing it would drop the writer lock.
  if (keepOpenMode_ != 2 && !writeMode_) CloseFile(true);
  if (rc < 0) return rc;
  const bool changed = !SameIdentity(now.lastWriteTime, header_.lastWriteTime) ||
                       !SameIdentity(now.databaseIdentity, header_.databaseIdentity);
  return changed ? 1 : 0;
}

Status YDB_DataBaseEngine::LookAtFile(const std::function<void(File&)>& look) {
  if (path_.empty()) return Status(StatusCode::kNotFound, path_, "cannot open");
  if (!OpenFile(path_)) return openStatus_;
  look(*file_);
  if (keepOpenMode_ != 2 && !writeMode_) CloseFile(true);
  return Status::Ok();
}

size_t YDB_DataBaseEngine::InvalidateCache(bool all) {
  if (all || path_.empty() || !OpenFile(path_)) return cache_.Invalidate(true);
  // A unit stays only while the file still holds its descriptor byte for
  // byte: the walks of a re-mount take descriptors from the cache, and a
  // descriptor changed in any field (a save's counts and times, or damage
  // such as another database's identity) must be read as the file has it.
  const size_t dropped = cache_.Invalidate(false, [&](uint64_t start, const uint8_t* cached) {
    uint8_t now[kYdbDescriptorSize];
    uint64_t got = 0;
    if (ReadFromFile(now, sizeof now, start, sizeof now, got) < 0) return false;
    return std::memcmp(now, cached, sizeof now) == 0;
  });
  CloseFile(false);
  return dropped;
}

// ---- write primitives ----

int32_t YDB_DataBaseEngine::WriteAt(const void* data, uint64_t size, const void* descriptorBlock, uint64_t offset) {
  if (!writable_) return -70;
  if (!file_) return -71;
  if (offset > static_cast<uint64_t>(INT64_MAX) - size) return -74;
  // Pending appends that this write overlaps go first, so that it lands on
  // top of them.
  if (OverlapsPendingAppends(offset, size)) {
    const int32_t rc = FlushAppends();
    if (rc <= 0) return rc;
  }
  // The seam writes every byte or fails (having written part, perhaps): a
  // failure is a short write.
  const Status written = file_->WriteAt(data, size, offset);
  if (info_) info_->CountWrite(written ? size : 0);
  if (written) {
    if (descriptorBlock != nullptr && cache_.Enabled()) cache_.Store(data, size, offset);
    return 1;
  }
  if (!closing_) Close(true);
  return -73;
}

int32_t YDB_DataBaseEngine::WriteHeader(uint32_t version) { return WriteHeaderImpl(version, false); }

int32_t YDB_DataBaseEngine::WriteDescriptor(YDB_TableDescriptor& d, uint32_t version) {
  info_->unchanged = 0;
  d.writtenVersion = std::max(version, kYdbWrittenVersion);
  d.readVersion = std::max(version, kYdbReadVersion);
  d.writeVersion = std::max(version, kYdbWriteVersion);
  d.lastWriteTime = DateTime::Now().Value();
  return WriteAt(&d, sizeof d, &d, d.segmentOffset);
}

int32_t YDB_DataBaseEngine::WriteHeaderImpl(uint32_t version, bool checkpoint) {
  if (!info_) return -70;
  if (!writable_) return -70;
  if (!file_) return -71;
  // Records reach the disk before the descriptors that make them visible,
  // and descriptors before the header that points at them.
  const int32_t appended = FlushAppends();
  if (appended <= 0) return appended;
  if (!file_->Sync()) return kFlushFailed;
  for (uint32_t t = 0; t < info_->tableCount && t < kYdbMaxTables; ++t) {
    if (!slots_[t].Changed()) continue;
    const int32_t rc = WriteDescriptor(slots_[t], version);
    if (rc <= 0) return rc;
  }
  while (!changedList_.empty()) {
    const int32_t rc = WriteDescriptor(changedList_.front(), version);
    if (rc <= 0) return rc;
    changedList_.erase(changedList_.begin());
  }
  if (!file_->Sync()) return kFlushFailed;
  info_->StampHeader(header_, version, checkpoint);
  const int32_t rc = WriteAt(&header_, sizeof header_, nullptr, 0);
  if (rc <= 0) return rc;
  if (!file_->Sync()) return kFlushFailed;
  unpublished_ = false;
  return 1;
}

}  // namespace qv
