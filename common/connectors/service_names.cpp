#include "common/connectors/service_names.h"

#include <string_view>
#include <unordered_set>

#include "common/base/text_tools.h"

namespace qv {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits a line at blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// A name of visible ASCII characters only.
bool PlainName(std::string_view name) {
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x21 || u > 0x7E) return false;
  }
  return !name.empty();
}

// A decimal port from 1 to the table's highest key; 0 otherwise.
std::uint32_t PortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return 0;
  std::uint32_t port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return port <= kPortMappingsMaxKey ? port : 0;
}

}  // namespace

ServiceNames ParseTcpServiceNames(const std::string& text) {
  ServiceNames names;
  std::unordered_set<std::uint32_t> seen;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    const std::size_t slash = words.size() > 1 ? words[1].find('/') : std::string_view::npos;
    if (slash == std::string_view::npos || !PlainName(words[0])) {
      ++names.skippedLines;
      continue;
    }
    const std::uint32_t port = PortNumber(words[1].substr(0, slash));
    const std::string_view protocol = words[1].substr(slash + 1);
    if (port == 0 || protocol.empty()) {
      ++names.skippedLines;
      continue;
    }
    if (!TextTools::EqualsIgnoringCaseAscii(protocol, "tcp") || !seen.insert(port).second) continue;
    PortMappingEntry entry;
    entry.key = port;
    entry.name = std::string(words[0].substr(0, kPortMappingsNameSize));
    names.entries.push_back(std::move(entry));
  }
  return names;
}

ServiceNames ReadTcpServiceNames(const std::string& path, FileSystem* fileSystem) {
  FileSystem& files = fileSystem != nullptr ? *fileSystem : *PosixFileSystem();
  Result<std::vector<std::uint8_t>> bytes = ReadWholeFile(files, path, kMaxServicesFileBytes);
  if (!bytes.IsOk()) {
    ServiceNames names;
    names.error = bytes.GetStatus().Text();
    return names;
  }
  const std::vector<std::uint8_t>& data = bytes.Value();
  return ParseTcpServiceNames(std::string(data.begin(), data.end()));
}

PortNameSeed SeedPortNamesFromServices(PortMappings& table, const std::string& path, FileSystem* fileSystem) {
  PortNameSeed seed;
  seed.source = path;
  const ServiceNames names = ReadTcpServiceNames(path, fileSystem);
  seed.skippedLines = names.skippedLines;
  seed.error = names.error;
  for (const PortMappingEntry& entry : names.entries) {
    if (table.FindKey(entry.key).key != 0) continue;
    if (table.Add(entry, true) == 2) ++seed.added;
  }
  return seed;
}

std::string PortNameSeedText(const PortNameSeed& seed) {
  if (!seed.error.empty()) return "Port names: none could be taken from " + seed.source + " (" + seed.error + ")";
  std::string text = "Port names: " + std::to_string(seed.added) + " taken from " + seed.source;
  if (seed.skippedLines > 0) {
    text += ", " + std::to_string(seed.skippedLines) + (seed.skippedLines == 1 ? " line" : " lines") + " skipped";
  }
  return text;
}

}  // namespace qv
