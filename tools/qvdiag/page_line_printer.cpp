#include "tools/qvdiag/page_line_printer.h"

#include <fmt/format.h>

#include <iostream>

#include "tools/qvdiag/output_text.h"

namespace qvdiag {

void PageLinePrinter::AddLine(std::string_view line) {
  std::cout << fmt::format("line colour={:02X}{:02X}{:02X} size={} bold={} italic={} bullet={} text={}\n",
                           colour_.red, colour_.green, colour_.blue, size_, int(style_.bold), int(style_.italic),
                           int(bullet_), EscapedLineBreaks(line));
}

}  // namespace qvdiag
