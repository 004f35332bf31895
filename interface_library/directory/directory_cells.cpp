#include "interface_library/directory/directory_cells.h"

#include <clocale>
#include <ctime>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/ascii_chars.h"

namespace qv {
namespace {

constexpr int64_t kFileTimeUnitsPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

struct BuiltIn {
  const char* name;  // lower case
  DirectoryValueType type;
};

// Directory-style attributes whose type a server of another kind would not
// tell (an OpenLDAP schema types the dates as plain integers, for example).
constexpr BuiltIn kBuiltIns[] = {
    {"accountexpires", DirectoryValueType::kLargeInteger},
    {"badpasswordtime", DirectoryValueType::kLargeInteger},
    {"lastlogon", DirectoryValueType::kLargeInteger},
    {"lastlogoff", DirectoryValueType::kLargeInteger},
    {"lockouttime", DirectoryValueType::kLargeInteger},
    {"pwdlastset", DirectoryValueType::kLargeInteger},
    {"lastlogontimestamp", DirectoryValueType::kLargeInteger},
    {"usnchanged", DirectoryValueType::kLargeInteger},
    {"usncreated", DirectoryValueType::kLargeInteger},
    {"maxpwdage", DirectoryValueType::kLargeInteger},
    {"minpwdage", DirectoryValueType::kLargeInteger},
    {"lockoutduration", DirectoryValueType::kLargeInteger},
    {"lockoutobservationwindow", DirectoryValueType::kLargeInteger},
    {"forcelogoff", DirectoryValueType::kLargeInteger},
    {"creationtime", DirectoryValueType::kLargeInteger},
    {"maxstorage", DirectoryValueType::kLargeInteger},
    {"useraccountcontrol", DirectoryValueType::kInteger},
    {"badpwdcount", DirectoryValueType::kInteger},
    {"logoncount", DirectoryValueType::kInteger},
    {"primarygroupid", DirectoryValueType::kInteger},
    {"samaccounttype", DirectoryValueType::kInteger},
    {"grouptype", DirectoryValueType::kInteger},
    {"instancetype", DirectoryValueType::kInteger},
    {"admincount", DirectoryValueType::kInteger},
    {"codepage", DirectoryValueType::kInteger},
    {"countrycode", DirectoryValueType::kInteger},
    {"iscriticalsystemobject", DirectoryValueType::kBoolean},
    {"showinadvancedviewonly", DirectoryValueType::kBoolean},
    {"isdeleted", DirectoryValueType::kBoolean},
    {"isrecycled", DirectoryValueType::kBoolean},
    {"distinguishedname", DirectoryValueType::kDistinguishedName},
    {"memberof", DirectoryValueType::kDistinguishedName},
    {"member", DirectoryValueType::kDistinguishedName},
    {"manager", DirectoryValueType::kDistinguishedName},
    {"directreports", DirectoryValueType::kDistinguishedName},
    {"managedby", DirectoryValueType::kDistinguishedName},
    {"homemdb", DirectoryValueType::kDistinguishedName},
    {"homemta", DirectoryValueType::kDistinguishedName},
    {"objectcategory", DirectoryValueType::kDistinguishedName},
    {"whencreated", DirectoryValueType::kUtcTime},
    {"whenchanged", DirectoryValueType::kUtcTime},
    {"objectsid", DirectoryValueType::kOctetString},
    {"objectguid", DirectoryValueType::kOctetString},
    {"thumbnailphoto", DirectoryValueType::kOctetString},
    {"ntsecuritydescriptor", DirectoryValueType::kSecurityDescriptor},
};

std::optional<int64_t> ParseInt64(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<DateTime> FromTimeT(time_t seconds, int milliseconds) {
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  CivilDateTime civil;
  civil.year = local.tm_year + 1900;
  civil.month = local.tm_mon + 1;
  civil.day = local.tm_mday;
  civil.hour = local.tm_hour;
  civil.minute = local.tm_min;
  civil.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  civil.millisecond = milliseconds;
  return DateTime::FromCivil(civil);
}

std::string LargeIntegerCell(std::string_view name, std::string_view text) {
  const std::optional<int64_t> value = ParseInt64(text);
  if (!value) return "<Unknown type>";
  if (*value == 0) return "<No Value>";
  if (!IsFileTimeDateAttribute(name)) return std::to_string(*value);
  if ((static_cast<uint64_t>(*value) & 0xFFFFFFFFu) == 0xFFFFFFFFu) return "<Never Expires>";
  if (*value < 0) return "<Failed 3>";
  const std::optional<DateTime> local = FileTimeToLocalDateTime(*value);
  if (!local) return "<Failed 1>";
  return LocaleDateTimeText(*local);
}

}  // namespace

std::optional<DirectoryValueType> BuiltInAttributeType(std::string_view name) {
  const std::string lower = Lower(name);
  for (const BuiltIn& entry : kBuiltIns) {
    if (lower == entry.name) return entry.type;
  }
  return std::nullopt;
}

DirectoryValueType TypeOfSyntax(std::string_view oid) {
  constexpr std::string_view kLdap = "1.3.6.1.4.1.1466.115.121.1.";
  if (oid == "1.2.840.113556.1.4.906") return DirectoryValueType::kLargeInteger;
  if (oid == "1.2.840.113556.1.4.907") return DirectoryValueType::kSecurityDescriptor;
  if (oid.substr(0, kLdap.size()) != kLdap) return DirectoryValueType::kCaseIgnoreString;
  const std::string_view number = oid.substr(kLdap.size());
  if (number == "12" || number == "34") return DirectoryValueType::kDistinguishedName;
  if (number == "7") return DirectoryValueType::kBoolean;
  if (number == "27") return DirectoryValueType::kInteger;
  if (number == "24" || number == "53") return DirectoryValueType::kUtcTime;
  if (number == "40" || number == "5" || number == "8" || number == "9" || number == "10" || number == "28" ||
      number == "4" || number == "23" || number == "49") {
    return DirectoryValueType::kOctetString;
  }
  return DirectoryValueType::kCaseIgnoreString;
}

DirectoryValueType DirectoryAttributeType(std::string_view name,
                                          const std::unordered_map<std::string, std::string>* syntaxes) {
  if (std::optional<DirectoryValueType> builtIn = BuiltInAttributeType(name)) return *builtIn;
  if (syntaxes != nullptr) {
    if (auto found = syntaxes->find(Lower(name)); found != syntaxes->end()) return TypeOfSyntax(found->second);
  }
  return DirectoryValueType::kCaseIgnoreString;
}

bool IsFileTimeDateAttribute(std::string_view name) {
  return name == "accountExpires" || name == "badPasswordTime" || name == "lastLogon" || name == "lastLogoff" ||
         name == "lockoutTime" || name == "pwdLastSet";
}

std::string DirectoryCellText(std::string_view name, DirectoryValueType type, const std::vector<std::string>& values) {
  if (values.empty()) return {};
  switch (type) {
    case DirectoryValueType::kDistinguishedName: {
      std::string joined;
      for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) joined += ';';
        joined += values[i];
      }
      return joined;
    }
    case DirectoryValueType::kCaseIgnoreString:
      return values.front();
    case DirectoryValueType::kBoolean:
      return AsciiEqualsIgnoringCase(values.front(), "TRUE") ? "1" : "0";
    case DirectoryValueType::kInteger: {
      const std::optional<int64_t> value = ParseInt64(values.front());
      if (!value) return "<Unknown type>";
      if (*value >= std::numeric_limits<int32_t>::min() && *value <= std::numeric_limits<int32_t>::max()) {
        return std::to_string(*value);
      }
      return LargeIntegerCell(name, values.front());
    }
    case DirectoryValueType::kUtcTime: {
      const std::optional<DateTime> local = GeneralizedTimeToLocalDateTime(values.front());
      return local ? LocaleDateTimeText(*local) : "<Unknown type>";
    }
    case DirectoryValueType::kLargeInteger:
      return LargeIntegerCell(name, values.front());
    case DirectoryValueType::kProviderSpecific:
      return "<Value of type Provider Specific>";
    case DirectoryValueType::kSecurityDescriptor:
      return "<Value of type NT Security Descriptor>";
    case DirectoryValueType::kOctetString:
      break;
  }
  return "<Unknown type>";
}

std::optional<DateTime> FileTimeToLocalDateTime(int64_t fileTime) {
  if (fileTime < 0) return std::nullopt;
  const int64_t seconds = fileTime / kFileTimeUnitsPerSecond - kSecondsFrom1601To1970;
  const int milliseconds = static_cast<int>((fileTime % kFileTimeUnitsPerSecond) / 10000);
  return FromTimeT(static_cast<time_t>(seconds), milliseconds);
}

std::optional<int64_t> LocalDateTimeToFileTime(DateTime value) {
  const std::optional<CivilDateTime> civil = value.ToCivil();
  if (!civil || civil->year < 1601) return std::nullopt;
  tm local{};
  local.tm_year = civil->year - 1900;
  local.tm_mon = civil->month - 1;
  local.tm_mday = civil->day;
  local.tm_hour = civil->hour;
  local.tm_min = civil->minute;
  local.tm_sec = civil->second;
  local.tm_isdst = -1;
  const time_t seconds = mktime(&local);
  if (seconds == static_cast<time_t>(-1) && !(civil->year == 1969 || civil->year == 1970)) return std::nullopt;
  return (static_cast<int64_t>(seconds) + kSecondsFrom1601To1970) * kFileTimeUnitsPerSecond +
         static_cast<int64_t>(civil->millisecond) * 10000;
}

std::optional<DateTime> GeneralizedTimeToLocalDateTime(std::string_view text) {
  // yyyymmddhh[mm[ss]][(.|,)fraction](Z|(+|-)hhmm)
  auto digits = [&](size_t at, size_t count) -> std::optional<int> {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto year = digits(0, 4), month = digits(4, 2), day = digits(6, 2), hour = digits(8, 2);
  if (!year || !month || !day || !hour) return std::nullopt;
  size_t at = 10;
  int minute = 0, second = 0;
  if (auto m = digits(at, 2)) {
    minute = *m;
    at += 2;
    if (auto s = digits(at, 2)) {
      second = *s;
      at += 2;
    }
  }
  if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  }
  int offsetMinutes = 0;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    const int sign = text[at] == '-' ? -1 : 1;
    const auto hours = digits(at + 1, 2), minutes = digits(at + 3, 2);
    if (!hours || !minutes) return std::nullopt;
    offsetMinutes = sign * (*hours * 60 + *minutes);
    at += 5;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  CivilDateTime civil{*year, *month, *day, *hour, minute, second > 59 ? 59 : second, 0};
  const std::optional<DateTime> utc = DateTime::FromCivil(civil);
  if (!utc) return std::nullopt;
  // Seconds since 1970 of the UTC value, then local.
  const double days = utc->Value() - 25569.0;  // 1970-01-01 is day 25569
  const int64_t seconds = static_cast<int64_t>(std::llround(days * 86400.0)) - offsetMinutes * 60;
  return FromTimeT(static_cast<time_t>(seconds), 0);
}

std::string LocaleDateTimeText(DateTime value) {
  const std::optional<CivilDateTime> civil = value.ToCivil();
  if (!civil) return {};
  tm fields{};
  fields.tm_year = civil->year - 1900;
  fields.tm_mon = civil->month - 1;
  fields.tm_mday = civil->day;
  fields.tm_hour = civil->hour;
  fields.tm_min = civil->minute;
  fields.tm_sec = civil->second;
  const bool midnight = civil->hour == 0 && civil->minute == 0 && civil->second == 0;
  locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  char buffer[128] = {};
  const size_t length = strftime_l(buffer, sizeof buffer, midnight ? "%x" : "%x %X", &fields, locale);
  freelocale(locale);
  return std::string(buffer, length);
}

}  // namespace qv
