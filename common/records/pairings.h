// Pairings: chained 8192-byte tables of the model. A chain of kind 0 holds
// the approved monitor-response pairings (127 per block: a target, a response
// id and a monitor id), which restrict a response to the monitors paired with
// it for a device, user or domain. A chain of kind 1 holds the explicit mail
// addresses of devices and users (25 PairingTextEntry per block).
//
// Each block is a fixed image (PairingsImage) stored whole in the database and
// sent whole in commit records; one address entry travels by itself as a
// 324-byte image. The chain link lives beside the image; the image's next slot
// always holds 0. A chain is owned by its first block.
//
// The chain operations are static and take the chain's first block, which may
// be null ("no table"): they answer the documented result for that case. An
// all-zero pairing and a free address entry are empty slots, never matched.
// Not thread-safe: one thread at a time uses a chain.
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
#include <vector>

#include "common/records/record_chain.h"

namespace qv {

static_assert(std::endian::native == std::endian::little, "stored records are little-endian images");

inline constexpr std::size_t kPairingsBlockSize = 8192;
inline constexpr int kPairingsPerBlock = 127;
inline constexpr int kPairingTextsPerBlock = 25;
inline constexpr std::size_t kPairingTextEntrySize = 324;
inline constexpr std::size_t kPairingTextSize = 320;
inline constexpr std::size_t kPairingTextMaxLength = 319;
inline constexpr std::uint8_t kPairingsKindPairs = 0;
inline constexpr std::uint8_t kPairingsKindTexts = 1;
inline constexpr std::uint32_t kPairingDomainFlag = 0x80000000u;
inline constexpr std::uint32_t kPairingIdMask = 0x7FFFFFFFu;
inline constexpr std::uint32_t kPairingTextFreeId = 0x7FFFFFFFu;

// One approved pairing. All eight bytes 0 = a free slot.
struct Pairing {
  std::uint32_t target;  // bits 0-30 the record or domain id, bit 31 a domain; 0 = any target
  std::uint16_t responseId;
  std::uint16_t monitorId;

  bool IsFree() const { return target == 0 && responseId == 0 && monitorId == 0; }
};
static_assert(sizeof(Pairing) == 8);
static_assert(offsetof(Pairing, target) == 0);
static_assert(offsetof(Pairing, responseId) == 4);
static_assert(offsetof(Pairing, monitorId) == 6);

// The mail address of a device or user (also the payload of an "Email"
// commit record).
struct PairingTextEntry {
  std::uint32_t id;             // bits 0-30 the record id, bit 31 a flag; 0 or 0x7FFFFFFF = free
  char text[kPairingTextSize];  // zero-terminated, at most 319 bytes

  // Stores the text (at most 319 bytes, cut at a character boundary,
  // zero-terminated), the id in bits 0-30 and the flag in bit 31.
  void Set(std::string_view text, std::uint32_t id, bool flag);
  // "" for a free entry.
  std::string Text() const;
  // Marks the entry free (id 0x7FFFFFFF, empty text).
  void Clear();
  bool IsFree() const { return id == 0 || id == kPairingTextFreeId; }

  std::array<std::uint8_t, kPairingTextEntrySize> ToBytes() const;
  // False when the size is wrong.
  bool FromBytes(std::span<const std::uint8_t> bytes);
};
static_assert(sizeof(PairingTextEntry) == kPairingTextEntrySize);
static_assert(std::is_trivially_copyable_v<PairingTextEntry>);
static_assert(offsetof(PairingTextEntry, id) == 0);
static_assert(offsetof(PairingTextEntry, text) == 4);

struct PairingsImage {
  std::uint64_t locator;
  std::uint8_t kind;
  std::uint8_t reserved9[7];
  union {
    Pairing pairs[kPairingsPerBlock];               // kind 0: bytes 16-1031
    PairingTextEntry texts[kPairingTextsPerBlock];  // kind 1: bytes 16-8115
    std::uint8_t area[8128];                        // bytes 16-8143
  };
  std::uint8_t reserved8144[44];
  std::uint32_t next;  // always 0: the link lives in Pairings
};
static_assert(sizeof(PairingsImage) == kPairingsBlockSize);
static_assert(std::is_trivially_copyable_v<PairingsImage>);
static_assert(offsetof(PairingsImage, locator) == 0);
static_assert(offsetof(PairingsImage, kind) == 8);
static_assert(offsetof(PairingsImage, reserved9) == 9);
static_assert(offsetof(PairingsImage, area) == 16);
static_assert(offsetof(PairingsImage, pairs) == 16);
static_assert(offsetof(PairingsImage, texts) == 16);
static_assert(offsetof(PairingsImage, reserved8144) == 8144);
static_assert(offsetof(PairingsImage, next) == 8188);

class Pairings : public RecordChain<Pairings> {
 public:
  // All 8192 bytes 0, then the kind byte.
  explicit Pairings(std::uint8_t kind);
  Pairings(const Pairings&) = delete;
  Pairings& operator=(const Pairings&) = delete;

  // A block read from its 8192 stored bytes; null when the size is wrong. The
  // stored next slot is never read.
  static std::unique_ptr<Pairings> FromBytes(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, kPairingsBlockSize> ToBytes() const;

  PairingsImage& Image() { return image_; }
  const PairingsImage& Image() const { return image_; }
  std::uint8_t Kind() const { return image_.kind; }

  Pairings* Next() { return NextRecord(); }
  const Pairings* Next() const { return NextRecord(); }
  std::unique_ptr<Pairings> SetNext(std::unique_ptr<Pairings> next);
  // A copy of the chain from this block to its end, block by block.
  std::unique_ptr<Pairings> CloneChain() const;
  int BlockCount() const;

  // True when bytes 16 to 8143 of this block are all 0.
  bool IsEmpty() const;

  // The target word of an id: bits 0-30 the id, bit 31 when domainFlag.
  static std::uint32_t TargetWord(std::int32_t target, bool domainFlag);

  // Pairings (kind 0).
  // Writes the pairing into the first free slot of the chain, chaining a new
  // block of the same kind after the last when every slot is used. 1; -1 when
  // there is no table. An equal pairing is not looked for.
  static int Add(Pairings* chain, std::int32_t target, bool domainFlag, std::int16_t responseId,
                 std::int16_t monitorId);
  static bool Contains(const Pairings* chain, std::int32_t target, bool domainFlag, std::int16_t responseId,
                       std::int16_t monitorId);
  // Clears every pairing of the target; answers how many, -1 when there is no
  // table.
  static int RemoveId(Pairings* chain, std::int32_t target, bool domainFlag);
  // Appends, for every pairing of the target in chain order, its monitor id
  // and then its response id. True when any was found.
  static bool CollectPairs(const Pairings* chain, std::int32_t target, bool domainFlag,
                           std::vector<std::uint16_t>& values);

  // Address entries (kind 1).
  // The first used entry whose bits 0-30 equal the id and bit 31 the flag.
  static PairingTextEntry* FindText(Pairings* chain, std::uint32_t id, bool flag);
  static const PairingTextEntry* FindText(const Pairings* chain, std::uint32_t id, bool flag);
  // Sets the first free entry of the chain (a new block of the same kind when
  // all are used) and answers it; null when there is no table or when the id
  // and flag read as a free entry (id 0 or 0x7FFFFFFF without the flag).
  static PairingTextEntry* AddText(Pairings* chain, std::uint32_t id, bool flag, std::string_view text);

 private:
  PairingsImage image_;
};

}  // namespace qv
