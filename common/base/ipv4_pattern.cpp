#include "common/base/ipv4_pattern.h"

#include <fmt/format.h>

namespace qv {

namespace {

// A part is a number when it is 1 to 9 decimal digits (no sign, no blanks);
// its value is 0 otherwise.
bool ReadNumber(std::string_view part, std::uint32_t& value) {
  value = 0;
  if (part.empty() || part.size() > 9) return false;
  std::uint32_t result = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<std::uint32_t>(c - '0');
  }
  value = result;
  return true;
}

}  // namespace

std::int32_t ParseIPv4Pattern(std::string_view text, std::uint32_t& address, std::uint32_t* mask) {
  address = 0;
  std::uint32_t maskValue = 0;
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    std::string_view part;
    const std::size_t dot = rest.find('.');
    if (i < 3) {
      if (dot == std::string_view::npos) return -1;
      part = rest.substr(0, dot);
    } else {
      part = rest.substr(0, 3);
    }
    std::uint32_t value = 0;
    const bool number = ReadNumber(part, value);
    address += value;
    if (part == "*") {
      if (!mask) return -1;
      maskValue <<= 8;
    } else if (!number || value > 255) {
      if (mask) *mask = maskValue;
      return -1;
    } else {
      maskValue = maskValue * 256 + 255;
    }
    if (mask) *mask = maskValue;
    if (i < 3) {
      address <<= 8;
      rest = rest.substr(dot + 1, 16);
    }
  }
  return static_cast<std::int32_t>(address);
}

std::string FormatIPv4(std::uint32_t address, std::optional<std::string_view> fallback) {
  if (address == 0 && fallback) return std::string(*fallback);
  return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

std::string FormatIPv4OrNA(std::uint32_t address) { return FormatIPv4(address, "N/A"); }

std::uint32_t ByteSwap32(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

std::int32_t CompareInt32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace qv
