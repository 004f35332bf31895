// The value types of directory attributes and the cell text of a value in a
// search's rows, as the directory exports hand them out.
//
// A value's type comes from a built-in table of the directory-style
// attributes (the six file-time dates and other large integers,
// userAccountControl and other 32-bit integers, booleans, DN-valued and
// binary attributes), else from the attribute's syntax in the server's
// schema, else it is text. Cell texts by type:
//   distinguished name  every value, joined by ";"
//   text                the first value
//   boolean             "1" for TRUE, else "0"
//   integer             signed decimal (a value beyond 32 bits is taken as
//                       a large integer)
//   UTC time            the local date and time in the locale's formats
//   large integer       "<No Value>" for 0; for the six dates "<Never
//                       Expires>" when the low 32 bits are all ones, else
//                       the file time as local date and time ("<Failed 3>"
//                       when it cannot be made local, "<Failed 1>" when it
//                       has no date); any other large integer in signed
//                       decimal
//   security descriptor "<Value of type NT Security Descriptor>"
//   binary and the rest "<Unknown type>"
//
// Also the conversions between file times, directory time texts and the
// system's DateTime. Local time follows the process's time zone (TZ).
//
// Pure functions; safe from any thread (the locale is read per call).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/date_time.h"

namespace qv {

// ADSI's numbers for the types that a cell distinguishes.
enum class DirectoryValueType : int {
  kDistinguishedName = 1,
  kCaseIgnoreString = 3,
  kBoolean = 6,
  kInteger = 7,
  kOctetString = 8,
  kUtcTime = 9,
  kLargeInteger = 10,
  kProviderSpecific = 11,
  kSecurityDescriptor = 25,
};

// The built-in table's type of `name` (without case), if it has one.
std::optional<DirectoryValueType> BuiltInAttributeType(std::string_view name);
// The type a schema syntax OID stands for.
DirectoryValueType TypeOfSyntax(std::string_view syntaxOid);
// The table, then `syntaxes` (lower-case name -> syntax OID; may be null),
// then text.
DirectoryValueType DirectoryAttributeType(std::string_view name,
                                          const std::unordered_map<std::string, std::string>* syntaxes);

// Whether `name` is one of "accountExpires", "badPasswordTime", "lastLogon",
// "lastLogoff", "lockoutTime" and "pwdLastSet" (exact names).
bool IsFileTimeDateAttribute(std::string_view name);

std::string DirectoryCellText(std::string_view name, DirectoryValueType type, const std::vector<std::string>& values);

// A file time (100 ns since 1601-01-01 UTC) as a local DateTime; nullopt when
// negative or beyond the year 9999.
std::optional<DateTime> FileTimeToLocalDateTime(int64_t fileTime);
// A local DateTime as a file time; nullopt before 1601 or without a calendar
// form.
std::optional<int64_t> LocalDateTimeToFileTime(DateTime value);
// A directory time text ("20240115120000Z", "20240115120000.0Z",
// "202401151200+0100") as a local DateTime.
std::optional<DateTime> GeneralizedTimeToLocalDateTime(std::string_view text);
// The date in the locale's short date format, followed by the time in the
// locale's time format unless the time is exactly midnight.
std::string LocaleDateTimeText(DateTime value);

}  // namespace qv
