// OsTools: names of Windows operating systems, editions and server roles from
// the packed words that audits and network browse entries deliver, and the
// data-execution-prevention state text. Pure functions; safe from any thread.
//
// Version word: bits 12-15 major, bits 4-11 minor, bits 0-3 service pack
// (0 = unknown). Flags word, bit 15 set (product form): bits 0-11 the product
// type, bit 14 a 64-bit system. Bit 15 clear (suite form): bit 0 small
// business, 1 enterprise, 2 64-bit, 5 workstation, 6 embedded, 7 data center,
// 8 R2, 9 personal, 10 web edition, 11 home server, 13 storage server,
// 14 compute cluster. The flags form byte says how the flags were stored:
// 0 the old suite form, 1 the current form, other values unknown.
#pragma once

#include <cstdint>
#include <string>

namespace qv::OsTools {

// Options of ServerTypeText: the first of bits 0-4 chooses the marks around
// each name; bits 9, 10, 8 and 11 add a tab before and ",", CR LF and ";"
// after each.
inline constexpr uint16_t kServerTypePlain = 0x1;
inline constexpr uint16_t kServerTypeBrackets = 0x2;
inline constexpr uint16_t kServerTypeParentheses = 0x4;
inline constexpr uint16_t kServerTypeBraces = 0x8;
inline constexpr uint16_t kServerTypeQuotes = 0x10;
inline constexpr uint16_t kServerTypeLineBreak = 0x100;
inline constexpr uint16_t kServerTypeTab = 0x200;
inline constexpr uint16_t kServerTypeComma = 0x400;
inline constexpr uint16_t kServerTypeSemicolon = 0x800;

std::string OsName(uint16_t version, uint16_t flags, uint8_t flagsForm, bool withServicePack,
                   bool withArchitecture);
// Product form: product type 7-10, 12-15 or 17-25; suite form: bit 5 clear.
bool IsServerProduct(uint16_t flags);
// "Ultimate Edition", "Professional"...; "" for 0, "[Unknown]" outside the table.
std::string EditionName(int productType);
// The names of the server-type bits set in types, in a fixed order, each in
// the marks the options choose; the last character of a non-empty result is
// dropped when there are closing marks.
std::string ServerTypeText(uint32_t types, uint16_t options);
// "Available"/"Not Available" with ". Driver protection", ". Application
// protection" or ". Not Activated".
std::string DepStatusText(uint32_t flags);

}  // namespace qv::OsTools
