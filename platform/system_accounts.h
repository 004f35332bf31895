// The machine's accounts and groups, as the password and group databases
// know them (getpwnam_r, getgrnam_r). Safe from any thread.
#pragma once

#include <optional>
#include <string>

namespace qv {

bool AccountExists(const std::string& account);
std::optional<unsigned> GroupIdOf(const std::string& group);

}  // namespace qv
