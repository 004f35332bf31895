// What an edit may take, derived from where its value is stored, so that
// what the user typed is what is stored:
//  - a number edit takes as many characters as the widest bound of its range
//    needs, and a value outside the range is refused with a text that names
//    the range (never cut to fewer digits, never put back in silence);
//  - a text edit takes no more than its record field holds, counted in the
//    field's own units (UTF-8 bytes or UTF-16 units), and a text that is too
//    long is cut on a whole character, never inside a multibyte one; a text
//    that reaches the field otherwise (a list's pick, a browser's answer) and
//    does not fit is refused with what it would take, never cut at the save.
// The widgets that apply these rules are in qt/limited_edits.h.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

struct NumberRange {
  long long minimum = 0;
  long long maximum = 0;
};

// The characters the widest bound of `range` needs, a minus sign included.
int NumberDigits(NumberRange range);

// The refusal of a value outside `range`: "Enter a value between 1 and 744".
std::string NumberRangeRefusal(NumberRange range);

enum class NumberTyped {
  kAcceptable,    // a value inside the range
  kIntermediate,  // may still be typed on, or is a number outside the range
  kInvalid,       // not a number, or longer than the range needs
};

// The verdict on what stands in a number edit (without prefix or suffix): an
// optional minus sign (only when the range has negative values) and
// decimal digits, at most NumberDigits characters.
NumberTyped JudgeNumberText(std::string_view text, NumberRange range);

// The units a record's text field counts in.
enum class FieldUnits { kUtf8Bytes, kUtf16Units };

// How much of a field `text` takes.
std::size_t FieldUse(std::u16string_view text, FieldUnits units);

// The longest start of `text` that fits into `room` units of the field,
// ending on a whole character (a surrogate pair, a UTF-8 sequence).
std::u16string CutToField(std::u16string_view text, std::size_t room, FieldUnits units);

// What a text takes of a field that keeps it in a form of its own (quoted
// among the other entries of a joined list, behind a head), in the field's
// units; never less for a text that is longer by a character.
using FieldMeasure = std::function<std::size_t(std::u16string_view text)>;

// The longest start of `text` whose measure fits into `room`, ending on a
// whole character.
std::u16string CutToMeasure(std::u16string_view text, std::size_t room, const FieldMeasure& measure);

// The refusal of a text that would take `use` bytes of a field that keeps
// `room`: "The query would take 300 bytes; at most 255 are stored".
std::string FieldRoomRefusal(std::string_view what, std::size_t use, std::size_t room);

}  // namespace qv
