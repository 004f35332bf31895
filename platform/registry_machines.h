// Which registry store stands for which machine.
//
// The local machine's registry lives under the data folder
// (<data folder>/registry). Another machine's registry is reachable only
// where the administrator configured a folder for it (for example the other
// machine's registry folder, mounted over the network) in the file
// <data folder>/registry-machines.conf: one "machine folder" pair a line,
// the folder an absolute path (it may contain blanks), "#" starting a comment
// line. Machine names compare ASCII-case-insensitively. The names "", ".",
// "localhost" and this machine's own host name (with or without its domain
// part) mean the local machine.
//
// The file is read on each call; the functions are safe to call from any
// thread as long as nobody changes the environment at the same time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The folder of the local machine's registry store.
std::filesystem::path LocalRegistryRoot();

// The configuration file of remote machines' registry folders.
std::filesystem::path RegistryMachinesFile();

// Whether `machine` names the machine this program runs on.
bool IsLocalMachineName(std::string_view machine);

// The registry folder of `machine`: the local store for the local machine,
// the configured folder for another one. nullopt, with a reason in `error`,
// when no folder is configured for it or the configured folder is not a
// folder (the machine counts as unreachable).
std::optional<std::filesystem::path> RegistryRootForMachine(std::string_view machine, std::string* error = nullptr);

}  // namespace qv
