// SystemTools MAC address texts: a MAC address is a 64-bit number whose low
// 48 bits are the six bytes, the first byte of the address in bits 40-47.
// A MacMask has the same layout with a nibble F for every real hexadecimal
// digit of a search pattern and 0 for every wildcard digit. Pure functions;
// safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::SystemTools {

using MacMask = uint64_t;

inline constexpr int64_t kMacWrongLength = -1;
inline constexpr int64_t kMacWrongCharacter = -2;

// "00-1C-42-0A-BB-01"; 0 gives the fallback ("<n/a>" without one); a negative
// value or one below 0xFFFFF (a plain number) gives "<Error>".
std::string MacText(int64_t mac, std::optional<std::string_view> fallback = std::nullopt);
// Parses twelve hexadecimal digits, ignoring blanks and "-.:#"; "*" and "?"
// are wildcard digits (value 0, mask nibble 0). -1 for another count of
// digits, -2 for another character. maskOut is cleared first, then filled.
int64_t ParseMac(std::string_view text, MacMask* maskOut = nullptr);
// "VMware", "Hyper-V", "Xen"... by the first three bytes; "" otherwise.
std::string VirtualMachineVendor(int64_t mac);
bool IsVirtualMachineMac(int64_t mac);

}  // namespace qv::SystemTools
