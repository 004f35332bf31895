#include "common/base/password_scrambler.h"

#include <cstring>
#include <random>

namespace qv {

namespace {

using namespace PasswordBlockLayout;

std::uint16_t RotateRight(std::uint16_t value) {
  return static_cast<std::uint16_t>((value >> kRotation) | (value << (16 - kRotation)));
}

std::uint16_t RotateLeft(std::uint16_t value) {
  return static_cast<std::uint16_t>((value << kRotation) | (value >> (16 - kRotation)));
}

// Each thread draws from its own generator, seeded once from the system's
// entropy source.
std::mt19937& Generator() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return generator;
}

// A filler value from 1 to 65534, so that no cell of a written block is 0.
std::uint16_t Filler(std::mt19937& generator) { return static_cast<std::uint16_t>(generator() % 65534 + 1); }

// Overwrites memory that held password characters in a way the compiler keeps.
void Wipe(void* data, std::size_t size) {
  auto* bytes = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

}  // namespace

namespace detail {

bool ScramblePasswordAt(const std::u16string& password, PasswordBlock& block, unsigned start) {
  if (start < kStartWindowLow || start > kStartWindowHigh) return false;
  if (password.empty()) {
    block.SetCell(0, 0);
    return true;
  }
  if (password.size() > kMaxScrambledPasswordLength) return false;

  std::mt19937& generator = Generator();
  PasswordBlock work;
  for (std::size_t cell = 0; cell < PasswordBlock::kCells; ++cell) work.SetCell(cell, Filler(generator));
  work.SetCell(kFirstCharacterCell, RotateRight(password[0]));
  work.SetCell(kStartCell, static_cast<std::uint16_t>(start));
  work.SetCell(kLengthCell, RotateRight(static_cast<std::uint16_t>(password.size())));
  for (std::size_t i = 1; i < password.size(); ++i) work.SetCell(start + 2 * i, RotateRight(password[i]));
  std::memcpy(&block, &work, sizeof block);
  Wipe(&work, sizeof work);
  return true;
}

}  // namespace detail

bool ScramblePassword(const std::u16string& password, PasswordBlock& block) {
  std::uniform_int_distribution<unsigned> window(kStartWindowLow, kStartWindowHigh);
  return detail::ScramblePasswordAt(password, block, window(Generator()));
}

std::u16string UnscramblePassword(const PasswordBlock& block) {
  if (block.Cell(0) == 0) return std::u16string();
  const std::size_t start = block.Cell(kStartCell) & 0xFF;
  const std::size_t length = RotateLeft(block.Cell(kLengthCell));
  // The block may come from another machine or a damaged file: nothing is
  // read outside it, and a block that cannot hold what it claims gives no
  // password at all.
  if (start < kStartWindowLow || start > kStartWindowHigh || length == 0) return std::u16string();
  if (start + 2 * (length - 1) >= PasswordBlock::kCells) return std::u16string();
  std::u16string password;
  password.reserve(length);
  password += static_cast<char16_t>(RotateLeft(block.Cell(kFirstCharacterCell)));
  for (std::size_t i = 1; i < length; ++i) password += static_cast<char16_t>(RotateLeft(block.Cell(start + 2 * i)));
  return password;
}

}  // namespace qv
