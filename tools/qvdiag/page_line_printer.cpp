#include "tools/qvdiag/page_line_printer.h"

#include <fmt/format.h>

#include "tools/qvdiag/field_line.h"

namespace qvdiag {

void PageLinePrinter::AddLine(std::string_view line) {
  FieldLine("line")
      .Add("colour", fmt::format("{:02X}{:02X}{:02X}", colour_.red, colour_.green, colour_.blue))
      .Add("size", size_)
      .Add("bold", int(style_.bold))
      .Add("italic", int(style_.italic))
      .Add("bullet", int(bullet_))
      .Add("text", line)
      .Print();
}

}  // namespace qvdiag
