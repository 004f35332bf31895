// The one rule by which a name that came from outside (a device or user
// name from the network or the directory, a domain name) becomes safe to
// paste into a folder template that ends up as a path: the result has no
// path separator ("/" or "\"), no ".." and no control character, so a name
// can never leave the folder the template puts it in. The template's own
// separators are not touched; only the substituted names pass through here.
// Console and engine use the same function so that both find the same
// folder.
//
// Stateless; safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// Each "/" and "\" becomes "_", each control character (below 0x20, and
// 0x7F) becomes "_", and each dot of a run of two or more dots becomes "_";
// a name that is a single "." becomes "_". Everything else, UTF-8 included,
// stays as it is.
std::string SanitizePathName(std::string_view name);

}  // namespace qv
