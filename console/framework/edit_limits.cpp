#include "console/framework/edit_limits.h"

#include <algorithm>
#include <charconv>

#include "common/base/utf16_units.h"

namespace qv {

namespace {

// The length in units of the character that begins at text[pos].
std::size_t CharacterUnits(std::u16string_view text, std::size_t pos) {
  return IsHighSurrogate(text[pos]) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1]) ? 2 : 1;
}

// What a character of `units` UTF-16 units beginning with `first` takes.
std::size_t CharacterUse(char16_t first, std::size_t units, FieldUnits field) {
  if (field == FieldUnits::kUtf16Units) return units;
  if (units == 2) return 4;
  if (first < 0x80) return 1;
  if (first < 0x800) return 2;
  return 3;  // a lone surrogate is stored as U+FFFD, three bytes
}

}  // namespace

std::string NumberRangeRefusal(NumberRange range) {
  return "Enter a value between " + std::to_string(range.minimum) + " and " + std::to_string(range.maximum);
}

NumberRead ReadNumberText(std::string_view text, NumberRange range) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  // Leading zeros carry no value; what is left must fit the range's type.
  std::string_view digits = text;
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  unsigned long long magnitude = 0;
  if (number) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) magnitude = ~0ULL;  // beyond every range
  }
  const NumberRead refused{std::nullopt, NumberRangeRefusal(range)};
  if (!number || (negative && range.minimum >= 0)) return refused;
  // Compared as magnitudes first: a number too large for the range's type
  // is outside the range as well.
  long long value = 0;
  if (negative) {
    if (magnitude > static_cast<unsigned long long>(-(range.minimum + 1)) + 1) return refused;
    value = magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
  } else {
    if (range.maximum < 0 || magnitude > static_cast<unsigned long long>(range.maximum)) return refused;
    value = static_cast<long long>(magnitude);
  }
  if (value < range.minimum || value > range.maximum) return refused;
  return {value, {}};
}

std::size_t FieldUse(std::u16string_view text, FieldUnits units) {
  std::size_t use = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = CharacterUnits(text, pos);
    use += CharacterUse(text[pos], length, units);
    pos += length;
  }
  return use;
}

std::u16string CutToField(std::u16string_view text, std::size_t room, FieldUnits units) {
  std::size_t use = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = CharacterUnits(text, pos);
    const std::size_t next = use + CharacterUse(text[pos], length, units);
    if (next > room) break;
    use = next;
    pos += length;
  }
  return std::u16string(text.substr(0, pos));
}

std::u16string CutToMeasure(std::u16string_view text, std::size_t room, const FieldMeasure& measure) {
  std::size_t end = text.size();
  while (end > 0 && measure(text.substr(0, end)) > room) {
    end -= end >= 2 && IsLowSurrogate(text[end - 1]) && IsHighSurrogate(text[end - 2]) ? 2 : 1;
  }
  return std::u16string(text.substr(0, end));
}

std::string FieldRoomRefusal(std::string_view what, std::size_t use, std::size_t room) {
  return std::string(what) + " would take " + std::to_string(use) + " bytes; at most " + std::to_string(room) +
         " are stored";
}

std::string PasteRefusal(std::size_t use, std::size_t room, std::string_view unit) {
  return "Not pasted: " + std::to_string(use) + " " + std::string(unit) + ", this field holds " + std::to_string(room);
}

std::string_view FieldUnitWord(FieldUnits units) {
  return units == FieldUnits::kUtf8Bytes ? "bytes" : "characters";
}

}  // namespace qv
