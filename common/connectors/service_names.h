// Service names: the TCP port names of this machine's list of network
// services ("/etc/services"), which name the ports of a database that has
// none. Without them a database set up offline (no port list from the news
// file) would show bare numbers in every port list.
//
// The file is untrusted input, read as a whole through the platform's file
// seam: only a regular file of at most kMaxServicesFileBytes (never a pipe,
// device or folder, and the open never blocks). Each line reads
//
//   name  port/protocol  [alias ...]  [# comment]
//
// Only "tcp" lines (any letter case) count. A line whose name is not plain
// printable ASCII, or whose port is not a decimal number from 1 to 65534
// (the port table's range), is skipped and counted; a blank or comment line
// is no line at all. A name is cut to the table's 32 bytes. Of two lines
// for one port the first counts.
//
// Stateless; safe from any thread (the table belongs to its caller).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/records/port_mappings.h"
#include "platform/file_system.h"

namespace qv {

inline constexpr const char* kSystemServicesFile = "/etc/services";
inline constexpr std::uint64_t kMaxServicesFileBytes = 1024 * 1024;

struct ServiceNames {
  // The TCP entries in file order, each port once; not defined online, not
  // locked.
  std::vector<PortMappingEntry> entries;
  // Lines that did not read as a service line.
  int skippedLines = 0;
  // Why the file could not be read (then there are no entries); empty when
  // it was read.
  std::string error;
};

// Reads the TCP entries of a services file. `fileSystem` null: the real one.
ServiceNames ReadTcpServiceNames(const std::string& path, FileSystem* fileSystem = nullptr);
// The same over the file's bytes.
ServiceNames ParseTcpServiceNames(const std::string& text);

// What naming an empty table did.
struct PortNameSeed {
  std::string source;  // the file read
  int added = 0;       // entries added to the table
  int skippedLines = 0;
  std::string error;   // the file could not be read
};

// Adds the TCP entries of the services file at `path` to `table`, each only
// where its port has no name yet (a name the table has is never replaced).
PortNameSeed SeedPortNamesFromServices(PortMappings& table, const std::string& path,
                                       FileSystem* fileSystem = nullptr);

// The engine log's line for a seed ("Port names: 218 taken from
// /etc/services, 2 lines skipped").
std::string PortNameSeedText(const PortNameSeed& seed);

}  // namespace qv
