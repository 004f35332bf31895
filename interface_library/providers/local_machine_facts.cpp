#include "interface_library/providers/local_machine_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/machine_name.h"

namespace qv {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// Calls `take` with each line of the text (without its line break).
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    take(text.substr(start, stop - start));
    start = stop + 1;
  }
}

bool IsVariableName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// A quoted or bare os-release value; nullopt when a quote is not closed.
std::optional<std::string> OsReleaseValue(std::string_view text) {
  if (text.empty()) return std::string();
  const char quote = text.front();
  if (quote != '"' && quote != '\'') return std::string(text);
  std::string value;
  for (size_t at = 1; at < text.size(); ++at) {
    const char c = text[at];
    if (c == quote) return value;
    if (quote == '"' && c == '\\' && at + 1 < text.size()) {
      const char next = text[at + 1];
      if (next == '"' || next == '\\' || next == '$' || next == '`') {
        value += next;
        ++at;
        continue;
      }
    }
    value += c;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || stop == text.data()) return std::nullopt;
  return value;
}

std::optional<std::string> FirstLine(FileSystem& fileSystem, const std::string& path) {
  std::optional<std::string> text = ReadPseudoFile(fileSystem, path, 4096);
  if (!text) return std::nullopt;
  std::string_view line = *text;
  line = Trim(line.substr(0, line.find('\n')));
  for (const char c : line) {
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  }
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

std::optional<std::int64_t> BirthTime(const char* path) {
  struct statx info {};
  if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0) return std::nullopt;
  if (!(info.stx_mask & STATX_BTIME) || info.stx_btime.tv_sec <= 0) return std::nullopt;
  return static_cast<std::int64_t>(info.stx_btime.tv_sec);
}

std::optional<std::uint32_t> CountProcesses() {
  std::error_code error;
  std::uint32_t count = 0;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) ++count;
  }
  if (error || count == 0) return std::nullopt;
  return count;
}

}  // namespace

std::map<std::string, std::string> ParseOsRelease(std::string_view text) {
  std::map<std::string, std::string> variables;
  ForEachLine(text, [&](std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') return;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view name = line.substr(0, equals);
    if (!IsVariableName(name)) return;
    std::optional<std::string> value = OsReleaseValue(Trim(line.substr(equals + 1)));
    if (value) variables[std::string(name)] = std::move(*value);
  });
  return variables;
}

std::string OsReleasePrettyName(const std::map<std::string, std::string>& variables) {
  const auto find = [&](const char* name) -> std::string {
    const auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
  };
  if (std::string pretty = find("PRETTY_NAME"); !pretty.empty()) return pretty;
  std::string name = find("NAME");
  const std::string version = find("VERSION");
  if (!name.empty() && !version.empty()) name += " " + version;
  return name.empty() ? "Linux" : name;
}

std::map<std::string, std::uint64_t> ParseMemInfo(std::string_view text) {
  std::map<std::string, std::uint64_t> values;
  ForEachLine(text, [&](std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return;
    std::string_view rest = Trim(line.substr(colon + 1));
    const std::optional<std::uint64_t> value = Number(rest.substr(0, rest.find(' ')));
    if (value) values[std::string(line.substr(0, colon))] = *value;
  });
  return values;
}

CpuInfoSummary ParseCpuInfo(std::string_view text) {
  CpuInfoSummary summary;
  std::uint32_t processors = 0;
  std::set<std::string> packages;
  ForEachLine(text, [&](std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (key == "processor") {
      ++processors;
    } else if (key == "physical id") {
      packages.insert(std::string(value));
    } else if (key == "flags") {
      bool found = false;
      size_t start = 0;
      while (start <= value.size() && !found) {
        const size_t stop = std::min(value.find(' ', start), value.size());
        found = value.substr(start, stop - start) == "hypervisor";
        start = stop + 1;
      }
      summary.hypervisor = summary.hypervisor.value_or(false) || found;
    }
  });
  if (processors > 0) {
    summary.logical = processors;
  }
  if (!packages.empty()) summary.physical = static_cast<std::uint32_t>(packages.size());
  return summary;
}

std::optional<double> ParseUptime(std::string_view text) {
  text = Trim(text);
  text = text.substr(0, text.find(' '));
  double seconds = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || stop == text.data() || !(seconds >= 0) || seconds > 1e10) return std::nullopt;
  return seconds;
}

std::string CimDateTimeText(std::int64_t unixSeconds, int microseconds, int utcOffsetMinutes) {
  const std::time_t local = static_cast<std::time_t>(unixSeconds + std::int64_t{utcOffsetMinutes} * 60);
  std::tm civil{};
  if (gmtime_r(&local, &civil) == nullptr) return {};
  char text[96];
  const int offset = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d.%06d%c%03d", civil.tm_year + 1900, civil.tm_mon + 1,
                civil.tm_mday, civil.tm_hour, civil.tm_min, civil.tm_sec, microseconds % 1000000,
                utcOffsetMinutes < 0 ? '-' : '+', offset % 1000);
  return text;
}

std::string LocalCimDateTimeText(std::int64_t unixSeconds, int microseconds) {
  const std::time_t moment = static_cast<std::time_t>(unixSeconds);
  std::tm civil{};
  const int offset = localtime_r(&moment, &civil) ? static_cast<int>(civil.tm_gmtoff / 60) : 0;
  return CimDateTimeText(unixSeconds, microseconds, offset);
}

std::optional<std::string> ReadPseudoFile(FileSystem& fileSystem, const std::string& path, std::size_t limit) {
  auto bytes = ReadWholeFile(fileSystem, path, limit);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

LocalMachineFacts ReadLocalMachineFacts(FileSystem& fileSystem) {
  LocalMachineFacts facts;
  std::optional<std::string> osRelease = ReadPseudoFile(fileSystem, "/etc/os-release", 65536);
  if (!osRelease) osRelease = ReadPseudoFile(fileSystem, "/usr/lib/os-release", 65536);
  facts.osPrettyName = OsReleasePrettyName(ParseOsRelease(osRelease.value_or("")));

  struct utsname names {};
  if (uname(&names) == 0) {
    facts.kernelName = names.sysname;
    facts.kernelRelease = names.release;
    facts.machine = names.machine;
  }
  facts.hostName = SystemHostName();
  char domain[256] = {};
  if (getdomainname(domain, sizeof domain - 1) == 0 && std::string_view(domain) != "(none)") facts.domainName = domain;

  if (std::optional<std::string> text = ReadPseudoFile(fileSystem, "/proc/meminfo", 1 << 20)) {
    const std::map<std::string, std::uint64_t> memory = ParseMemInfo(*text);
    const auto take = [&](const char* name, std::optional<std::uint64_t>& into) {
      if (const auto found = memory.find(name); found != memory.end()) into = found->second;
    };
    take("MemTotal", facts.memTotalKiB);
    take("MemAvailable", facts.memAvailableKiB);
    if (!facts.memAvailableKiB) take("MemFree", facts.memAvailableKiB);  // kernels before 3.14
    take("SwapTotal", facts.swapTotalKiB);
    take("SwapFree", facts.swapFreeKiB);
  }
  struct sysinfo system {};
  if (sysinfo(&system) == 0 && system.totalram > 0) {
    facts.physicalMemoryBytes = static_cast<std::uint64_t>(system.totalram) * (system.mem_unit ? system.mem_unit : 1);
  }
  if (std::optional<std::string> text = ReadPseudoFile(fileSystem, "/proc/uptime", 4096)) {
    facts.uptimeSeconds = ParseUptime(*text);
  }
  if (std::optional<std::string> text = ReadPseudoFile(fileSystem, "/proc/cpuinfo", 16 << 20)) {
    const CpuInfoSummary cpus = ParseCpuInfo(*text);
    facts.logicalProcessors = cpus.logical;
    facts.physicalProcessors = cpus.physical;
    facts.hypervisor = cpus.hypervisor;
  }
  facts.processCount = CountProcesses();
  facts.installTime = BirthTime("/var/log/installer");
  if (!facts.installTime) facts.installTime = BirthTime("/");

  const std::string dmi = "/sys/class/dmi/id/";
  facts.vendor = FirstLine(fileSystem, dmi + "sys_vendor");
  facts.product = FirstLine(fileSystem, dmi + "product_name");
  facts.family = FirstLine(fileSystem, dmi + "product_family");
  facts.sku = FirstLine(fileSystem, dmi + "product_sku");

  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  facts.now = now.tv_sec;
  facts.nowMicroseconds = static_cast<int>(now.tv_nsec / 1000);
  std::tm civil{};
  const std::time_t moment = now.tv_sec;
  if (localtime_r(&moment, &civil)) facts.utcOffsetMinutes = static_cast<int>(civil.tm_gmtoff / 60);
  return facts;
}

}  // namespace qv
