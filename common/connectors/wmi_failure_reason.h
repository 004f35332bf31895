// Why a call of the interface library's WMI entry points failed, read from
// the log the library leaves in its request record: the note that gives the
// reason (a provider's detail, "no class Win32_X on pc1", comes last), or
// the text of the call's result code when the log holds none. The method
// jobs and the engine's WMI monitors both report a failure with it.
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The last note of `log` (notes end at a line break), passing over the
// closing note of a failed connection ("Could not create WMI connection"),
// whose reason comes before it; without a note, HResultText of `result`.
std::string WmiFailureReason(std::string_view log, int32_t result);

// The error line a WMI monitor leaves for a query that failed, in the form
// of the SNMP monitor's (SnmpFailureLine): "Error: " and the reason above.
// The event's text encloses each line in braces, so braces of the reason
// become parentheses. The line judges as a failure whatever the test.
std::string WmiFailureLine(std::string_view log, int32_t result);

}  // namespace qv
