// Whether a text is a host name or address that the console may hand to a
// command or a remote job: the texts of external tools and of the login
// test's target.
//
// Pure functions; any thread.
#pragma once

#include <string_view>

namespace qv {

// A host name or address as a command argument may carry it: letters,
// digits, ".", "-", "_" (no leading "-"), or an IPv6 address in brackets.
bool IsHostNameOrAddress(std::string_view text);
// "." (this computer), or a host name or address as above followed by an
// optional ":port" (1 to 65535, digits only).
bool IsHostTarget(std::string_view text);

}  // namespace qv
