// The bytes of a ".ydb" database file: the 4096-byte header, the 256-byte
// table descriptor that opens every segment, the 64-bit record locator, the
// 16-byte head of a compressed record, the tables of a new database with the
// names of the older format generations, and the scan history record.
//
// The file is little-endian; these images are copied to and from the file as
// they stand (the static_asserts pin every offset that a reader or the writer
// relies on). Everything here is a plain value or a pure function and may be
// used from any thread. docs/database_format.md describes the format in prose.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qv {

static_assert(std::endian::native == std::endian::little, "database images are stored little-endian");

inline constexpr uint64_t kYdbHeaderSize = 4096;
inline constexpr uint64_t kYdbDescriptorSize = 256;
inline constexpr uint64_t kYdbRecordAlignment = 64;
inline constexpr uint64_t kYdbMinimumCapacity = 512;
inline constexpr uint32_t kYdbMaxTables = 64;
inline constexpr uint64_t kYdbHeaderBlockOffset = 1280;
inline constexpr uint64_t kYdbHeaderBlockSize = 2560;
inline constexpr uint64_t kYdbSettingsBlockSize = 1024;

inline constexpr uint32_t kYdbWrittenVersion = 0x30008;
inline constexpr uint32_t kYdbReadVersion = 0x30006;
inline constexpr uint32_t kYdbWriteVersion = 0x30007;
inline constexpr uint32_t kYdbOldestVersion = 0x30000;
inline constexpr uint32_t kYdbForeignVersionMask = 0xF000F000;
inline constexpr uint32_t kYdbChangedMark = 0xF0000000;  // in-memory only: descriptor must be rewritten
inline constexpr uint32_t kYdbCreatorCode = 66143;

inline constexpr uint32_t kYdbHeaderFlagLateStart = 0x01;  // first segment at 8192
inline constexpr uint32_t kYdbHeaderFlagReadOnly = 0x02;

inline constexpr uint32_t kYdbTableFlagIdTable = 0x01;
inline constexpr uint32_t kYdbTableFlagReserved2 = 0x02;
inline constexpr uint32_t kYdbTableFlagIdCompanion = 0x04;
inline constexpr uint32_t kYdbTableFlagCompressed = 0x20;
inline constexpr uint32_t kYdbTableFlagOpenForWriting = 0x40;

// Upper bound of a compressed record's unpacked length, whatever its head says.
inline constexpr uint64_t kYdbMaxUnpackedLength = 64ull << 20;
// zlib's deflate never shrinks data below 1/1032 of its size, so a stream of n
// bytes cannot unpack to more than about 1032 × n bytes.
inline constexpr uint64_t kZlibMaxExpansion = 1032;

inline constexpr char kYdbSignature[12] = {'K', 'X', ' ', 'S', 'o', 'f', 't', 'w', 'a', 'r', 'e', '\0'};
inline constexpr std::string_view kYdbDefaultDatabaseName = "Quorvantis 2 database";

struct YDB_FileHeader {
  uint32_t writtenVersion;
  uint32_t readVersion;
  uint32_t writeVersion;
  uint32_t segmentCount;
  uint32_t tableCount;
  uint32_t headerFlags;
  uint64_t endOffset;
  double lastWriteTime;
  uint64_t recordWriteCount;
  double creationTime;
  char signature[12];
  uint32_t creatorCode;
  uint8_t reserved72[48];
  double databaseIdentity;
  char databaseName[64];
  uint64_t packedBytes;
  uint64_t unpackedBytes;
  uint8_t reserved208[48];
  uint64_t firstDescriptor[kYdbMaxTables];
  uint64_t newestDescriptor[kYdbMaxTables];
  uint8_t headerBlock[kYdbHeaderBlockSize];
  uint8_t reserved3840[256];
};
static_assert(std::is_trivially_copyable_v<YDB_FileHeader>);
static_assert(sizeof(YDB_FileHeader) == kYdbHeaderSize);
static_assert(offsetof(YDB_FileHeader, segmentCount) == 12);
static_assert(offsetof(YDB_FileHeader, headerFlags) == 20);
static_assert(offsetof(YDB_FileHeader, endOffset) == 24);
static_assert(offsetof(YDB_FileHeader, lastWriteTime) == 32);
static_assert(offsetof(YDB_FileHeader, recordWriteCount) == 40);
static_assert(offsetof(YDB_FileHeader, creationTime) == 48);
static_assert(offsetof(YDB_FileHeader, signature) == 56);
static_assert(offsetof(YDB_FileHeader, creatorCode) == 68);
static_assert(offsetof(YDB_FileHeader, databaseIdentity) == 120);
static_assert(offsetof(YDB_FileHeader, databaseName) == 128);
static_assert(offsetof(YDB_FileHeader, packedBytes) == 192);
static_assert(offsetof(YDB_FileHeader, unpackedBytes) == 200);
static_assert(offsetof(YDB_FileHeader, firstDescriptor) == 256);
static_assert(offsetof(YDB_FileHeader, newestDescriptor) == 768);
static_assert(offsetof(YDB_FileHeader, headerBlock) == kYdbHeaderBlockOffset);
static_assert(offsetof(YDB_FileHeader, reserved3840) == 3840);

struct YDB_TableDescriptor {
  uint32_t writtenVersion;  // top four bits: changed mark, in memory only
  uint32_t readVersion;
  uint32_t writeVersion;
  uint32_t segmentNumber;
  uint32_t tableIndex;
  uint32_t tableFlags;
  uint64_t capacity;
  double lastWriteTime;
  uint64_t writeCount;
  double creationTime;
  char signature[12];
  uint32_t creatorCode;
  uint64_t segmentOffset;
  uint64_t recordSize;
  uint64_t usedBytes;
  uint8_t reserved96[8];
  uint64_t olderSegment;
  uint64_t newerSegment;
  double databaseIdentity;
  char tableName[64];
  uint64_t packedBytes;
  uint64_t unpackedBytes;
  uint8_t reserved208[48];

  bool Changed() const { return (writtenVersion & kYdbChangedMark) != 0; }
  bool Compressed() const { return (tableFlags & kYdbTableFlagCompressed) != 0; }
  bool IdTable() const { return (tableFlags & kYdbTableFlagIdTable) != 0; }
  std::string Name() const;
};
static_assert(std::is_trivially_copyable_v<YDB_TableDescriptor>);
static_assert(sizeof(YDB_TableDescriptor) == kYdbDescriptorSize);
static_assert(offsetof(YDB_TableDescriptor, segmentNumber) == 12);
static_assert(offsetof(YDB_TableDescriptor, tableIndex) == 16);
static_assert(offsetof(YDB_TableDescriptor, tableFlags) == 20);
static_assert(offsetof(YDB_TableDescriptor, capacity) == 24);
static_assert(offsetof(YDB_TableDescriptor, lastWriteTime) == 32);
static_assert(offsetof(YDB_TableDescriptor, writeCount) == 40);
static_assert(offsetof(YDB_TableDescriptor, signature) == 56);
static_assert(offsetof(YDB_TableDescriptor, creatorCode) == 68);
static_assert(offsetof(YDB_TableDescriptor, segmentOffset) == 72);
static_assert(offsetof(YDB_TableDescriptor, recordSize) == 80);
static_assert(offsetof(YDB_TableDescriptor, usedBytes) == 88);
static_assert(offsetof(YDB_TableDescriptor, olderSegment) == 104);
static_assert(offsetof(YDB_TableDescriptor, newerSegment) == 112);
static_assert(offsetof(YDB_TableDescriptor, databaseIdentity) == 120);
static_assert(offsetof(YDB_TableDescriptor, tableName) == 128);
static_assert(offsetof(YDB_TableDescriptor, packedBytes) == 192);
static_assert(offsetof(YDB_TableDescriptor, unpackedBytes) == 200);

// The address of one stored record: bits 0-38 its offset from its segment's
// start in 64-byte units, bits 39-56 the segment number, bits 57-62 the table
// index. Bit 63 is never set in a stored locator; 0 means "no record".
struct YDB_RecordLocator {
  uint64_t value = 0;

  static constexpr uint64_t kPositionMask = (1ull << 39) - 1;
  static constexpr uint64_t kSegmentMask = 0x3FFFF;
  static constexpr uint64_t kTableMask = 63;
  static constexpr uint64_t kFlagBit = 1ull << 63;

  static constexpr YDB_RecordLocator Make(uint32_t table, uint32_t segment, uint64_t position) {
    return YDB_RecordLocator{((uint64_t{table} & kTableMask) << 57) | ((uint64_t{segment} & kSegmentMask) << 39) |
                             (position & kPositionMask)};
  }
  constexpr uint64_t Position() const { return value & kPositionMask; }
  constexpr uint32_t Segment() const { return static_cast<uint32_t>((value >> 39) & kSegmentMask); }
  constexpr uint32_t Table() const { return static_cast<uint32_t>((value >> 57) & kTableMask); }
  constexpr bool Flagged() const { return (value & kFlagBit) != 0; }
  // Byte offset of the record inside its segment.
  constexpr uint64_t SegmentOffset() const { return Position() * kYdbRecordAlignment; }
};
static_assert(YDB_RecordLocator::Make(0, 0, 4).SegmentOffset() == 256);

// The head that precedes the zlib stream of a record in a compressed segment.
struct YDB_CompressedHead {
  uint64_t locator;  // the record's own locator in an id table, else 0
  uint32_t packedLength;
  uint32_t unpackedLength;
};
static_assert(sizeof(YDB_CompressedHead) == 16);
inline constexpr uint64_t kYdbCompressedHeadSize = sizeof(YDB_CompressedHead);

// One table of a database that the engine creates.
struct YdbTableSpec {
  std::string_view suffix;  // the name after the generation's prefix
  uint32_t flags;
  uint64_t recordSize;  // 0 = variable-size records
  uint64_t capacity;
};

// Index of each table in a new database (readers find tables by name).
enum YdbStandardTable : uint32_t {
  kYdbTableTracking = 0,
  kYdbTableMeta = 1,
  kYdbTableDynamicData = 2,
  kYdbTableDomainData = 3,
  kYdbTableAudit = 4,
  kYdbTablePorts = 5,
  kYdbTableMonitors = 6,
  kYdbTableResponse = 7,
  kYdbTableSecurity = 8,
  kYdbTableEvents = 9,
  kYdbTableInformation = 10,
  kYdbTablePair = 11,
  kYdbStandardTableCount = 12,
};

const std::array<YdbTableSpec, kYdbStandardTableCount>& YdbStandardTables();

// The format generations: 1 current ("Quorvantis 2: "), 2 ("Pmk 5: "), 3 ("QVL: ").
inline constexpr std::string_view kYdbCurrentPrefix = "Quorvantis 2: ";
std::string_view YdbGenerationPrefix(int generation);
// The full name of a standard table in the current generation.
std::string YdbTableName(YdbStandardTable table);

// Copies a text into a fixed zero-padded field of `size` bytes, keeping at most
// size - 1 bytes so that the field stays zero-terminated.
void YdbCopyName(char* field, size_t size, std::string_view text);
// A zero-terminated text of at most `size` - 1 bytes read from a fixed field.
std::string YdbFieldText(const char* field, size_t size);

// A segment's descriptor is internally consistent with the place it was read
// from and with a file of `fileSize` bytes: its own offset, the used bytes
// between 256 and the capacity and inside the file, a record size that is a
// multiple of 64. Readers check every descriptor that
// drives an allocation or a loop.
bool YdbDescriptorSane(const YDB_TableDescriptor& d, uint64_t readAt, uint64_t fileSize);

// The largest unpacked length that a compressed record with this packed length
// may claim: zlib's largest expansion, never more than kYdbMaxUnpackedLength.
uint64_t YdbUnpackedLimit(uint64_t packedLength);

// Offsets (from the segment's start) of the records in a segment image as
// ReadTable hands it out, for a table whose records are `recordSize` bytes:
// nullopt when the record size is 0, when the image's descriptor gives
// another record size, or when its used bytes differ from the image's length.
std::optional<std::vector<uint64_t>> YdbFixedRecordOffsets(std::span<const uint8_t> segment, uint64_t recordSize);
// Offsets of the records of a compressed segment image, following each
// head's packed length: nullopt when a head or its stream runs past the image
// or a head claims an impossible unpacked length.
std::optional<std::vector<uint64_t>> YdbCompressedRecordOffsets(std::span<const uint8_t> segment);

// One news entry of a scan history record: the notice's code (the news
// kind a reader shows) and its text. scan_history_entry.h encodes it.
struct ScanHistoryNews {
  uint32_t kind = 0;
  std::string text;
};

// The record of one scan cycle in the Information table: an array of 32-bit
// words, walked from the newest record backwards through the previous locator
// and size that each record keeps of its predecessor.
struct ScanHistoryRecord {
  static constexpr size_t kFixedBytes = 52;  // through the entry-lines word

  uint32_t scanTime = 0;        // TimeTag of the cycle
  uint32_t previousSize = 0;    // words of the previous record, first word included
  uint64_t previousLocator = 0;
  uint32_t users = 0;
  uint32_t devices = 0;
  uint32_t scanSeconds = 0;
  std::vector<ScanHistoryNews> news;

  // The stored image: 4 × (word count + 1) bytes.
  std::vector<uint8_t> Encode() const;
  // Reads an image; nullopt when it is shorter than its word count says, when
  // a news entry runs past the record, or when the entry count does not match.
  static std::optional<ScanHistoryRecord> Decode(std::span<const uint8_t> bytes);
  // The record's size in words, first word included (what a successor keeps).
  uint32_t SizeInWords() const;
};

}  // namespace qv
