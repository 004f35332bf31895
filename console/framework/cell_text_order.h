// The order in which list cells sort by their texts, as a reader expects it:
// letters by their order ignoring ASCII case, and two IPv4 addresses by
// their numbers, octet by octet (10.0.5.2 before 10.0.5.10), which the
// letters would put the other way round; for columns of any kind, numbers
// by their values as well.
//
// Plain functions; safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qv {

// -1, 0 or 1: the bytes compared with ASCII letters folded to lower case.
int CompareTextIgnoringCase(std::string_view a, std::string_view b);

// The address of a text that is exactly a dotted IPv4 address (four decimal
// parts of 0 to 255); none for anything else.
std::optional<std::uint32_t> DottedIPv4(std::string_view text);

// -1, 0 or 1: two addresses by their numbers, an address before a text that
// is none, other texts as CompareTextIgnoringCase.
int CompareCellTexts(std::string_view a, std::string_view b);

// The number a cell's whole text is: decimal digits with an optional sign
// and fraction, blanks around them allowed; none for anything else (an
// empty text, "12 MB", an address).
std::optional<double> CellNumber(std::string_view text);

// -1, 0 or 1 for cells whose kind a column does not tell (a WMI property):
// two numbers by their values (966 before 9945), a number before a text,
// other texts as CompareCellTexts.
int CompareCellValues(std::string_view a, std::string_view b);

}  // namespace qv
