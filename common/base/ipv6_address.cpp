#include "common/base/ipv6_address.h"

#include <fmt/format.h>

#include "common/base/text_tools.h"
#include "platform/ascii_chars.h"

namespace qv {

namespace {

struct GroupSlot {
  std::uint16_t value = 0;
  std::uint16_t mask = 0;
};

// A group of 1 to 4 hexadecimal digits; false for anything else.
bool ReadHexGroup(std::string_view group, std::uint16_t& value) {
  if (group.empty() || group.size() > 4) return false;
  unsigned result = 0;
  for (char c : group) {
    const int digit = AsciiHexValue(c);
    if (digit < 0) return false;
    result = result * 16 + static_cast<unsigned>(digit);
  }
  value = static_cast<std::uint16_t>(result);
  return true;
}

// Reads one group into its slot; false for a group of five or more characters.
bool ReadGroup(std::string group, bool wildcards, GroupSlot& slot) {
  if (group.size() >= 5) return false;
  if (wildcards && group.find('*') != std::string::npos) {
    if (group == "*") {
      slot.mask = 0xFFFF;
    } else {
      unsigned groupMask = 0;
      for (char& c : group) {
        groupMask <<= 4;
        if (c == '*') {
          groupMask += 0xF;
          c = '0';
        }
      }
      slot.mask = static_cast<std::uint16_t>(groupMask);
    }
  }
  std::uint16_t value = 0;
  if (ReadHexGroup(group, value)) slot.value = value;
  return true;
}

}  // namespace

void IPv6::Clear() {
  address.fill(0);
  mask.fill(0);
  text.clear();
}

int IPv6::Parse() {
  if (text.find(':') == std::string::npos) return -1;
  text = TextTools::ToLowerAscii(text);
  text = text.substr(0, text.find('%'));

  const std::vector<std::string> parts = TextTools::Split(text, "::", -1);
  if (parts.size() > 2) return -2;

  GroupSlot slots[8];
  const std::vector<std::string> head = TextTools::Split(parts[0], ":", 8);
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (!ReadGroup(head[i], wildcardsAllowed, slots[i])) return -3;
  }
  if (parts.size() == 2) {
    const std::vector<std::string> tail = TextTools::Split(parts[1], ":", 8);
    for (std::size_t i = 0; i < tail.size(); ++i) {
      if (!ReadGroup(tail[i], wildcardsAllowed, slots[8 - tail.size() + i])) return -3;
    }
  } else if (head.size() != 8) {
    return -4;
  }

  for (std::size_t k = 0; k < 4; ++k) {
    address[k] = (static_cast<std::uint32_t>(slots[2 * k].value) << 16) | slots[2 * k + 1].value;
    if (wildcardsAllowed) mask[k] = (static_cast<std::uint32_t>(slots[2 * k].mask) << 16) | slots[2 * k + 1].mask;
  }
  return 1;
}

void IPv6::Format() {
  std::uint16_t groups[8];
  for (std::size_t k = 0; k < 4; ++k) {
    groups[2 * k] = static_cast<std::uint16_t>(address[k] >> 16);
    groups[2 * k + 1] = static_cast<std::uint16_t>(address[k] & 0xFFFF);
  }
  // The longest run of two or more zero groups; the first of equal runs.
  int bestStart = -1;
  int bestLength = 1;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j;
  }
  if (bestStart == 0 && bestLength == 8) {
    text.clear();
    return;
  }
  std::string result;
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      result += "::";
      i += bestLength - 1;
      continue;
    }
    if (!result.empty() && result.back() != ':') result += ':';
    result += fmt::format("{:x}", groups[i]);
  }
  text = result;
}

int IPv6::ComparePattern(std::span<const std::uint32_t, 4> addressWords) const {
  for (std::size_t k = 0; k < 4; ++k) {
    if (((addressWords[k] ^ address[k]) & ~mask[k]) != 0) return -static_cast<int>(k + 1);
  }
  return 1;
}

bool MatchIPv6Pattern(std::string_view addressText, std::string_view patternText) {
  if (addressText.empty() || patternText.empty()) return false;
  IPv6 address;
  address.text = std::string(addressText);
  IPv6 pattern;
  pattern.text = std::string(patternText);
  pattern.wildcardsAllowed = true;
  // A text that is not an IPv6 address or pattern matches nothing.
  if (address.Parse() != 1 || pattern.Parse() != 1) return false;
  return pattern.ComparePattern(address.address) == 1;
}

}  // namespace qv
