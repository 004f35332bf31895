// The hosts file the engine reads for discovery: /etc/hosts, or the file
// that QUORVANTIS_HOSTS_FILE names. The console's discovery page opens the
// same file.
#pragma once

#include <string>

namespace qv {

std::string HostsFilePath();

}  // namespace qv
