// Where the system keeps its files on this machine.
//
// The data folder holds the registry store, the default database, logs, the
// mail queue and backups. It is the environment setting QUORVANTIS_HOME when
// that is set, else /var/lib/quorvantis when that folder is writable (or can
// be created), else ~/.local/share/quorvantis. The program folder is the
// folder of the running executable. Both are computed on each call (tests set
// their own QUORVANTIS_HOME); they are safe to call from any thread as long as
// nobody changes the environment at the same time.
#pragma once

#include <filesystem>
#include <string>

namespace qv {

std::filesystem::path DataFolder();

// Creates the data folder (group-only mode 2770) when it does not exist.
// Returns false, with a reason in `error`, when it cannot be created.
bool EnsureDataFolder(std::string* error = nullptr);

std::filesystem::path ProgramFolder();

}  // namespace qv
