#include "console/editors/key_value_file.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>

#include "common/base/text_tools.h"
#include "common/base/windows_1252.h"
#include "platform/file_system.h"

namespace qv {

Result<KeyValueFile> KeyValueFile::Load(const std::string& path, std::uint64_t limit) {
  Result<std::vector<std::uint8_t>> bytes = ReadWholeFile(*PosixFileSystem(), path, limit);
  if (!bytes) return bytes.GetStatus();
  return FromText(DecodeLegacyText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
}

std::string ClampedValue::Text() const {
  return key + ": " + std::to_string(given) + " lies outside " + std::to_string(low) + " to " + std::to_string(high) +
         "; " + std::to_string(used) + " was used";
}

std::int64_t ClampNoted(std::string_view key, std::int64_t value, std::int64_t low, std::int64_t high,
                        std::vector<ClampedValue>& clamped) {
  const std::int64_t used = std::clamp(value, low, high);
  if (used != value) clamped.push_back({std::string(key), value, used, low, high});
  return used;
}

std::string ClampedValuesMessage(std::string_view noun, const std::vector<ClampedValue>& clamped) {
  if (clamped.empty()) return {};
  std::string text = "Values of the file that a ";
  text += noun;
  text += " cannot hold were changed:";
  for (const ClampedValue& value : clamped) text += "\n" + value.Text();
  return text;
}

KeyValueFile KeyValueFile::FromText(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return KeyValueFile(std::move(lines));
}

std::string KeyValueFile::Value(std::string_view key) const {
  for (const std::string& line : lines_) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    if (TextTools::EqualsIgnoringCaseAscii(std::string_view(line).substr(0, equals), key)) {
      return line.substr(equals + 1);
    }
  }
  return {};
}

bool KeyValueFile::HasTitle(std::string_view title, std::string_view minimumKey) const {
  return !lines_.empty() && lines_.front() == title && !Value(minimumKey).empty();
}

void KeyValueWriter::Add(std::string_view key, std::string_view value) {
  const std::size_t lineEnd = value.find_first_of("\r\n");
  if (lineEnd != std::string_view::npos) value = value.substr(0, lineEnd);
  if (value.empty()) return;
  std::string line(key);
  line += '=';
  line += value;
  lines_.push_back(std::move(line));
}

std::string WithDefaultExtension(std::string path, std::string_view extension) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    path += '.';
    path += extension;
  }
  return path;
}

bool SaveKeyValueLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const std::string& line : lines) out << line << "\r\n";
  out.flush();
  return static_cast<bool>(out);
}

std::int64_t LenientInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < kLimit) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::optional<double> ParseRealNumber(std::string_view text) {
  std::string number(TextTools::Trim(text));
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  if (!number.empty() && number.front() == '+') number.erase(0, 1);
  if (number.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::string ShortestRealText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

bool RevisionNewerThan(std::string_view minimum, std::string_view known) { return minimum.compare(known) > 0; }

}  // namespace qv
