// A property of an audited object as the audit reads it: the VARIANT that
// WMI hands over for the property's CIM type (the schema's type), and the
// conversions the audit's collectors share.
//
// VARIANT types by CIM type, as WMI answers them:
//   sint8, sint16, sint32, uint8, uint16, uint32, char16  -> 32-bit integer
//     (a uint32 above 0x7FFFFFFF keeps its bits, as VT_I4 does)
//   sint64, uint64 (as decimal text), string, datetime, reference -> text
//   real32, real64 -> double; boolean -> VARIANT_BOOL; arrays -> array of
//   elements, each converted by the same rules
//   null -> null
// A collector states the type it takes; a value of another type is skipped,
// so the field keeps its default.
//
// Stateless functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/connectors/interface_boundary.h"
#include "interface_library/wmi/wmi_object.h"

namespace qv {

struct AuditValue {
  VariantType type = kVariantNull;
  int32_t integer = 0;   // kVariantInt32
  bool boolean = false;  // kVariantBool
  double real = 0;       // kVariantDouble
  std::string text;      // kVariantText, UTF-8
  std::vector<AuditValue> elements;  // kVariantArray, each element as above
};

AuditValue AuditValueOf(const WmiProperty& property);

// The shared conversions.
// Text copy: the text without its leading blanks; nullopt when nothing is left.
std::optional<std::string_view> AuditTextCopy(std::string_view text);
// Wide copy: the same as UTF-16.
std::optional<std::u16string> AuditWideCopy(std::string_view text);
// Date number: the first eight characters read as a decimal number.
uint32_t AuditDateNumber(std::string_view text);
// Decimal: the leading decimal number of the text (an optional sign, digits;
// 0 when none), 32 or 64 bits.
int32_t AuditDecimal(std::string_view text);
int64_t AuditDecimal64(std::string_view text);
// Hexadecimal digit: '1'-'9' 1-9, 'A'-'F' and 'a'-'f' 10-15, anything else 0.
uint32_t AuditHexDigit(char c);
// MAC value: six pairs of hexadecimal digits at positions 0, 3, 6, 9, 12 and
// 15, first pair most significant. A shorter text is read as far as it
// goes: a missing digit counts 0 (so a missing pair too), and nothing is
// read past the text's end.
uint64_t AuditMacValue(std::string_view text);
// Media kind: 0 "Removable...", 1 "Fixed..." (ASCII case folded), else 2.
uint16_t AuditMediaKind(std::string_view text);

}  // namespace qv
