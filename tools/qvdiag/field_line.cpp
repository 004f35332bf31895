#include "tools/qvdiag/field_line.h"

#include <cstdio>
#include <iostream>

#include "tools/qvdiag/output_text.h"

namespace qvdiag {

FieldLine& FieldLine::Add(std::string_view key, std::string_view text) { return AddShown(key, EscapedValue(text)); }

void FieldLine::Separate() {
  // A line that holds only an indent takes its first pair without a blank.
  if (text_.find_first_not_of(' ') != std::string::npos) text_ += ' ';
}

FieldLine& FieldLine::AddShown(std::string_view key, std::string_view shown) {
  Separate();
  text_ += EscapedValue(key);
  text_ += '=';
  text_ += shown;
  return *this;
}

FieldLine& FieldLine::AddText(std::string_view text) {
  Separate();
  text_ += EscapedValue(text);
  return *this;
}

FieldLine& FieldLine::AddCell(std::string_view text) {
  text_ += '\t';
  text_ += EscapedValue(text);
  return *this;
}

std::string FieldLine::RealText(double number) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", number);
  return text;
}

void FieldLine::Print() const { std::cout << text_ << '\n'; }

void PrintTextLine(std::string_view text) { std::cout << EscapedValue(text) << '\n'; }

void PrintTextLines(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    PrintTextLine(text.substr(0, end));
    if (end == std::string_view::npos) break;
    const size_t next = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    text.remove_prefix(next);
  }
}

}  // namespace qvdiag
