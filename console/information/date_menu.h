// The date items of an information window's pop-up menu (the timeline's and
// the audit page's), as data: one month item per month, Tag year * 16 +
// month and caption "yyyy, MMMM" (English month names), holding one item
// per timeline entry or audit record, whose Tag is the tree node it selects.
//
// Placement follows the menu's own rule: the months are searched from the
// top, stopping at the first month with a smaller Tag; a month not found is
// inserted at the top. Within its month an item without an end is added at
// the end, any other at the top.
//
// Captions: the start as "yyyy-mm-dd, hh:nn" alone when the end is
// kDateMenuStartOnly (the audit page), else the start, " -> " and the end
// (empty for an unset end, so an open timeline entry reads as its start and
// " -> ").
//
// A plain value; the window mirrors it into its QMenu. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/time_tag.h"

namespace qv {

// The raw end the audit page passes: the item shows its start alone.
inline constexpr uint32_t kDateMenuStartOnly = 0xFFFFFFFFu;

class DateMenu {
 public:
  struct Item {
    std::string caption;
    int64_t node = -1;  // the tree row the item selects
  };
  struct Month {
    int32_t tag = 0;  // year * 16 + month
    std::string caption;
    std::vector<Item> items;
  };

  void Clear() { months_.clear(); }
  // Adds the item of a node that starts at `from` and ends at the raw
  // TimeTag `toRaw`; a node whose start is unset gets no item.
  void Add(int64_t node, TimeTag from, uint32_t toRaw);
  const std::vector<Month>& Months() const { return months_; }
  std::size_t ItemCount() const;

  // "2026, March" for the first day of a month.
  static std::string MonthCaption(int year, int month);

 private:
  std::vector<Month> months_;
};

}  // namespace qv
