// FieldLine: one line of qvdiag's standard output, a row of key=value pairs,
// optionally after a leading word ("node name=... type=..."). Keys and text
// values are shown through EscapedValue (output_text.h), so no value can
// break its line or send a control sequence to the terminal; numbers are
// shown as the standard streams show them (a double with six significant
// digits). Print writes the line and its line end.
//
// PrintTextLine and PrintTextLines show free text (a summary, a log) in the
// same escaped form, one output line for each of the text's lines.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace qvdiag {

class FieldLine {
 public:
  FieldLine() = default;
  // The line starts with `word`, as given (a word of the program's own, or
  // blanks that indent the line).
  explicit FieldLine(std::string_view word) : text_(word) {}

  FieldLine& Add(std::string_view key, std::string_view text);
  FieldLine& Add(std::string_view key, const std::string& text) { return Add(key, std::string_view(text)); }
  FieldLine& Add(std::string_view key, const char* text) {
    return Add(key, std::string_view(text != nullptr ? text : ""));
  }
  template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, char>)
  FieldLine& Add(std::string_view key, T number) {
    return AddShown(key, NumberText(number));
  }

  // Free text after the pairs (a row of pairs written by other code),
  // escaped as a value is.
  FieldLine& AddText(std::string_view text);
  // A tab and the text, escaped as a value is: a column of a list row.
  FieldLine& AddCell(std::string_view text);

  // The line as it stands, without its line end.
  const std::string& Text() const { return text_; }
  // Writes the line and "\n" to standard output.
  void Print() const;

 private:
  template <typename T>
  static std::string NumberText(T number) {
    if constexpr (std::is_same_v<T, bool>) {
      return number ? "1" : "0";
    } else if constexpr (std::is_floating_point_v<T>) {
      return RealText(static_cast<double>(number));
    } else {
      return std::to_string(+number);
    }
  }
  static std::string RealText(double number);
  void Separate();
  FieldLine& AddShown(std::string_view key, std::string_view shown);

  std::string text_;
};

// One line of free text, escaped as a value is, and its line end.
void PrintTextLine(std::string_view text);
// Each line of `text` (lines end with CR LF, LF or CR) as PrintTextLine; a
// last line without an end counts as a line, an empty text prints nothing.
void PrintTextLines(std::string_view text);

}  // namespace qvdiag
