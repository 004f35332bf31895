#include "console/editors/key_value_file.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>

#include "common/base/text_tools.h"
#include "common/base/windows_1252.h"

namespace qv {

std::optional<KeyValueFile> KeyValueFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return FromText(DecodeLegacyText(bytes));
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
