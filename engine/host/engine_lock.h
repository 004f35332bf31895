// The engine's lock: an exclusive flock(2) on "<data folder>/mosswick.lock",
// held for as long as the file it answers stays open. One engine start holds
// it for its whole cycle (engine_host.h); a tool that saves a database the
// way a cycle does holds it as well, so that it never saves while a cycle
// runs on the same data folder. A second taker is refused at once (kBusy),
// never kept waiting. Safe to call from any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

std::string EngineLockPath();

// Takes the lock, creating its file in the data folder (which must exist);
// kBusy while another holder has it. Closing the file releases it.
Result<std::unique_ptr<File>> TakeEngineLock();

}  // namespace qv
