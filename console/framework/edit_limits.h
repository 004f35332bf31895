// What an edit may take, derived from where its value is stored, so that
// what the user typed is what is stored:
//  - a number edit is read whole: its text is a number of its range or is
//    refused with a text that names the range (never cut to fewer digits,
//    never stripped of a sign, never put back in silence);
//  - a text edit takes no more than its record field holds, counted in the
//    field's own units (UTF-8 bytes or UTF-16 units), and a text that is too
//    long is cut on a whole character, never inside a multibyte one; a text
//    that reaches the field otherwise (a list's pick, a browser's answer) and
//    does not fit is refused with what it would take, never cut at the save;
//  - a paste (or a drop) that would not fit is refused whole, with the size
//    it would give the text and the room: the field stays as it was.
// The widgets that apply these rules are in qt/limited_edits.h.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct NumberRange {
  long long minimum = 0;
  long long maximum = 0;
};

// The refusal of a value outside `range`: "Enter a value between 1 and 744".
std::string NumberRangeRefusal(NumberRange range);

// What the whole text of a number edit stores: its value, or no value and
// the refusal that names the range.
struct NumberRead {
  std::optional<long long> value;
  std::string refusal;
};

// Reads the whole text of a number edit (without prefix or suffix): blanks
// around it aside, an optional sign and decimal digits, leading zeros
// allowed ("0007" is 7). Anything else is refused with the range: an empty
// text, a letter ("7x"), a fraction ("12.5": the fields of the number edits
// keep whole numbers), a minus sign where the range has no negative values
// ("-5" is refused, never read as 5), and a number outside the range, however
// many digits it has.
NumberRead ReadNumberText(std::string_view text, NumberRange range);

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

// The refusal of a paste that would make the text take `use` of a field
// that holds `room`, both counted in `unit` ("bytes", "characters"): "Not
// pasted: 320 bytes, this field holds 255".
std::string PasteRefusal(std::size_t use, std::size_t room, std::string_view unit = "bytes");

// The word a refusal counts a field's units in.
std::string_view FieldUnitWord(FieldUnits units);

}  // namespace qv
