// The two halves of a UTF-16 surrogate pair, for code that cuts, counts or
// converts UTF-16 text one unit at a time. Stateless constexpr functions,
// safe from any thread.
#pragma once

namespace qv {

// The first unit of a pair (U+D800 to U+DBFF).
constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
// The second unit of a pair (U+DC00 to U+DFFF).
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace qv
