// Texts that tell the administrator why a change of a tool window was not
// saved: a commit record the writer refused or could not write, and a write
// of the service settings that was skipped or failed. The change itself
// stays in the console's model either way; these texts go to a window's
// status panel or a warning box so that the refusal is never silent.
//
// Pure functions; any thread.
#pragma once

#include <string>

namespace qv {

// Empty for a written record (above 0) and for 0 (nothing needed writing);
// otherwise "Not committed: <reason>".
std::string CommitRefusalText(int code);
// The service settings' write: empty when written (1); "Settings not saved:
// <reason>" for a skipped write (`denied`: the console may not change the
// database) or a failed one (RegistryServer::Write's code).
std::string SettingsWriteText(int code, bool denied);

}  // namespace qv
