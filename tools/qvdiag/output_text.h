// How qvdiag shows a text it did not write itself (a device's name, a
// recorded machine's value, a registry string, a log line): every control
// byte, and the escape character itself, is printed as "%XX", so such a text
// stays on its one output line and never reaches the operator's terminal as
// a control sequence. The key=value printer (field_line.h) shows every value
// through this one function; a reader gets the exact bytes back by replacing
// each "%XX" with its byte.
#pragma once

#include <string>
#include <string_view>

namespace qvdiag {

// Bytes below 0x20, 0x7F and "%" as "%XX" (upper-case hexadecimal); the C1
// control characters (U+0080 to U+009F, encoded C2 80 to C2 9F) as
// "%C2%XX"; a byte 0x80 to 0x9F that is no part of a well-formed UTF-8
// sequence (a lone 0x9B, which 8-bit terminals read as the control sequence
// introducer) as "%XX". Every other byte as it is: a 0x9B inside a
// well-formed sequence is a character's byte, not a control.
std::string EscapedValue(std::string_view text);

}  // namespace qvdiag
