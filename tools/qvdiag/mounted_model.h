// The model of a database as a console sees it, for the commands that read
// one: mounted with this machine's name and the default options.
#pragma once

#include <string>

#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"

namespace qvdiag {

// Mounts `database` into `model`; on failure prints "qvdiag COMMAND: DATABASE
// could not be mounted (code N)" to standard error and answers false. The
// mount's log and outcome go to `log` and `outcome` when given.
bool MountForCommand(const std::string& command, const std::string& database, qv::EngineData& model,
                     std::string* log = nullptr, qv::MountOutcome* outcome = nullptr);

}  // namespace qvdiag
