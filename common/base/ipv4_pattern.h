// IPv4 address words and wildcard patterns.
//
// An address is one 32-bit word with the first octet of the dotted text in
// bits 24-31 and the last in bits 0-7; 0 means "no address". A pattern such as
// 192.168.1.* reads into an address and a mask with 0xFF for every octet given
// as a number and 0x00 for every "*"; an address matches the pattern when
// (address & mask) == pattern address.
//
// Stateless; safe to call from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Parses a dotted text whose parts are decimal numbers or "*" (a "*" only when
// a mask is asked for). `address` is set to 0 first and built up part by part;
// the mask is written when `mask` is given. Answers the address (as a signed
// word) when four parts were read, else -1. Since 255.255.255.255 also answers
// -1, callers tell success by the address output: it stays 0 for any text
// whose first part is not a number (a host name, an IPv6 text), and an output
// of 0 means "not an IPv4 address". Only the first three characters of the
// fourth part are read.
std::int32_t ParseIPv4Pattern(std::string_view text, std::uint32_t& address, std::uint32_t* mask = nullptr);

// "a.b.c.d"; for address 0 the fallback when one is given.
std::string FormatIPv4(std::uint32_t address, std::optional<std::string_view> fallback = std::nullopt);
// FormatIPv4 with the fallback "N/A".
std::string FormatIPv4OrNA(std::uint32_t address);

// The four bytes reversed (between the word order above and network order).
std::uint32_t ByteSwap32(std::uint32_t value);

// a - b as a wrapping 32-bit integer (0 when equal); a sort and equality helper.
std::int32_t CompareInt32(std::int32_t a, std::int32_t b);

}  // namespace qv
