// PortMappings: the system's short named lists, kept in chains of 1024-byte
// blocks of 28 entries each: the TCP port names (kind 0), the device names
// that discovery ignores (kind 1) and the write-access list of consoles
// (kind 2). MergeMappings: a chain of blocks of the same size (kind 4) that
// maps the locator of the oldest audit record of one history to the locator
// of the audit record with which that history continues.
//
// Each block is a fixed 1024-byte image (PortMappingsImage,
// MergeMappingsImage) that travels unchanged into the database and into
// commit records. The chain link does not fit the image's 4-byte next slot:
// it lives beside the image in the object, and the slot always holds 0.
//
// A chain is owned by its first block: destroying a block destroys the blocks
// chained after it. Not thread-safe: one thread at a time uses a chain. The
// process-wide TCP port-name table is in port_name_table.h.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/records/record_chain.h"

namespace qv {

static_assert(std::endian::native == std::endian::little, "stored records are little-endian images");

inline constexpr std::size_t kPortMappingsBlockSize = 1024;
inline constexpr int kPortMappingsSlots = 28;
inline constexpr std::size_t kPortMappingsNameSize = 32;
inline constexpr std::uint32_t kPortMappingsMaxKey = 0xFFFE;

// Kind byte of a block.
inline constexpr std::uint8_t kPortMapTcpPorts = 0;
inline constexpr std::uint8_t kPortMapIgnoredDevices = 1;
inline constexpr std::uint8_t kPortMapWriteAccess = 2;
inline constexpr std::uint8_t kPortMapMerge = 4;

// Entry word bits.
inline constexpr std::uint32_t kPortEntryKeyMask = 0xFFFF;
inline constexpr std::uint32_t kPortEntryLocked = 1u << 16;
inline constexpr std::uint32_t kPortEntryDefinedOnline = 1u << 31;

// Caption of the locked flag where an administrator edits a port name.
inline constexpr std::string_view kPortNameLockedCaption = "Don't allow the name to be overwritten";

struct PortMappingsImage {
  std::uint64_t locator;  // database locator of the block; 0 = not stored
  std::uint8_t count;     // used entries, always the leading slots
  std::uint8_t kind;
  std::uint16_t reserved;
  std::uint32_t entryWords[kPortMappingsSlots];
  char names[kPortMappingsSlots][kPortMappingsNameSize];
  std::uint32_t next;  // always 0: the link lives in PortMappings
};
static_assert(sizeof(PortMappingsImage) == kPortMappingsBlockSize);
static_assert(std::is_trivially_copyable_v<PortMappingsImage>);
static_assert(offsetof(PortMappingsImage, locator) == 0);
static_assert(offsetof(PortMappingsImage, count) == 8);
static_assert(offsetof(PortMappingsImage, kind) == 9);
static_assert(offsetof(PortMappingsImage, reserved) == 10);
static_assert(offsetof(PortMappingsImage, entryWords) == 12);
static_assert(offsetof(PortMappingsImage, names) == 124);
static_assert(offsetof(PortMappingsImage, next) == 1020);

// One entry outside its block.
struct PortMappingEntry {
  std::uint32_t key = 0;  // the TCP port for kind 0, a running number for kinds 1 and 2; 0 = empty
  std::string name;
  bool definedOnline = false;  // entry word bit 31
  bool locked = false;         // entry word bit 16

  bool operator==(const PortMappingEntry&) const = default;
};

class PortMappings : public RecordChain<PortMappings> {
 public:
  // An empty block (all 1024 bytes 0) of the given kind.
  PortMappings() : PortMappings(kPortMapTcpPorts) {}
  explicit PortMappings(std::uint8_t kind);
  PortMappings(const PortMappings&) = delete;
  PortMappings& operator=(const PortMappings&) = delete;

  // A block read from its 1024 stored bytes. Null when the size is wrong or
  // the count byte of a port-list block exceeds 28. The stored next slot is
  // never read.
  static std::unique_ptr<PortMappings> FromBytes(std::span<const std::uint8_t> bytes);
  // The stored image of this block (next slot 0).
  std::array<std::uint8_t, kPortMappingsBlockSize> ToBytes() const;

  PortMappingsImage& Image() { return image_; }
  const PortMappingsImage& Image() const { return image_; }
  std::uint8_t Kind() const { return image_.kind; }

  // The chain.
  PortMappings* Next() { return NextRecord(); }
  const PortMappings* Next() const { return NextRecord(); }
  // Replaces the rest of the chain and answers the old rest.
  std::unique_ptr<PortMappings> SetNext(std::unique_ptr<PortMappings> next);
  // A deep, independent copy of this block and every block after it.
  std::unique_ptr<PortMappings> CloneChain() const;

  // The sum of the count bytes of the chain, and its number of blocks.
  int Count() const;
  int BlockCount() const;

  // Slots of this block (0 to 27).
  std::uint32_t KeyAt(int slot) const;                    // 0 for a slot outside 0-27
  std::string NameAt(int slot) const;                     // "" for a slot at or past the count
  void GetSlot(int slot, PortMappingEntry& entry) const;  // untouched for a slot past the count
  // -1 for a slot outside 0-27; 0 when the slot already holds exactly this
  // entry; otherwise stores it, recounts the chain from this block on and
  // answers 1.
  int SetSlot(int slot, const PortMappingEntry& entry);
  // Empties a used slot (the count is not changed).
  void ClearSlot(int slot);
  // For this block and every later one: count = leading slots with a key.
  void Recount();
  // Removes and answers the last entry of the run of used slots that begins
  // at fromSlot; when fromSlot is free or past the count, the same in the next
  // block from slot 0. An empty entry (key 0) when no block has one.
  PortMappingEntry TakeLast(int fromSlot);

  // Adds, replaces or deletes (empty name) the entry of entry.key anywhere in
  // the chain. 2 added, 1 replaced or deleted, 0 nothing changed or refused
  // (a locked entry while respectLock), -1 name longer than 32 bytes, -2 key
  // above 65534, -3 key 0.
  int Add(const PortMappingEntry& entry, bool respectLock);
  // The entry of the key, or an empty entry (key 0).
  PortMappingEntry FindKey(std::uint32_t key) const;
  // Whether some used entry has exactly this name (case-sensitive).
  bool HasName(std::string_view name) const;
  // Whether some used entry has this name, ASCII letter case ignored (the
  // computer names of the ignore and write-access lists).
  bool HasNameIgnoringCase(std::string_view name) const;
  // Deletes every entry with this name, ASCII letter case ignored; the
  // count deleted (locks are not respected: the caller owns the list).
  int RemoveNameIgnoringCase(std::string_view name);
  // The highest key of the chain's used entries; 0 for an empty chain.
  std::uint32_t HighestKey() const;
  // The key for a new entry: one above the highest key in use, so that it
  // never names a kept entry (Count() + 1 does after removals). 0 when the
  // highest key is kPortMappingsMaxKey already.
  std::uint32_t NextFreeKey() const;
  // Adds the name under NextFreeKey unless an entry has it already (case
  // ignored); Add's answer, 0 when it was there.
  int AddNameIfMissing(std::string_view name);
  // The port's name, with " (port)" when withNumber; the number alone when
  // the port has no entry.
  std::string PortText(std::uint32_t port, bool withNumber) const;
  // Appends (name, key) of every used entry of the chain.
  void FillStrings(std::vector<std::pair<std::string, std::uint32_t>>& list) const;
  // Appends every used entry whose key is not 0, block by block.
  void CollectEntries(std::vector<PortMappingEntry>& entries) const;

 private:
  int UsedSlots() const;  // the count byte, never above 28
  bool SlotHolds(int slot, const PortMappingEntry& entry) const;

  PortMappingsImage image_;
};

// MergeMappings block: 63 entries of {key, value}, each a 64-bit database
// locator stored as low word then high word. The lookup reads the first 32
// entries of a block and stops at an all-zero key.
inline constexpr int kMergeMappingsSlots = 63;
inline constexpr int kMergeMappingsSearchedSlots = 32;

struct MergeMappingsImage {
  std::uint64_t locator;
  std::uint8_t count;  // not used by the lookup
  std::uint8_t kind;   // 4
  std::uint16_t reserved;
  std::uint32_t entries[kMergeMappingsSlots][4];  // key low, key high, value low, value high
  std::uint32_t next;                             // always 0: the link lives in MergeMappings
};
static_assert(sizeof(MergeMappingsImage) == kPortMappingsBlockSize);
static_assert(std::is_trivially_copyable_v<MergeMappingsImage>);
static_assert(offsetof(MergeMappingsImage, locator) == 0);
static_assert(offsetof(MergeMappingsImage, count) == 8);
static_assert(offsetof(MergeMappingsImage, reserved) == 10);
static_assert(offsetof(MergeMappingsImage, kind) == 9);
static_assert(offsetof(MergeMappingsImage, entries) == 12);
static_assert(offsetof(MergeMappingsImage, next) == 1020);

class MergeMappings : public RecordChain<MergeMappings> {
 public:
  MergeMappings();  // all bytes 0, kind 4
  MergeMappings(const MergeMappings&) = delete;
  MergeMappings& operator=(const MergeMappings&) = delete;

  // Null when the size is wrong; the stored next slot is never read.
  static std::unique_ptr<MergeMappings> FromBytes(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, kPortMappingsBlockSize> ToBytes() const;

  MergeMappingsImage& Image() { return image_; }
  const MergeMappingsImage& Image() const { return image_; }

  MergeMappings* Next() { return NextRecord(); }
  const MergeMappings* Next() const { return NextRecord(); }
  std::unique_ptr<MergeMappings> SetNext(std::unique_ptr<MergeMappings> next);
  int BlockCount() const;

  // Writes slot 0-62 of this block; false for a slot outside.
  bool SetEntry(int slot, std::uint64_t key, std::uint64_t value);
  // The value of the first entry with this key, block by block; 0 when none.
  std::uint64_t Find(std::uint32_t keyLow, std::uint32_t keyHigh) const;

 private:
  MergeMappingsImage image_;
};

}  // namespace qv
