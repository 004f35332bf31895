// The password block of a security login and the scrambler that writes it.
//
// A password is kept in a 510-byte block of 255 little-endian 16-bit cells,
// its characters rotated and hidden among random filler at a random start.
// This is an obfuscation with built-in constants, NOT encryption: anyone with
// this code reads a password back from its block. It only keeps passwords
// from showing in the clear in the database, commit files and memory dumps;
// protect the files themselves. See docs/password_scrambler.md for the layout.
//
// The functions are safe to call from any thread (each thread draws from its
// own generator). Nothing here logs or prints a password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace qv {

struct PasswordBlock {
  static constexpr std::size_t kCells = 255;

  std::uint8_t bytes[2 * kCells];

  std::uint16_t Cell(std::size_t index) const {
    return static_cast<std::uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
  }
  void SetCell(std::size_t index, std::uint16_t value) {
    bytes[2 * index] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[2 * index + 1] = static_cast<std::uint8_t>(value >> 8);
  }
};
static_assert(sizeof(PasswordBlock) == 510);
static_assert(std::is_trivially_copyable_v<PasswordBlock>);
static_assert(std::is_standard_layout_v<PasswordBlock>);

// The fixed values of the block layout. Every installation that shares a
// database must use the same ones.
namespace PasswordBlockLayout {
inline constexpr std::size_t kFirstCharacterCell = 2;
inline constexpr std::size_t kStartCell = 5;
inline constexpr std::size_t kLengthCell = 9;
inline constexpr unsigned kRotation = 5;         // bits, rotated right when scrambling
inline constexpr unsigned kStartWindowLow = 12;  // lowest start offset S
inline constexpr unsigned kStartWindowWidth = 48;
inline constexpr unsigned kStartWindowHigh = kStartWindowLow + kStartWindowWidth - 1;
}  // namespace PasswordBlockLayout

// The longest password that fits for every start offset: S + 2(n - 1) <= 254.
inline constexpr std::size_t kMaxScrambledPasswordLength = (254 - PasswordBlockLayout::kStartWindowHigh) / 2 + 1;
static_assert(kMaxScrambledPasswordLength >= 96, "the login record hands out passwords of up to 96 characters");
static_assert(PasswordBlockLayout::kStartWindowLow > PasswordBlockLayout::kLengthCell &&
              PasswordBlockLayout::kStartWindowLow > PasswordBlockLayout::kStartCell &&
              PasswordBlockLayout::kStartWindowLow > PasswordBlockLayout::kFirstCharacterCell);

// Writes `password` into `block`. An empty password sets cell 0 to 0 (no
// password) and leaves the other cells as they were. A password longer than
// kMaxScrambledPasswordLength is refused: the answer is false and the block is
// unchanged. Otherwise the whole block is rewritten and the answer is true.
bool ScramblePassword(const std::u16string& password, PasswordBlock& block);

// The password held in `block`; empty when cell 0 is 0 or when the block is
// damaged (start offset outside the window, length 0 or too long for the
// block), which can happen to a block that arrives from another machine.
std::u16string UnscramblePassword(const PasswordBlock& block);

namespace detail {
// ScramblePassword with the start offset given (for tests); `start` must lie
// in the start window, else the answer is false and the block is unchanged.
bool ScramblePasswordAt(const std::u16string& password, PasswordBlock& block, unsigned start);
}  // namespace detail

}  // namespace qv
