// ObjectId: the 8-byte key of a device record, two little-endian 32-bit words.
//
// The low word holds bits 0-31 of a 48-bit value, bits 0-15 of the high word
// hold bits 32-47; bit 16 of the high word is the number flag (the value is a
// plain number below 0xFFFFF given to a record without a MAC address); bits
// 17-31 are 0 after Normalize. Without the number flag the value is a MAC
// address, most significant byte first. Both words 0: no id.
//
// A plain trivially copyable value; safe from any thread like an integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace qv {

inline constexpr uint32_t kObjectIdNumberFlag = 0x10000;
inline constexpr uint32_t kObjectIdHighValueMask = 0xFFFF;
inline constexpr uint64_t kObjectIdValueMask = 0xFFFFFFFFFFFFull;
inline constexpr uint64_t kObjectIdNumberLimit = 0xFFFFF;  // numbers lie below this

struct ObjectId {
  uint32_t low;
  uint32_t high;

  // The 48-bit value.
  uint64_t Value() const { return (static_cast<uint64_t>(high & kObjectIdHighValueMask) << 32) | low; }

  // Merges a value into the id (meant for a cleared id: bits 0-47 are OR-ed
  // in, never cleared); all 48 low bits set clears the id instead. Sets the
  // number flag when the whole value lies in 1 to 0xFFFFE.
  void Set(uint64_t value);
  // Keeps bits 0-16 of the high word, drops bits 17-31, and sets bit 16 when
  // the flag is true (never clears it).
  void SetNumberFlag(bool flag);
  // Marks the id as a number: -1 clears both words; otherwise the value is
  // OR-ed into the low word, the high word keeps its bits 0-15 and gains the
  // number flag.
  void SetNumber(int64_t value);
  // Drops bits 17-31 of the high word, keeping the value and the number flag.
  void Normalize() { high &= kObjectIdHighValueMask | kObjectIdNumberFlag; }
  void Clear() { low = high = 0; }

  bool IsSet() const { return low != 0 || high != 0; }
  // The low word when the id is a number, else 0.
  uint32_t Number() const { return IsNumber() ? low : 0; }
  bool IsMacAddress() const { return IsSet() && (high & kObjectIdNumberFlag) == 0; }
  bool IsNumber() const { return IsSet() && (high & kObjectIdNumberFlag) != 0; }

  // The MAC text ("00-1C-42-0A-BB-01") when the id is a MAC address, else "".
  std::string MacAddressText() const;
  // The MAC text of a MAC address, the decimal number of a number id, or the
  // fallback when the id is not set.
  std::string Text(const std::string& fallback = "") const;

  friend bool operator==(const ObjectId& a, const ObjectId& b) { return a.low == b.low && a.high == b.high; }
};

static_assert(sizeof(ObjectId) == 8);
static_assert(offsetof(ObjectId, low) == 0);
static_assert(offsetof(ObjectId, high) == 4);
static_assert(std::is_trivially_copyable_v<ObjectId>);

}  // namespace qv
