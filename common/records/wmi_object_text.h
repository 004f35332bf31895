// Reading WMI answers in their text form: the console's WMI browser, the
// service-state poller and the search windows receive each answered object as
// its object text (what the interface library hands back for a query) and cut
// it into property lines and values with these helpers; CIM date-time texts
// become date-time values.
//
// The object text these functions expect is: any leading text, a "{", a line
// break and an indent (two characters), then property lines, each the name,
// " = ", the value and ";", each followed by a line break and an indent, and
// finally "};". Text values stand in double quotes (their escapes are left as
// they are); other values are bare. The functions cut at fixed characters and
// never fail: a text without the expected parts gives an empty answer.
// Values that contain ";" are cut there, and a property search by name also
// finds a longer name that ends in it; callers rely on both as they are.
//
// Texts are 8-bit (UTF-8); lower-casing folds ASCII letters only. All
// functions are stateless and safe to call from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"

namespace qv {

// Appends the property lines of one object text to `list`: the text after the
// first "{" and the two characters that follow it, cut at each ";" (dropping
// the ";" and the two characters after it) until a ";" stands first or none
// is left. Appends nothing when the text holds no "{".
void SplitWmiObjectText(std::string_view objectText, std::vector<std::string>& list);

// The value of one property line: the text after the first "=", trimmed of
// blanks, with a leading double quote and the last character removed. Empty
// when the line holds no " =" or nothing follows the "=".
std::string WmiLineValue(std::string_view line);

// The value of the named property in a whole object text: the first place
// where the lower-cased name followed by " =" occurs (anywhere, so "Name"
// also finds "DisplayName = "), then at most 1024 characters after the "=",
// trimmed and cut before their first ";" (none: empty), trimmed again and
// unquoted as in WmiLineValue. Empty when the name is not found. An empty
// name finds the first property.
std::string GetWmiPropertyValue(std::string_view objectText, std::string_view name);

// The value of the named property in lines cut by SplitWmiObjectText: the
// first line whose lower-cased text begins with the lower-cased name and
// " =", read as in WmiLineValue. Empty when no line matches.
std::string FindWmiPropertyValue(const std::vector<std::string>& lines, std::string_view name);

// The first two field names of a query that begins with "SELECT " (upper
// case): the trimmed text between "SELECT " and the first ",", and the
// trimmed text after that "," cut before its first blank. Answers 1 when both
// were read; 0 when the query does not begin so or holds no "," after its
// eighth character (outputs untouched), and 0 with both outputs set when
// nothing follows the second field.
int ParseWmiSelectFields(std::string_view query, std::string& first, std::string& second);

// Appends one display line for an object text answered to `query`: one
// property gives its value; two give "[" + first + "]|" + second, the fields
// named by the query's select list (empty when the query names none); three
// or more give the value of the first property; none gives an empty line.
// Always answers 1.
int FormatWmiObjectLine(std::string_view query, std::string_view objectText, std::vector<std::string>& lines);

// The date-time of a CIM date-time text (yyyymmddHHMMSS.mmmmmmsUUU): year,
// month, day, hour, minute and second from the first fourteen characters,
// each part that is not a decimal number read as 0; milliseconds and the
// time-zone offset are not read. A text shorter than 15 characters gives 0.
// Parts that form no valid date or time (month 0, hour 25) throw
// FormatTools::DateConversionError.
DateTime ParseCimDateTime(std::string_view text);

}  // namespace qv
