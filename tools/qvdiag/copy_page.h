// What device-copy and user-copy share: the --table option (0 timeline to
// 4 notifications) and the HTML page of a copy written to a file as the
// window writes it (escaped title, the body, the footer).
#pragma once

#include <string>

#include "console/information/device_copy.h"

namespace qvdiag {

class ArgReader;

// The value of --table; a usage error when it is missing or out of range.
int TakeCopyTable(ArgReader& reader);

// Writes the page; on failure says so on standard error for `command` and
// answers false.
bool WriteCopyPage(const char* command, const std::string& file, const std::string& title,
                   const qv::DeviceCopyRequest& request);

}  // namespace qvdiag
