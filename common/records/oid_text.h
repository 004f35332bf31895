// SystemTools::NormalizeOid: the normal numeric text of an SNMP object
// identifier, as every stored OID text is compared and sent.
//
// Input: a text without a leading "." is relative to mib-2 (1.3.6.1.2.1), so
// "1.1.0" names sysDescr.0 (stored monitor identifiers rely on this); a text
// with a leading "." is absolute. Output: dotted decimal with a leading ".",
// for example ".1.3.6.1.2.1.1.1.0", so a normalised text normalises to itself.
// No MIB modules are loaded: names are not resolved, only numbers.
// Thread-safe: the SNMP library is initialised once and its parser is used
// under a lock.
#pragma once

#include <string>
#include <string_view>

namespace qv::SystemTools {

inline constexpr std::string_view kMib2Prefix = "1.3.6.1.2.1.";

// The normal text, or on failure the input text (or "" with emptyOnFailure).
std::string NormalizeOid(std::string_view text, bool emptyOnFailure);

}  // namespace qv::SystemTools
