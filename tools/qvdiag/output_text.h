// How qvdiag keeps a value on its one output line, so that every
// "key=value" line stays one line whatever the value holds.
#pragma once

#include <string>
#include <string_view>

namespace qvdiag {

// Line breaks (CR, LF, CR LF) as "\n" and tabs as "\t"; the rest as it is.
std::string EscapedLineBreaks(std::string_view text);

// Control characters (below 0x20 and 0x7F) as %XX; the rest as it is.
std::string PercentEscapedControls(std::string_view text);

}  // namespace qvdiag
