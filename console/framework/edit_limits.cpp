#include "console/framework/edit_limits.h"

#include <algorithm>
#include <charconv>

#include "common/base/utf16_units.h"

namespace qv {

namespace {

int DecimalWidth(long long value) {
  int width = value < 0 ? 2 : 1;
  // Divides toward zero, so the most negative value needs no negation.
  for (long long rest = value / 10; rest != 0; rest /= 10) ++width;
  return width;
}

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

int NumberDigits(NumberRange range) { return std::max(DecimalWidth(range.minimum), DecimalWidth(range.maximum)); }

std::string NumberRangeRefusal(NumberRange range) {
  return "Enter a value between " + std::to_string(range.minimum) + " and " + std::to_string(range.maximum);
}

NumberTyped JudgeNumberText(std::string_view text, NumberRange range) {
  if (text.size() > static_cast<std::size_t>(NumberDigits(range))) return NumberTyped::kInvalid;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative && range.minimum >= 0) return NumberTyped::kInvalid;
  const std::string_view digits = negative ? text.substr(1) : text;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return NumberTyped::kInvalid;
  }
  if (digits.empty()) return NumberTyped::kIntermediate;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return NumberTyped::kInvalid;
  return value >= range.minimum && value <= range.maximum ? NumberTyped::kAcceptable : NumberTyped::kIntermediate;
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

}  // namespace qv
