// Helpers for ASCII characters and texts, shared by the parsers and
// case-insensitive comparisons of every layer. Only ASCII letters and digits
// are recognised; every other byte (UTF-8 sequences included) passes through
// or is refused unchanged. Stateless constexpr functions, safe from any
// thread.
#pragma once

#include <cstddef>
#include <string_view>

namespace qv {

// The lower-case form of an ASCII capital letter; any other byte unchanged.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether two texts are equal when ASCII letters are compared without regard
// to case.
constexpr bool AsciiEqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The value (0 to 15) of a hexadecimal digit of either case; -1 for any other
// byte.
constexpr int AsciiHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace qv
