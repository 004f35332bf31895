// Texts that tell the administrator why a change of a tool window was not
// saved: a commit record the writer refused or could not write, and a write
// of the service settings that was skipped or failed. The change itself
// stays in the console's model either way; these texts go to a window's
// status panel or a warning box so that the refusal is never silent.
//
// A refusal is said once: the model reports its reason to the console's
// collected commit errors, which the main window shows unless a window took
// them; a window that says why itself takes them (TakeCommitRefusalText).
//
// Pure functions, any thread; TakeCommitRefusalText the user-interface
// thread's.
#pragma once

#include <string>

namespace qv {

class ClientSetupData;

// Empty for a written record (above 0) and for 0 (nothing needed writing);
// otherwise "Not committed: <reason>", the reason the code's.
std::string CommitRefusalText(int code);
// The same for the commit of the console's model that answered `code` just
// now, with the reason the model reported for it (moved away, replaced,
// damaged, the write-access list, the commit file), taken from the
// console's collected commit errors so the main window does not say it
// again (ClientSetupData::TakeCommitRefusalReason); the code's reason when
// none was reported. Nothing is taken for a written record.
std::string TakeCommitRefusalText(ClientSetupData& settings, int code);
// The service settings' write: empty when written (1); "Settings not saved:
// <reason>" for a skipped write (`denied`: the console may not change the
// database) or a failed one (RegistryServer::Write's code).
std::string SettingsWriteText(int code, bool denied);

}  // namespace qv
