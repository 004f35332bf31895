// YDB_DataBaseEngine: the object through which a program opens one ".ydb"
// database file, decodes its header, keeps every table's newest descriptor in
// memory and reads records by locator, whole segments and the header's
// settings block; and, in the scanning engine, writes it: creating a
// database and its tables, appending records, rewriting them in place and,
// at close, writing the changed descriptors and then the header.
//
// The read side lives in ydb_database_engine.cpp, the writer in
// ydb_writer.cpp. Consoles open read-only and read through the block cache
// (YDB_Cache); the writer opens for reading and writing, holds the file's
// exclusive writer lock for as long as it is open and reads without a cache.
//
// Every value read from the file is checked before it drives an allocation
// or a loop: a descriptor must be consistent with where it was read and with
// the file's size, a chain walk takes at most as many links as the file has
// segments, and a compressed record's lengths are bounded. A damaged file
// answers an error code, never a crash or a hang.
//
// The writer gathers the records it appends to one segment in memory and
// writes them in one call (at most kAppendBufferLimit bytes at a time) when
// it appends elsewhere, reads or rewrites in that stretch of the file, or
// saves; a failure of that write is answered by the operation that made it.
//
// Crash consistency of the writer: records reach the disk (flush) before any
// descriptor that covers them, and descriptors before the header. Records
// appended into a segment that readers already reach become visible when its
// descriptor is written; those in a segment opened during the cycle, with
// the header that points at it. Before any in-place rewrite the writer
// publishes what it appended (flush, changed descriptors, flush, a checkpoint
// header that keeps the previous last-write time so that consoles do not
// re-mount a half-saved database, flush), so that a rewritten record never
// points at an unpublished one. The final close stamps the new last-write
// time. A writer stopped at any write or flush leaves every record a reader
// can reach whole.
//
// Results are 32-bit integer codes (1 or a count on success, negative by
// operation); docs/database_format.md lists them. The engine has no lock of
// its own: one thread uses it at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/database/ydb_cache.h"
#include "common/database/ydb_format.h"
#include "common/database/ydb_segment_buffer.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

// Summary of an open database, copied whole by the console to show details.
struct DB_Info {
  uint8_t unchanged;  // 1 after decoding; cleared when something must be saved
  uint8_t reserved1[3];
  uint32_t creatorCode;
  uint32_t writtenVersion;
  uint32_t headerFlags;
  uint32_t status;  // 0 readable, 1 foreign or damaged, 2 too old, 6 needs a newer program; | 8 while unreachable
  uint32_t readVersion;
  uint32_t writeVersion;
  uint32_t segmentCount;
  uint32_t tableCount;
  uint32_t mountFlags;  // 1 read only, 3 write version too new, 4 all table slots used, 8 written by a newer program
  uint64_t endOffset;
  uint64_t readCount;
  uint64_t bytesRead;
  uint64_t writeCount;
  uint64_t bytesWritten;
  double databaseIdentity;
  uint64_t packedBytes;
  uint64_t unpackedBytes;
  uint64_t recordWriteCount;
  double creationTime;
  double lastWriteTime;
  char databaseName[64];

  static constexpr uint32_t kStatusUnreachable = 8;

  // Decodes a header. `writable` is set when the header is readable and
  // neither read-only mount flag is set; `headerValid` when the status is 0.
  static DB_Info FromHeader(const YDB_FileHeader& header, bool& writable, bool& headerValid);
  // Writes the summary's fields into the header (nothing while unchanged).
  // The last-write time becomes now, or stays as it is for a checkpoint.
  void StampHeader(YDB_FileHeader& header, uint32_t version, bool keepLastWriteTime = false);
  void CountRead(uint64_t bytes) {
    ++readCount;
    bytesRead += bytes;
  }
  void CountWrite(uint64_t bytes) {
    ++writeCount;
    bytesWritten += bytes;
  }
};
static_assert(sizeof(DB_Info) == 192);
static_assert(offsetof(DB_Info, endOffset) == 40);
static_assert(offsetof(DB_Info, databaseName) == 128);

class YDB_DataBaseEngine {
 public:
  // Result codes that are this engine's own additions to the specified sets.
  static constexpr int32_t kChainDamaged = -13;          // walk: a cycle, or a descriptor not where its link says
  static constexpr int32_t kSegmentNotInChain = -45;     // read: the locator's segment is not in the table
  static constexpr int32_t kRecordDescriptorDamaged = -46;
  static constexpr int32_t kUnpackedLengthDamaged = -47;
  static constexpr int32_t kTableDescriptorDamaged = -54;
  static constexpr int32_t kTableOutOfMemory = -55;
  static constexpr int32_t kFlushFailed = -77;
  static constexpr int32_t kNoSegmentNumberLeft = -107;
  static constexpr int32_t kUpdateSegmentNotInChain = -116;
  static constexpr int32_t kNotOpenForWriting = -124;

  // The most appended bytes the writer holds before it writes them.
  static constexpr uint64_t kAppendBufferLimit = 1 << 20;

  YDB_DataBaseEngine();
  // A file system other than the real one (tests put a fault-injecting one here).
  explicit YDB_DataBaseEngine(std::shared_ptr<FileSystem> fileSystem);
  ~YDB_DataBaseEngine();

  YDB_DataBaseEngine(const YDB_DataBaseEngine&) = delete;
  YDB_DataBaseEngine& operator=(const YDB_DataBaseEngine&) = delete;

  // ---- read side ----

  // Opens and mounts a database: 1; -25 another database is open, -26 short
  // header, -27 header status not 0, -28 writing asked on a read-only
  // database, -29 the header could not be read, -30 the file could not be
  // opened (LastOpenStatus says why; the system error and its text are kept),
  // or a read code. Only a regular file opens: a folder, a device or a named
  // pipe answers -30 at once. Writing takes the file's writer lock; a second
  // writer gets -30 with EWOULDBLOCK.
  int32_t Open(const std::string& path, bool writeMode);
  // 0 nothing open; 2 discarded; else the header write's result (1 when
  // nothing had to be written).
  int32_t Close(bool discard, uint32_t version = 0);

  int32_t FindTable(std::string_view name) const;
  // 1 found, 0 the chain ended first; -10, -11, -12, kChainDamaged, or a read
  // code. In the writer, descriptors changed since open come from memory.
  int32_t FindTableDescriptor(uint32_t table, uint32_t segment, YDB_TableDescriptor& out);
  // Reads `size` bytes at a file offset, through the cache when it is on.
  int32_t ReadAt(void* destination, uint32_t table, bool useCache, bool refresh, uint64_t size, uint64_t offset);
  // Reads one record (plain or compressed). A compressed record fills at most
  // its unpacked length of the destination and leaves the rest as it was.
  int32_t ReadRecord(void* destination, uint64_t size, uint64_t locator);
  // The size of the record that a locator names: a fixed-size table's record
  // size, a compressed record's unpacked length, else the bytes from the
  // record to the end of its segment's used bytes (an upper bound). Codes as
  // ReadRecord.
  int32_t RecordSize(uint64_t locator, uint64_t& size);
  // Reads the used part of one segment (segment -1: the newest; the number
  // found is written back). The buffer begins with the segment's descriptor,
  // stays owned by the engine until FreeTable, and is `*size` bytes long.
  int32_t ReadTable(uint32_t table, int32_t& segment, const uint8_t** buffer, uint64_t* size = nullptr);
  // The same read into a buffer the caller owns and reuses, straight from
  // the file: the block cache is neither asked nor filled, since a whole
  // table read once (the loader's) would only push out what it holds. Codes
  // as ReadTable, and kTableOutOfMemory when the buffer cannot grow.
  int32_t ReadTableInto(uint32_t table, int32_t& segment, YdbSegmentBuffer& buffer);
  // Frees that buffer, or every buffer when null.
  int32_t FreeTable(const uint8_t* buffer = nullptr);

  // Segment reads on several threads at once (the loader's largest table).
  // The engine's thread locates each segment (LocateTableSegment: the checks
  // and the walk of ReadTable, answering 1 with the segment's descriptor, 0
  // nothing to read, or ReadTable's code) and opens the reads
  // (BeginSegmentReads: 1, or -35 when the file cannot be opened). Then any
  // number of threads read located segments at once (ReadLocatedSegment,
  // as ReadTableInto reads them: 1, -36 a short read, or kTableOutOfMemory)
  // while no other call is made on the engine; EndSegmentReads counts them
  // in the summary and closes the file as the keep-open mode says.
  // ReadTableInto is these four steps for one segment.
  struct SegmentReadTally {
    std::atomic<uint64_t> reads{0};
    std::atomic<uint64_t> bytes{0};
  };
  int32_t LocateTableSegment(uint32_t table, int32_t& segment, YDB_TableDescriptor& descriptor);
  int32_t BeginSegmentReads();
  int32_t ReadLocatedSegment(const YDB_TableDescriptor& descriptor, YdbSegmentBuffer& buffer,
                             SegmentReadTally& tally) const;
  void EndSegmentReads(const SegmentReadTally& tally);
  int32_t ReadHeaderBlock(void* destination, uint64_t size) const;
  // 1 when the file's header shows another last-write time or identity than
  // at open, 0 when not, or the read's negative code.
  int32_t CheckChanged();
  // Hands `look` the file at the path, opened as the change check opens it
  // (the kept handle in keep-open mode 2, closed afterwards in the others).
  // The open's failure when the file cannot be opened (kNotFound: nothing
  // is there), ok otherwise.
  Status LookAtFile(const std::function<void(File&)>& look);
  int32_t ConfigureCache(uint64_t memoryMb, uint64_t diskMb, const std::string& folder);
  void SetKeepOpen(int32_t mode);
  int32_t SetReadOnly();
  // Drops cached units: all of them, or those whose segment descriptor in
  // the file differs from the cached copy in any byte. Answers the number
  // of units dropped.
  size_t InvalidateCache(bool all);

  bool OpenFile(const std::string& name);
  void CloseFile(bool forced);

  // ---- write primitives ----

  // 1; -70 not writable, -71 no handle, -74 bad offset, -72/-73 more/fewer
  // bytes written than asked (the database is then closed discarding).
  int32_t WriteAt(const void* data, uint64_t size, const void* descriptorBlock, uint64_t offset);
  // Writes every changed descriptor, then the header: flush, descriptors,
  // flush, header, flush. 1, or the first failure's code.
  int32_t WriteHeader(uint32_t version);

  // ---- the engine's writer (ydb_writer.cpp) ----

  // Creates a new file with its header and mounts it for writing: the result
  // of that Open; -15 something is open, -17 empty name, -16 the file cannot
  // be created (also when it exists), or a write code (the file is removed).
  int32_t CreateDatabase(const std::string& path, uint32_t revision, uint32_t headerFlags, std::string_view name);
  // The new table's number; -124 no database open for writing, -125 record
  // size not a multiple of 64, -126 capacity below 512, -127 name too long,
  // -128 64 tables exist, -129 flags 0x02 with 0x20.
  int32_t CreateTable(uint32_t flags, std::string_view name, uint64_t recordSize, uint64_t capacity);
  // Appends a record: its locator (positive); -100 no record, -101 not
  // writable, -102 not open, -103 bad table, -104 slot of another table,
  // -105 size differs from the table's or compression failed, -106 the
  // segment belongs to another database, kNoSegmentNumberLeft, or a code of
  // AddSegment or WriteAt. In an id table the locator is stored into the
  // record's first 8 bytes (the caller's copy too).
  int64_t InsertRecord(uint32_t table, void* record, uint64_t size);
  // Rewrites a record in place: 1; -110 not writable, -111 not open, -112
  // bad table, -113 outside the used bytes, -114 larger than the record
  // size, -115 not on a record boundary, kUpdateSegmentNotInChain, or a code
  // of FindTableDescriptor, the publication or WriteAt.
  int32_t UpdateRecord(const void* record, uint64_t size, uint64_t locator);
  // Opens a new segment for the table in `slot` (capacity 0: as now).
  int32_t AddSegment(uint32_t slot, uint64_t capacity);
  int32_t StoreTableDescriptor(uint32_t table, uint32_t segment, const YDB_TableDescriptor& descriptor);
  int32_t WriteHeaderBlock(const void* data, uint64_t length);
  // The header's creator code (file offset 68), written with the header:
  // the engine stamps the settings-block revision into a new database.
  // -130 not writable, -131 nothing open, else 1.
  int32_t SetCreatorCode(uint32_t code);
  int32_t UpgradeTables(uint32_t targetVersion);
  int32_t RenameTable(std::string_view oldName, std::string_view newName);
  // Makes every record appended so far visible to readers without changing
  // the header's last-write time. 1 (also when nothing was pending), or a
  // write code.
  int32_t Publish();
  bool HasUnpublishedRecords() const { return unpublished_; }

  // ---- state ----
  const DB_Info* Info() const { return info_.get(); }
  const YDB_FileHeader& Header() const { return header_; }
  const YDB_TableDescriptor& Slot(uint32_t table) const { return slots_.at(table); }
  // The reason the last file open failed: the system's message for its
  // error, or what was found at the path ("it is a folder, not a file").
  const std::string& ErrorText() const { return errorText_; }
  int LastSystemError() const { return lastSystemError_; }
  const Status& LastOpenStatus() const { return openStatus_; }
  const std::string& WriteTracker() const { return writeTracker_; }
  const std::string& Path() const { return path_; }
  bool IsOpen() const { return open_; }
  bool IsWritable() const { return writable_; }
  bool HeaderValid() const { return headerValid_; }
  int32_t KeepOpenMode() const { return keepOpenMode_; }
  YDB_Cache& Cache() { return cache_; }
  const YDB_Cache& Cache() const { return cache_; }

 private:
  int32_t DescriptorAt(uint32_t table, uint64_t offset, YDB_TableDescriptor& out);
  void RememberSegment(uint32_t table, const YDB_TableDescriptor& d);
  int32_t InsertImage(uint32_t table, void* record, uint64_t size, int64_t& locator);
  int32_t WriteDescriptor(YDB_TableDescriptor& d, uint32_t version);
  int32_t WriteHeaderImpl(uint32_t version, bool checkpoint);
  // Appends go through the buffer of pending appends; FlushAppends writes it.
  int32_t Append(const void* data, uint64_t size, uint64_t offset);
  int32_t FlushAppends();
  bool OverlapsPendingAppends(uint64_t offset, uint64_t size) const;
  int32_t ReadFromFile(void* destination, uint64_t size, uint64_t offset, uint64_t needed, uint64_t& got);
  // The largest file offset that a descriptor may cover: the file's size for
  // a reader; the end offset as well for the writer, whose new segments
  // exist in memory before they reach the file.
  uint64_t FileLimit();
  // Whether a descriptor is sane against the file's size as last seen; the
  // size is asked again only when it does not fit (the file only grows while
  // it is open, and a stale size still bounds what a read may allocate).
  bool DescriptorFits(const YDB_TableDescriptor& d);
  void SetError(const Status& status);

  std::shared_ptr<FileSystem> fs_;
  bool writeMode_ = false;
  bool createNew_ = false;
  bool headerValid_ = false;
  bool writable_ = false;
  bool open_ = false;
  bool descriptorFromList_ = false;
  bool closing_ = false;
  bool unpublished_ = false;
  // Appended records not yet written: the file's bytes from appendStart_ on.
  std::vector<uint8_t> appendBuffer_;
  uint64_t appendStart_ = 0;
  YDB_Cache cache_{16, 0, ""};
  std::unique_ptr<File> file_;
  std::string handleName_;
  int32_t keepOpenMode_ = 1;
  YDB_FileHeader header_{};
  std::array<YDB_TableDescriptor, kYdbMaxTables> slots_{};
  std::vector<YDB_TableDescriptor> changedList_;
  // Per table, the file offset of each segment's descriptor as earlier walks
  // found it (0 = not known yet). Segments never move, so a later lookup
  // reads the descriptor directly instead of walking from the newest.
  std::array<std::vector<uint64_t>, kYdbMaxTables> segmentOffsets_;
  std::vector<std::pair<std::unique_ptr<uint8_t[]>, uint64_t>> tableBuffers_;
  int lastSystemError_ = 0;
  Status openStatus_;
  std::string errorText_;
  std::unique_ptr<DB_Info> info_;
  std::string path_;
  std::string writeTracker_;
  uint64_t fileSizeSeen_ = 0;
};

}  // namespace qv
