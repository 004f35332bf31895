// Bytes as lower-case hex digits, two per byte, for tests that compare
// binary results with published test vectors.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv::test {

inline std::string HexText(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

}  // namespace qv::test
