// The search filters of the directory search kinds.
//
// A kind's filter wraps the caller's filter part: "(&(objectClass=user)
// (objectCategory=person)" + part + ")" and the like. The part is checked so
// that it cannot change the filter around it:
// - a part that begins with "(" must be a sequence of whole, balanced
//   filter items (escapes as RFC 4515 writes them: "\" and two hex digits);
// - any other non-empty part is one item "attribute=value" (the user
//   window's "sAMAccountName=" + name): it is put in parentheses and its
//   value escaped, so no name can add terms or wildcards;
// - a filter longer than kMaxFilterLength characters is refused whole
//   (cutting it would change its meaning).
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace qv {

inline constexpr std::size_t kMaxFilterLength = 519;

// RFC 4515: "*", "(", ")", "\" and NUL as "\2a", "\28", "\29", "\5c", "\00".
std::string EscapeFilterValue(std::string_view value);

// The part as it goes into a filter (see above); kInvalid when refused.
Result<std::string> PrepareFilterPart(std::string_view part);

// The filter of search kind `kind` (-1 to 4; any other kind: an empty filter,
// which matches every entry) with `part`; kind -1 puts `customFilter` before
// the part. kInvalid for a refused part, kTooLarge over kMaxFilterLength.
Result<std::string> SearchFilterOfKind(int kind, std::string_view customFilter, std::string_view part);

}  // namespace qv
