#include "common/database/ydb_writer.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "common/database/zlib_binder.h"
#include "platform/date_time.h"

namespace qv {

namespace {

uint64_t RoundUp64(uint64_t value) { return (value + (kYdbRecordAlignment - 1)) & ~(kYdbRecordAlignment - 1); }

double Now() { return DateTime::Now().Value(); }

bool SameBytes(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

int32_t CreateStandardDatabase(YDB_DataBaseEngine& engine, const std::string& path,
                               std::span<const uint8_t> settingsBlock, uint32_t headerFlags, std::string_view name) {
  int32_t rc = engine.CreateDatabase(path, kYdbCreatorCode, headerFlags, name);
  if (rc <= 0) return rc;
  for (uint32_t t = 0; t < kYdbStandardTableCount; ++t) {
    const auto& table = YdbStandardTables()[t];
    rc = engine.CreateTable(table.flags, YdbTableName(static_cast<YdbStandardTable>(t)), table.recordSize,
                            table.capacity);
    if (rc < 0) return rc;
  }
  if (!settingsBlock.empty()) {
    rc = engine.WriteHeaderBlock(settingsBlock.data(), settingsBlock.size());
    if (rc <= 0) return rc;
  }
  return 1;
}

int32_t YDB_DataBaseEngine::CreateDatabase(const std::string& path, uint32_t revision, uint32_t headerFlags,
                                           std::string_view name) {
  if (info_ || open_ || file_) return -15;
  if (name.empty()) return -17;
  writeMode_ = true;
  createNew_ = true;
  const bool opened = OpenFile(path);
  createNew_ = false;
  if (!opened) {
    SetError(openStatus_);
    return -16;
  }
  std::mt19937 random(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  header_ = YDB_FileHeader{};
  bool writable = false, valid = false;
  info_ = std::make_unique<DB_Info>(DB_Info::FromHeader(header_, writable, valid));
  info_->unchanged = 0;
  info_->headerFlags = headerFlags;
  const double now = Now();
  const double identity = now + 65536.0 * static_cast<double>(std::uniform_int_distribution<int>(0, 17)(random));
  header_.databaseIdentity = identity;
  header_.creationTime = now;
  info_->databaseIdentity = identity;
  info_->creationTime = now;
  info_->creatorCode = revision;
  info_->endOffset = (headerFlags & kYdbHeaderFlagLateStart) ? 2 * kYdbHeaderSize : kYdbHeaderSize;
  // The header carries the database's name from the start.
  YdbCopyName(info_->databaseName, sizeof info_->databaseName, name);
  info_->StampHeader(header_, 0);
  std::memcpy(header_.signature, kYdbSignature, sizeof kYdbSignature);
  writable_ = true;
  path_ = path;
  int32_t rc = WriteAt(&header_, sizeof header_, nullptr, 0);
  if (rc > 0 && !file_->Sync()) rc = kFlushFailed;
  // The new file's name reaches the disk with it: without its folder
  // flushed, a power cut could take the whole database away.
  if (rc > 0 && !fs_->SyncFolder(std::filesystem::path(path).parent_path().string())) rc = kFlushFailed;
  if (rc <= 0) {
    CloseFile(true);
    (void)fs_->Remove(path);
    info_.reset();
    writable_ = false;
    path_.clear();
    return rc;
  }
  open_ = true;
  Close(true);
  return Open(path, true);
}

int32_t YDB_DataBaseEngine::CreateTable(uint32_t flags, std::string_view name, uint64_t recordSize,
                                        uint64_t capacity) {
  if (!info_ || !open_ || !writable_) return kNotOpenForWriting;
  if (recordSize % kYdbRecordAlignment != 0) return -125;
  if (capacity < kYdbMinimumCapacity) return -126;
  if (name.size() >= 64) return -127;
  if (info_->tableCount >= kYdbMaxTables) return -128;
  if ((flags & kYdbTableFlagReserved2) && (flags & kYdbTableFlagCompressed)) return -129;

  const uint32_t table = info_->tableCount;
  YDB_TableDescriptor d{};
  d.writtenVersion = kYdbChangedMark | kYdbWrittenVersion;
  d.readVersion = kYdbReadVersion;
  d.writeVersion = kYdbWriteVersion;
  d.segmentNumber = 0;
  d.tableIndex = table;
  d.tableFlags = flags;
  d.capacity = capacity;
  d.creationTime = Now();
  std::memcpy(d.signature, kYdbSignature, sizeof kYdbSignature);
  d.creatorCode = info_->creatorCode;
  d.segmentOffset = info_->endOffset;
  d.recordSize = recordSize;
  d.usedBytes = kYdbDescriptorSize;
  d.databaseIdentity = info_->databaseIdentity;
  YdbCopyName(d.tableName, sizeof d.tableName, name);
  slots_[table] = d;

  header_.firstDescriptor[table] = d.segmentOffset;
  header_.newestDescriptor[table] = d.segmentOffset;
  info_->endOffset += capacity;
  info_->unchanged = 0;
  ++info_->segmentCount;
  ++info_->tableCount;
  return static_cast<int32_t>(table);
}

int64_t YDB_DataBaseEngine::InsertRecord(uint32_t table, void* record, uint64_t size) {
  if (record == nullptr || size == 0) return -100;
  errorText_.clear();
  if (!writable_) return -101;
  if (!open_ || !info_) return -102;
  if (table >= info_->tableCount) return -103;
  YDB_TableDescriptor& d = slots_[table];
  if (d.tableIndex != table) return -104;
  if (d.recordSize != 0 && d.recordSize != size) return -105;

  int64_t locator = 0;
  if (!d.Compressed()) {
    const int32_t rc = InsertImage(table, record, size, locator);
    return rc <= 0 ? rc : locator;
  }

  // Compressed table: store a 16-byte head and the zlib stream of the record.
  if (size > UINT32_MAX) return -105;
  const uint64_t limit = static_cast<uint64_t>(static_cast<double>(size) * 1.1 + 12);
  std::vector<uint8_t> image;
  try {
    image.assign(kYdbCompressedHeadSize + limit, 0);
  } catch (const std::bad_alloc&) {
    return -105;
  }
  uint64_t packed = limit;
  if (ZlibCall(true, size, record, image.data() + kYdbCompressedHeadSize, packed) != 0) return -105;
  YDB_CompressedHead head{};
  head.packedLength = static_cast<uint32_t>(packed);
  head.unpackedLength = static_cast<uint32_t>(size);
  std::memcpy(image.data(), &head, sizeof head);
  const uint64_t stored = kYdbCompressedHeadSize + packed;
  const int32_t rc = InsertImage(table, image.data(), stored, locator);
  if (rc <= 0) return rc;
  YDB_TableDescriptor& newest = slots_[table];
  newest.packedBytes += stored;
  newest.unpackedBytes += size;
  header_.packedBytes += stored;
  header_.unpackedBytes += size;
  info_->packedBytes = header_.packedBytes;
  info_->unpackedBytes = header_.unpackedBytes;
  return locator;
}

int32_t YDB_DataBaseEngine::InsertImage(uint32_t table, void* record, uint64_t size, int64_t& locator) {
  if (!SameBytes(slots_[table].databaseIdentity, info_->databaseIdentity)) return -106;
  {
    YDB_TableDescriptor& d = slots_[table];
    d.usedBytes = RoundUp64(d.usedBytes);
    if (d.usedBytes > d.capacity || d.capacity - d.usedBytes < size) {
      const uint64_t needed = size + kYdbDescriptorSize;
      const int32_t rc = AddSegment(table, needed <= d.capacity ? 0 : RoundUp64(needed));
      if (rc <= 0) return rc;
    }
  }
  YDB_TableDescriptor& d = slots_[table];
  const YDB_RecordLocator l = YDB_RecordLocator::Make(table, d.segmentNumber, d.usedBytes / kYdbRecordAlignment);
  if (d.IdTable() && size >= sizeof l.value) std::memcpy(record, &l.value, sizeof l.value);
  const int32_t rc = Append(record, size, d.segmentOffset + d.usedBytes);
  if (rc <= 0) return rc;
  d.lastWriteTime = Now();
  ++d.writeCount;
  d.usedBytes += size;
  d.writtenVersion |= kYdbChangedMark;
  ++info_->recordWriteCount;
  // An append alone must be saved at close: descriptors and header.
  info_->unchanged = 0;
  unpublished_ = true;
  locator = static_cast<int64_t>(l.value);
  return 1;
}

bool YDB_DataBaseEngine::OverlapsPendingAppends(uint64_t offset, uint64_t size) const {
  if (appendBuffer_.empty()) return false;
  const uint64_t end = appendStart_ + appendBuffer_.size();
  return size > 0 && offset < end && (offset >= appendStart_ || appendStart_ - offset < size);
}

int32_t YDB_DataBaseEngine::Append(const void* data, uint64_t size, uint64_t offset) {
  if (!writable_) return -70;
  if (!file_) return -71;
  // The buffer holds one stretch of the file: an append that does not
  // continue it (another segment), or would make it too long, writes it first.
  const uint64_t end = appendStart_ + appendBuffer_.size();
  if (!appendBuffer_.empty() &&
      (offset < end || offset - end >= kYdbRecordAlignment || offset + size - appendStart_ > kAppendBufferLimit)) {
    const int32_t rc = FlushAppends();
    if (rc <= 0) return rc;
  }
  if (appendBuffer_.empty()) {
    if (size >= kAppendBufferLimit) return WriteAt(data, size, nullptr, offset);
    appendBuffer_.reserve(kAppendBufferLimit);
    appendStart_ = offset;
  }
  // The bytes between two records (the rounding to 64) are written as zeros,
  // as a file that grows leaves them.
  appendBuffer_.resize(offset - appendStart_, 0);
  const auto* bytes = static_cast<const uint8_t*>(data);
  appendBuffer_.insert(appendBuffer_.end(), bytes, bytes + size);
  return 1;
}

int32_t YDB_DataBaseEngine::FlushAppends() {
  if (appendBuffer_.empty()) return 1;
  std::vector<uint8_t> pending;
  pending.swap(appendBuffer_);
  const int32_t rc = WriteAt(pending.data(), pending.size(), nullptr, appendStart_);
  // The buffer's memory is kept for the next appends.
  pending.clear();
  if (appendBuffer_.empty()) appendBuffer_.swap(pending);
  return rc;
}

int32_t YDB_DataBaseEngine::AddSegment(uint32_t slot, uint64_t capacity) {
  if (!info_ || !writable_) return -70;
  if (slot >= info_->tableCount) return -103;
  const YDB_TableDescriptor& current = slots_[slot];
  if (current.segmentNumber >= YDB_RecordLocator::kSegmentMask) return kNoSegmentNumberLeft;
  const uint64_t cap = capacity != 0 ? capacity : current.capacity;
  if (cap < kYdbMinimumCapacity) return -126;
  YDB_TableDescriptor fresh = current;
  YDB_TableDescriptor old = current;
  const double now = Now();
  fresh.writtenVersion = kYdbChangedMark | kYdbWrittenVersion;
  fresh.readVersion = kYdbReadVersion;
  fresh.writeVersion = kYdbWriteVersion;
  fresh.segmentNumber = current.segmentNumber + 1;
  fresh.capacity = cap;
  fresh.lastWriteTime = now;
  fresh.creationTime = now;
  fresh.writeCount = 0;
  fresh.segmentOffset = info_->endOffset;
  fresh.usedBytes = kYdbDescriptorSize;
  fresh.olderSegment = current.segmentOffset;
  fresh.newerSegment = 0;
  fresh.packedBytes = 0;
  fresh.unpackedBytes = 0;
  old.newerSegment = fresh.segmentOffset;
  old.writtenVersion |= kYdbChangedMark;

  // Reserve the segment's space at once: its last 64 bytes take a copy of the
  // descriptor's first 64 (never read back).
  YDB_TableDescriptor tail = fresh;
  tail.writtenVersion = kYdbWrittenVersion;
  const int32_t rc = WriteAt(&tail, kYdbRecordAlignment, nullptr, fresh.segmentOffset + cap - kYdbRecordAlignment);
  if (rc <= 0) return rc;

  slots_[slot] = fresh;
  info_->endOffset = fresh.segmentOffset + cap;
  header_.newestDescriptor[slot] = fresh.segmentOffset;
  ++info_->segmentCount;
  changedList_.push_back(old);
  unpublished_ = true;
  // A segment added alone (a table upgrade) must reach the header at close.
  info_->unchanged = 0;
  return 1;
}

int32_t YDB_DataBaseEngine::UpdateRecord(const void* record, uint64_t size, uint64_t locatorValue) {
  writeTracker_ = "RecordID: " + std::to_string(locatorValue) + ". BytesToWrite: " + std::to_string(size);
  errorText_.clear();
  if (!writable_) return -110;
  if (!open_ || !info_) return -111;
  const YDB_RecordLocator locator{locatorValue};
  const uint64_t offset = locator.SegmentOffset();
  const uint32_t segment = locator.Segment();
  const uint32_t table = locator.Table();
  writeTracker_ += ". OffsetAddress: " + std::to_string(offset) + ". SectionNumber: " + std::to_string(segment) +
                   ". SectionID: " + std::to_string(table);
  if (table >= info_->tableCount || locator.Flagged()) {
    writeTracker_ += ". SectionsDefined: " + std::to_string(info_->tableCount);
    return -112;
  }
  YDB_TableDescriptor d;
  const int32_t found = FindTableDescriptor(table, segment, d);
  if (found < 0) return found;
  if (found == 0) {
    writeTracker_ += ". SectionMissing";
    return kUpdateSegmentNotInChain;
  }
  const uint64_t address = d.segmentOffset + offset;
  writeTracker_ += ". WriteAddress: " + std::to_string(address) + ". ThisSection[22]: " + std::to_string(d.usedBytes);
  // The descriptor is never overwritten: a record lies at 256 or beyond.
  if (offset < kYdbDescriptorSize || offset > d.usedBytes || size > d.usedBytes - offset) return -113;
  if (d.recordSize != 0) {
    if (size > d.recordSize) return -114;
    if ((offset - kYdbDescriptorSize) % d.recordSize != 0) return -115;
  }
  // An in-place rewrite may point at records appended in this cycle: make
  // them visible first.
  if (unpublished_) {
    const int32_t rc = Publish();
    if (rc <= 0) return rc;
  }
  const int32_t rc = WriteAt(record, size, nullptr, address);
  if (rc <= 0) return rc;
  // The segment's descriptor records the change (write count, time), so that
  // readers holding the segment in their cache notice it.
  YDB_TableDescriptor& slot = slots_[table];
  if (slot.segmentNumber == segment) {
    slot.tableFlags &= ~kYdbTableFlagOpenForWriting;
    slot.lastWriteTime = Now();
    ++slot.writeCount;
    slot.writtenVersion |= kYdbChangedMark;
  } else {
    d.tableFlags &= ~kYdbTableFlagOpenForWriting;
    d.lastWriteTime = Now();
    ++d.writeCount;
    d.writtenVersion |= kYdbChangedMark;
    StoreTableDescriptor(table, segment, d);
  }
  ++info_->recordWriteCount;
  // The changed descriptor and the header's new time are written at close.
  info_->unchanged = 0;
  writeTracker_ += ". Data written";
  return rc;
}

int32_t YDB_DataBaseEngine::StoreTableDescriptor(uint32_t table, uint32_t segment,
                                                 const YDB_TableDescriptor& descriptor) {
  if (!headerValid_ || !info_) return -20;
  if (!writable_) return -21;
  descriptorFromList_ = false;
  if (table >= info_->tableCount) return -22;
  if (slots_[table].tableIndex != descriptor.tableIndex) return -23;
  if (descriptor.segmentNumber != segment) return -24;
  if (segment == slots_[table].segmentNumber) return 1;
  for (auto& held : changedList_) {
    if (held.segmentOffset == descriptor.segmentOffset) {
      held = descriptor;
      held.writtenVersion |= kYdbChangedMark;
      descriptorFromList_ = true;
      return 1;
    }
  }
  // An older segment's descriptor joins the list so that the change reaches
  // the file at the next header write.
  changedList_.push_back(descriptor);
  changedList_.back().writtenVersion |= kYdbChangedMark;
  descriptorFromList_ = true;
  return 1;
}

int32_t YDB_DataBaseEngine::Publish() {
  if (!info_ || !writable_) return -70;
  if (!unpublished_) return 1;
  return WriteHeaderImpl(0, true);
}

int32_t YDB_DataBaseEngine::WriteHeaderBlock(const void* data, uint64_t length) {
  if (!writable_) return -130;
  if (!open_ || !info_) return -131;
  if (length > kYdbHeaderBlockSize) return -132;
  if (length > 0) std::memcpy(header_.headerBlock, data, length);
  info_->unchanged = 0;
  return 1;
}

int32_t YDB_DataBaseEngine::SetCreatorCode(uint32_t code) {
  if (!writable_) return -130;
  if (!open_ || !info_) return -131;
  info_->creatorCode = code;
  info_->unchanged = 0;
  return 1;
}

int32_t YDB_DataBaseEngine::UpgradeTables(uint32_t targetVersion) {
  if (!info_ || !writable_ || !open_) return targetVersion == 0x30003 ? -75 : targetVersion == 0x30004 ? -76 : static_cast<int32_t>(targetVersion);
  if (targetVersion == 0x30003 && info_->writtenVersion <= 0x30002) {
    for (YdbStandardTable t : {kYdbTableAudit, kYdbTableInformation}) {
      const int32_t table = FindTable(YdbTableName(t));
      if (table < 0) continue;
      if (AddSegment(static_cast<uint32_t>(table), 0) <= 0) return -75;
      slots_[table].tableFlags |= kYdbTableFlagCompressed;
    }
    return 3;
  }
  if (targetVersion == 0x30004 && info_->writtenVersion <= 0x30003) {
    if (FindTable(YdbTableName(kYdbTablePair)) < 0) {
      const auto& table = YdbStandardTables()[kYdbTablePair];
      if (CreateTable(table.flags, YdbTableName(kYdbTablePair), table.recordSize, 0x40000) < 0) return -76;
    }
    return 4;
  }
  return static_cast<int32_t>(targetVersion);
}

int32_t YDB_DataBaseEngine::RenameTable(std::string_view oldName, std::string_view newName) {
  if (!headerValid_ || !info_) return -145;
  if (newName.size() >= 64) return -147;
  const int32_t table = FindTable(oldName);
  if (table < 0) return -146;
  YDB_TableDescriptor& d = slots_[table];
  YdbCopyName(d.tableName, sizeof d.tableName, newName);
  d.writtenVersion |= kYdbChangedMark;
  ++d.writeCount;
  ++info_->recordWriteCount;
  // A rename alone must reach the file at close.
  info_->unchanged = 0;
  return table;
}

}  // namespace qv
