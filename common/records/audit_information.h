// Audit_Information: one stored audit of one device. It is a fixed 128-byte
// head of summary values (AuditHead below) and the audit block, the item
// list of audit_item_list.h that carries the head's six texts and the whole
// PK_WMI_Common. The engine fills a head from a finished audit, builds the
// block and stores head and block as one record of the audit table; the
// console reads the record back (ReadAuditRecord) and parses the block into
// a fresh PK_WMI_Common. The records of one device form a chain from the
// newest audit to the oldest through the head's previous-audit locator.
// docs/stored_audit.md gives the record byte by byte.
//
// Ownership. The object owns its texts and its block. Its PK_WMI_Common is
// either owned (a parsed block) or borrowed (the engine builds the block
// from a worker's audit result, which stays with the worker).
//
// Reading back is bounded by the record: ReadAuditRecord checks the stored
// sizes against each other, against what the caller knows and against the
// table before it parses, so a damaged record is an error, never a read
// past its bytes.
//
// A plain object; one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/object_id.h"
#include "common/records/audit_item_list.h"
#include "common/records/audit_records.h"
#include "platform/status.h"

namespace qv {

// The head of a stored audit record, byte for byte (little-endian). On disk
// the six text slots hold the texts' lengths and blockBytes the block's size;
// in memory the texts live in Audit_Information::texts.
struct AuditHead {
  uint64_t locator;           // 0: the record's own locator (set when read back)
  uint64_t previousLocator;   // 8: the device's previous audit; 0 none
  uint32_t time;              // 16: TimeTag of the cycle
  uint8_t diskDrives;         // 20
  uint8_t partitions;         // 21
  uint8_t memorySlots;        // 22
  uint8_t memorySlotsUsed;    // 23
  int8_t logicalProcessors;   // 24
  uint8_t sockets;            // 25
  uint8_t dep;                // 26: low 4 bits of the DEP word; 15 reads as 0
  uint8_t productType;        // 27
  uint16_t freeMemoryMB;      // 28
  uint16_t installableMemoryMB;  // 30
  uint16_t virtualMemoryMB;   // 32
  uint16_t suiteFlags;        // 34
  uint32_t ipv4;              // 36: first octet in the high byte
  ObjectId objectId;          // 40
  uint32_t roleBits;          // 48
  uint32_t totalMemoryMB;     // 52
  uint16_t clockMHz;          // 56
  uint16_t busClockMHz;       // 58
  uint32_t diskSizeMB;        // 60: low 32 bits
  uint32_t diskFreeMB;        // 64: low 32 bits
  uint32_t installDate;       // 68: yyyymmdd; 0x7FFFFFFF not reported
  uint32_t osVersion;         // 72: major from bit 12, minor bits 4-11, service pack bits 0-3
  uint16_t build;             // 76
  uint16_t language;          // 78
  uint32_t userId;            // 80: the user logged on; 0 none
  uint8_t cores;              // 84: 0 not reported
  uint8_t highestDrive;       // 85: 1 = A .. 26 = Z; 0 none
  uint8_t load;               // 86: percent
  uint8_t reserved87[5];      // 87
  uint32_t textLengths[6];    // 92: on disk only
  uint32_t reserved116;       // 116
  uint32_t blockBytes;        // 120: 4 + 4 N (a record read back keeps it)
  uint32_t reserved124;       // 124
};
static_assert(sizeof(AuditHead) == 128);
static_assert(offsetof(AuditHead, time) == 16);
static_assert(offsetof(AuditHead, freeMemoryMB) == 28);
static_assert(offsetof(AuditHead, ipv4) == 36);
static_assert(offsetof(AuditHead, objectId) == 40);
static_assert(offsetof(AuditHead, roleBits) == 48);
static_assert(offsetof(AuditHead, clockMHz) == 56);
static_assert(offsetof(AuditHead, installDate) == 68);
static_assert(offsetof(AuditHead, userId) == 80);
static_assert(offsetof(AuditHead, cores) == 84);
static_assert(offsetof(AuditHead, textLengths) == 92);
static_assert(offsetof(AuditHead, blockBytes) == 120);

inline constexpr size_t kAuditHeadSize = sizeof(AuditHead);
// The smallest record: the head and a block of its two leading words.
inline constexpr size_t kAuditRecordMinimum = kAuditHeadSize + 8;
// No stored audit is larger; a size word above it is damage.
inline constexpr uint64_t kAuditRecordLimit = 64ull << 20;
// Heads dated before 2006-05-13 00:00 carry no trustworthy total memory.
inline constexpr uint32_t kAuditMemoryValidSince = 0x097C2000;

// Audit code bits (the switches an audit ran with).
inline constexpr uint16_t kAuditCodeAny = 1u << 0;
inline constexpr uint16_t kAuditCodeBase = 1u << 1;
inline constexpr uint16_t kAuditCodeAdapters = 1u << 2;
inline constexpr uint16_t kAuditCodePrintersShares = 1u << 3;
inline constexpr uint16_t kAuditCodeProcesses = 1u << 4;
inline constexpr uint16_t kAuditCodeServices = 1u << 5;
inline constexpr uint16_t kAuditCodeHotFixes = 1u << 6;
inline constexpr uint16_t kAuditCodeMultimedia = 1u << 7;
inline constexpr uint16_t kAuditCodePrograms = 1u << 8;

// Without the base bit, bits 6 and 7 are cleared; then bit 0 is set when
// the value is above 1.
uint16_t NormalizeServerAuditWord(uint16_t code);
// The normalized word shifted left by 4: the block's flags word.
uint32_t ShiftedServerAuditWord(uint16_t code);

// The arguments of a process command line: after the closing quote of a
// quoted program, else after the first blank (the whole line without one);
// at most 255 characters, blanks trimmed at both ends.
std::string CommandLineArguments(std::string_view commandLine);

class Audit_Information {
 public:
  AuditHead head{};
  // Head texts 1 to 6: processor name, processor maker, owner, identifying
  // number, model, maker. nullopt: absent (never stored).
  std::array<std::optional<std::string>, 6> texts;

  // All 128 bytes zero, no texts, block or common.
  Audit_Information();
  ~Audit_Information();
  Audit_Information(const Audit_Information&) = delete;
  Audit_Information& operator=(const Audit_Information&) = delete;

  // The PK_WMI_Common: parsed (owned) or borrowed; null before either.
  PK_WMI_Common* Common() const { return common_; }
  void AdoptCommon(std::unique_ptr<PK_WMI_Common> common);
  // The caller keeps `common` alive while this object uses it.
  void BorrowCommon(PK_WMI_Common* common);

  // More logical processors than known physical cores, or than sockets.
  bool IsMulticore() const;

  // Appends one item to the block (a block not yet begun starts with a
  // flags word of 0): -1 when data is null (nothing appended), else 1.
  int AppendItem(uint32_t kind, const void* data, size_t byteCount);
  // Builds the block from the texts and the PK_WMI_Common by the sections of
  // `auditCode`; updates the head's highest drive and the text lengths and
  // reduces each process command line of the common to its arguments.
  // Replaces any block built before. Answers 1.
  int BuildAuditBlock(uint16_t auditCode);
  // Parses a block (its bytes, word 0 first) into a fresh PK_WMI_Common and
  // the head texts: 1, or -1 when there is no block. Malformed items end the
  // parse (BlockDamaged() then holds) and what came before stays. Without
  // an argument the object's own block is parsed.
  int LoadAuditBlock(std::span<const uint8_t> block);
  int LoadAuditBlock();
  bool BlockDamaged() const { return blockDamaged_; }

  // The block's words (empty before it is built).
  std::vector<uint32_t> BlockWords() const;
  // Head (text lengths and block size filled in) followed by the block.
  std::vector<uint8_t> StoredRecord() const;

  // Dotted main IPv4 address; "N/A" for 0.
  std::string IPv4Text() const;
  // The common's IPv6 address; "" without a common or for all zeros.
  std::string IPv6Text() const;

 private:
  std::optional<AuditItemListWriter> block_;
  std::unique_ptr<PK_WMI_Common> ownedCommon_;
  PK_WMI_Common* common_ = nullptr;
  bool blockDamaged_ = false;
};

// How a stored record is read: the record at a locator into `destination`
// (at most `size` bytes), and optionally the record's stored size as the
// table knows it. Each answers a positive code or the read's failure.
struct StoredRecordReader {
  std::function<int32_t(void* destination, uint64_t size, uint64_t locator)> read;
  std::function<int32_t(uint64_t locator, uint64_t& size)> recordSize;  // may be empty
};

// Reads and parses the audit record at `locator`. `knownSize` is the record
// size the device record stores for its newest audit (0: unknown; the head
// is read first). The head's block size must be 4 + 4 N for the block's own
// N, the record must be 132 + 4 N bytes, agree with `knownSize` and, when
// the reader knows it, with the table's size of the record; anything else is
// kDamaged. A failed read is kIo (the code in the detail), locator 0
// kNotFound. The result's ObjectId is normalized.
Result<std::unique_ptr<Audit_Information>> ReadAuditRecord(const StoredRecordReader& reader, uint64_t locator,
                                                           uint64_t knownSize = 0);

}  // namespace qv
