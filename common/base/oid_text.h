// SystemTools::NormalizeOid: the normal numeric text of an SNMP object
// identifier, as every stored OID text is compared and sent.
//
// Input: a text with a leading "." is absolute. A text without it is
// relative to mib-2 (1.3.6.1.2.1), so "1.1.0" names sysDescr.0 (stored
// monitor identifiers rely on this), unless it starts with the internet arc
// 1.3.6.1: "1.3.6.1.2.1.1.1.0" is the full identifier typed without its dot
// (below mib-2 it would name an instance of sysUpTime other than .0, which
// no agent has). Sub-identifiers are decimal only: "010" is
// ten (never octal) and "0x10" is refused; each is at most 2^32 - 1 and an
// identifier has at most 128 of them (the mib-2 prefix included), the most the
// SNMP library sends. Output: dotted decimal with a leading ".", for example
// ".1.3.6.1.2.1.1.1.0", so a normalised text normalises to itself.
// Names are not resolved, only numbers. A pure text function: thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace qv::SystemTools {

inline constexpr std::size_t kMaxOidSubIdentifiers = 128;

// The normal text, or on failure the input text (or "" with emptyOnFailure).
std::string NormalizeOid(std::string_view text, bool emptyOnFailure);

// Why the text is not an object identifier ("" when it is one), for messages.
std::string OidTextProblem(std::string_view text);

}  // namespace qv::SystemTools
