// The columns of a list: from the column chooser's list (the device and user
// lists) or from a table of column entries (the other lists), and the
// lookups by caption and Tag. A window applies them to its view (captions,
// widths) and to the list's binding (Tags). Column 0 sorts first.
//
// Plain values; one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qv {

class FieldChooserControl;

struct ListColumn {
  std::string caption;
  int width = 0;
  std::uint32_t tag = 0;

  bool operator==(const ListColumn&) const = default;
};

// One column per chooser element in list order, up to the first element
// that is not shown; Tag the element's id (the column code), width the
// element's or, when 0, the caption's width plus 40.
std::vector<ListColumn> ChooserColumns(const FieldChooserControl& chooser,
                                       const std::function<int(const std::string&)>& textWidth);
// A column per entry with bit 31 set: caption and width from the tables at
// the index in bits 0-15, Tag the entry without bit 31 (bits 16-30: the
// typed sort kind); other entries are skipped, as are indexes beyond the
// tables.
std::vector<ListColumn> TableColumns(std::span<const std::uint32_t> entries, std::span<const int> widths,
                                     std::span<const std::string> captions);
// The first column whose caption is the text; -1 when none.
int FindColumn(const std::vector<ListColumn>& columns, const std::string& text);
// The first column whose Tag is the value; -1 when none.
int FindColumnByTag(const std::vector<ListColumn>& columns, std::uint32_t tag);

}  // namespace qv
