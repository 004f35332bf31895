#include "common/records/wmi_object_text.h"

#include <charconv>

#include "common/base/format_tools.h"
#include "common/base/text_tools.h"

namespace qv {
namespace {

// Steps 2 to 4 of reading a line's value: trim, then drop the first and the
// last character of a quoted value.
std::string UnquotedValue(std::string_view afterEquals) {
  const std::string_view value = TextTools::Trim(afterEquals);
  if (value.empty()) return {};
  if (value.front() != '"') return std::string(value);
  if (value.size() < 2) return {};
  return std::string(value.substr(1, value.size() - 2));
}

// A part of a CIM date-time as a number: an optional sign and decimal digits
// and nothing else, else 0.
int PartNumber(std::string_view part) {
  int value = 0;
  const char* begin = part.data();
  const char* end = part.data() + part.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return 0;
  return value;
}

}  // namespace

void SplitWmiObjectText(std::string_view objectText, std::vector<std::string>& list) {
  const size_t brace = objectText.find('{');
  if (brace == std::string_view::npos) return;
  std::string_view rest = objectText.substr(std::min(objectText.size(), brace + 3));
  while (true) {
    const size_t semicolon = rest.find(';');
    if (semicolon == std::string_view::npos || semicolon == 0) return;
    list.emplace_back(rest.substr(0, semicolon));
    rest.remove_prefix(std::min(rest.size(), semicolon + 3));
  }
}

std::string WmiLineValue(std::string_view line) {
  if (line.find(" =") == std::string_view::npos) return {};
  return UnquotedValue(line.substr(line.find('=') + 1));
}

std::string GetWmiPropertyValue(std::string_view objectText, std::string_view name) {
  const std::string lower = TextTools::ToLowerAscii(objectText);
  const std::string key = TextTools::ToLowerAscii(name) + " =";
  const size_t found = lower.find(key);
  if (found == std::string::npos) return {};
  const std::string_view window = objectText.substr(found + key.size()).substr(0, 1024);
  const std::string_view trimmed = TextTools::Trim(window);
  const size_t semicolon = trimmed.find(';');
  if (semicolon == std::string_view::npos) return {};
  return UnquotedValue(trimmed.substr(0, semicolon));
}

std::string FindWmiPropertyValue(const std::vector<std::string>& lines, std::string_view name) {
  const std::string key = TextTools::ToLowerAscii(name) + " =";
  for (const std::string& line : lines) {
    if (TextTools::ToLowerAscii(line).rfind(key, 0) != 0) continue;
    return UnquotedValue(std::string_view(line).substr(line.find('=') + 1));
  }
  return {};
}

int ParseWmiSelectFields(std::string_view query, std::string& first, std::string& second) {
  constexpr std::string_view kSelect = "SELECT ";
  if (query.substr(0, kSelect.size()) != kSelect) return 0;
  const size_t comma = query.find(',');
  if (comma == std::string_view::npos || comma < kSelect.size() + 1) return 0;
  first = std::string(TextTools::Trim(query.substr(kSelect.size(), comma - kSelect.size())));
  const std::string_view rest = TextTools::Trim(query.substr(comma + 1));
  const size_t blank = rest.find(' ');
  second = std::string(rest.substr(0, blank));
  return blank == std::string_view::npos ? 0 : 1;
}

int FormatWmiObjectLine(std::string_view query, std::string_view objectText, std::vector<std::string>& lines) {
  std::vector<std::string> properties;
  SplitWmiObjectText(objectText, properties);
  std::string line;
  if (properties.size() == 1) {
    line = WmiLineValue(properties.front());
  } else if (properties.size() == 2) {
    std::string first;
    std::string second;
    ParseWmiSelectFields(query, first, second);
    if (!first.empty()) {
      line = "[" + GetWmiPropertyValue(objectText, first) + "]|" + GetWmiPropertyValue(objectText, second);
    }
  } else if (properties.size() > 2) {
    line = GetWmiPropertyValue(objectText, "");
  }
  lines.push_back(std::move(line));
  return 1;
}

DateTime ParseCimDateTime(std::string_view text) {
  if (text.size() < 15) return DateTime(0.0);
  CivilDateTime civil;
  civil.year = PartNumber(text.substr(0, 4));
  civil.month = PartNumber(text.substr(4, 2));
  civil.day = PartNumber(text.substr(6, 2));
  civil.hour = PartNumber(text.substr(8, 2));
  civil.minute = PartNumber(text.substr(10, 2));
  civil.second = PartNumber(text.substr(12, 2));
  civil.millisecond = 0;
  const std::optional<DateTime> value = DateTime::FromCivil(civil);
  if (!value) {
    throw FormatTools::DateConversionError("'" + std::string(text.substr(0, 14)) +
                                           "' is not a valid date and time");
  }
  return *value;
}

}  // namespace qv
