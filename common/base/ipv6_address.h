// IPv6: an IPv6 address or wildcard pattern held as words, with its text.
//
// Address word k holds group 2k (groups numbered 0 to 7 from the left of the
// text) in its upper 16 bits and group 2k+1 in its lower 16 bits; the device
// record keeps an address as the same four words. The mask words have the
// same arrangement; a 1 bit marks a wildcard bit. With wildcards allowed a
// group "*" matches any value and each "*" inside a group any hexadecimal
// digit (2001:db8::1* matches 2001:db8::10 to 2001:db8::1f).
//
// An object is a plain value without locking: one thread uses it at a time.
// MatchIPv6Pattern is safe to call from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qv {

class IPv6 {
 public:
  std::array<std::uint32_t, 4> address{};
  std::array<std::uint32_t, 4> mask{};
  std::string text;
  bool wildcardsAllowed = false;

  // All eight words 0 and the text empty.
  void Clear();

  // Parses `text` into the address words and, when wildcards are allowed, the
  // mask words. Answers 1 on success; -1 no ":" in the text; -2 "::" more than
  // once; -3 a group of five or more characters; -4 no "::" and not 8 groups.
  // On failure the words keep their values. The text is lower-cased and loses
  // its zone ("%...") even when the parse fails afterwards.
  int Parse();

  // Sets `text` from the address words in the form of RFC 5952: lower-case
  // hexadecimal without leading zeros, the longest run of two or more zero
  // groups (the first of equally long runs) as "::". All zero gives "".
  void Format();

  // Called on a pattern: 1 when every address word agrees with the pattern's
  // word in all bits its mask word leaves clear; else -1 to -4 for the first
  // word (0 to 3) that disagrees.
  int ComparePattern(std::span<const std::uint32_t, 4> addressWords) const;
};

// Whether `addressText` matches `patternText` (wildcards allowed in the
// pattern only). False when either text is empty or does not parse as an
// IPv6 address (or pattern): such a text matches nothing, not even another
// text that does not parse.
bool MatchIPv6Pattern(std::string_view addressText, std::string_view patternText);

}  // namespace qv
