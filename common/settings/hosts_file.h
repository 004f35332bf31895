// The hosts file the engine reads for discovery: /etc/hosts, or the file
// that QUORVANTIS_HOSTS_FILE names. The console's discovery page opens the
// same file.
//
// ReadHostsFile reads it once, from a handle: a file that lies below the
// data folder (shared with the consoles' group) is reached from the data
// folder part by part, as a configured folder is (platform/trusted_link.h):
// a symbolic link on the way or at the file itself is followed only when
// root or this program's account owns it, its target then reached under the
// same rule, and one of any other account is refused with a reason naming
// its owner. A named pipe, a device or a folder in its place is refused at
// once, never waited on. A file elsewhere is taken as the administrator
// named it. Plain functions, safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace qv {

std::string HostsFilePath();

// The whole file at `path` (at most `limit` bytes), or why it was refused
// or could not be read (kPermission or kNotRegularFile for a refusal).
Result<std::vector<std::uint8_t>> ReadHostsFile(const std::string& path, std::uint64_t limit);

}  // namespace qv
