// What the local provider knows of the Linux machine it runs on, and where
// it comes from: the distribution from os-release, the kernel and
// architecture from uname, the names from gethostname and getdomainname,
// memory from /proc/meminfo and sysinfo, the boot time from /proc/uptime,
// processors from /proc/cpuinfo, the process count from /proc, the maker
// and model from /sys/class/dmi/id where readable, and an install date
// where one can be told (see ReadLocalMachineFacts).
//
// Every fact that could not be read stays unset: the classes mapped from
// these facts answer it as null, never with an invented value. The parsers
// take untrusted text (a file may be short, damaged or huge) and never fail:
// what does not parse is left out.
//
// Plain values and stateless functions, safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qv {

struct LocalMachineFacts {
  std::string osPrettyName;  // "Debian GNU/Linux 12 (bookworm)"; never empty
  std::string kernelName;    // "Linux"
  std::string kernelRelease; // "6.1.0-18-amd64"
  std::string machine;       // "x86_64"
  std::string hostName;      // as the system has it; may be a full name
  std::string domainName;    // getdomainname; empty for none
  std::optional<std::uint64_t> memTotalKiB, memAvailableKiB, swapTotalKiB, swapFreeKiB;
  std::optional<std::uint64_t> physicalMemoryBytes;
  std::optional<double> uptimeSeconds;
  std::optional<std::uint32_t> logicalProcessors;
  std::optional<std::uint32_t> physicalProcessors;
  std::optional<bool> hypervisor;
  std::optional<std::uint32_t> processCount;
  std::optional<std::int64_t> installTime;  // seconds since 1970-01-01 UTC
  std::optional<std::string> vendor, product, family, sku;
  // The folder below which the audited classes read /proc, /sys, /etc and
  // /var ("/": this machine; tests point it at a fixture tree).
  std::string root = "/";
  std::int64_t now = 0;      // seconds since 1970-01-01 UTC
  int nowMicroseconds = 0;
  int utcOffsetMinutes = 0;  // of the local time now
};

// The variables of an os-release file: KEY=value lines, values bare or in
// single or double quotes (in double quotes \" \\ \$ \` escape), "#" lines
// left out.
std::map<std::string, std::string> ParseOsRelease(std::string_view text);
// The distribution's name from os-release variables: PRETTY_NAME, else NAME
// and VERSION, else "Linux".
std::string OsReleasePrettyName(const std::map<std::string, std::string>& variables);

// The "Name: value kB" lines of /proc/meminfo, in KiB.
std::map<std::string, std::uint64_t> ParseMemInfo(std::string_view text);

struct CpuInfoSummary {
  std::optional<std::uint32_t> logical;   // "processor" entries
  std::optional<std::uint32_t> physical;  // distinct "physical id"s, where listed
  std::optional<bool> hypervisor;         // the "hypervisor" flag, where flags are listed
};
CpuInfoSummary ParseCpuInfo(std::string_view text);

// The first number of /proc/uptime (seconds since boot).
std::optional<double> ParseUptime(std::string_view text);

// The CIM date-time of a moment in local time with its offset:
// "yyyymmddHHMMSS.mmmmmm+UUU" (UUU minutes east of UTC, sign included).
std::string CimDateTimeText(std::int64_t unixSeconds, int microseconds, int utcOffsetMinutes);
// The same in this machine's time zone at that moment.
std::string LocalCimDateTimeText(std::int64_t unixSeconds, int microseconds = 0);

// The whole text of a file (a pseudo-file of /proc too) of at most `limit`
// bytes; nullopt when it cannot be read or is larger.
std::optional<std::string> ReadPseudoFile(FileSystem& fileSystem, const std::string& path, std::size_t limit);

// The facts of this machine now. The install date is the birth time of
// /var/log/installer (which the Debian and Ubuntu installers write), else of
// the root folder (made with the system's file system), when the file
// system records one.
LocalMachineFacts ReadLocalMachineFacts(FileSystem& fileSystem);

}  // namespace qv
