// SystemTools texts of result codes: COM/WMI result codes, the WMI status
// byte of a device record, and operating-system error codes. Pure functions
// apart from WindowsErrorText reading the calling thread's errno; safe from
// any thread.
//
// WindowsErrorText on Linux: the codes this program meets at run time are
// errno values of its own system calls, so a code is described with the
// system's message text (strerror_r) when it is a known errno value. 0 means
// the calling thread's current errno. 1208 (an extended network error) has no
// network provider to ask here and answers "Windows error: 1208". Any other
// code without a system text (for example a COM result stored by an audit)
// answers HResultText of the argument. The system's texts carry no line end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::SystemTools {

// "Access denied", "Invalid WMI query"... for the codes of its own table;
// any other code reads "(#<signed decimal>)", after the code's words from
// WmiCodeText when it has some: "Invalid query (#-2147217385)".
std::string HResultText(uint32_t code);
// The words for the other COM and WMI result codes that the interface
// library and its providers answer ("Invalid query", "Not found"), as the
// library's logs give them; empty for a code without any.
std::string_view WmiCodeText(uint32_t code);
// "No error", "Access denied"...; "Unresolved error" otherwise.
std::string WMIStatusText(uint8_t status);
std::string WindowsErrorText(uint32_t code);

}  // namespace qv::SystemTools
