// Date-times between WS-Management and WMI: WS-Management carries a CIM
// date-time as an xs:dateTime inside cim:Datetime ("2026-12-14T08:01:02.5+01:00",
// "...Z", or without a zone), an interval as an xs:duration inside
// cim:Interval ("P1DT2H3M4.5S") and a date inside cim:Date; the collectors
// read WMI's 25-character form ("20261214080102.500000+060",
// "00000001020304.500000:000").
//
// The readers answer nullopt for a text that is not of that form or out of
// range (a month 13, a minute 60, an offset beyond 14 hours). Stateless
// functions, safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

std::optional<std::string> CimDateTimeFromXsDateTime(std::string_view text);
std::optional<std::string> CimIntervalFromXsDuration(std::string_view text);
// "2026-12-14" with an optional zone -> "20261214000000.000000+000" (the zone's offset).
std::optional<std::string> CimDateTimeFromXsDate(std::string_view text);
// A CIM date-time text (no wildcards) -> an xs:dateTime; an interval -> an
// xs:duration; nullopt for anything else.
std::optional<std::string> XsTextFromCimDateTime(std::string_view text);

}  // namespace qv
