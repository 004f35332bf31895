// The date items of the timeline's and the audit page's pop-up menus.
#include "console/information/date_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TimeTag At(int year, int month, int day, int hour = 8) {
  return TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({year, month, day, hour, 0})));
}

std::vector<std::string> Lines(const DateMenu& menu) {
  std::vector<std::string> lines;
  for (const DateMenu::Month& month : menu.Months()) {
    lines.push_back(month.caption + " #" + std::to_string(month.tag));
    for (const DateMenu::Item& item : month.items) lines.push_back("  " + item.caption + " @" + std::to_string(item.node));
  }
  return lines;
}

TEST(DateMenu, TimelineEntriesOldestFirst) {
  DateMenu menu;
  menu.Add(1, At(2025, 12, 30), At(2026, 1, 2).Raw());
  menu.Add(2, At(2026, 1, 2), At(2026, 1, 5).Raw());
  menu.Add(3, At(2026, 1, 5), At(2026, 1, 9).Raw());
  menu.Add(4, At(2026, 1, 9), 0);  // the open entry
  EXPECT_EQ(Lines(menu), (std::vector<std::string>{"2026, January #32417",
                                                   "  2026-01-05, 08:00 -> 2026-01-09, 08:00 @3",
                                                   "  2026-01-02, 08:00 -> 2026-01-05, 08:00 @2",
                                                   "  2026-01-09, 08:00 ->  @4",
                                                   "2025, December #32412",
                                                   "  2025-12-30, 08:00 -> 2026-01-02, 08:00 @1"}));
  EXPECT_EQ(menu.ItemCount(), 4u);
}

TEST(DateMenu, AuditRecordsNewestFirstShowTheirStartAlone) {
  DateMenu menu;
  menu.Add(10, At(2026, 3, 1), kDateMenuStartOnly);
  menu.Add(11, At(2026, 2, 1), kDateMenuStartOnly);
  menu.Add(12, At(2026, 2, 15), kDateMenuStartOnly);
  // The search from the top stops at March (a greater Tag comes first, then
  // February is found).
  EXPECT_EQ(Lines(menu), (std::vector<std::string>{"2026, February #32418", "  2026-02-15, 08:00 @12",
                                                   "  2026-02-01, 08:00 @11", "2026, March #32419",
                                                   "  2026-03-01, 08:00 @10"}));
  // A month behind a smaller Tag is not found: a second item of it goes
  // into a new month item at the top.
  menu.Add(13, At(2026, 3, 5), kDateMenuStartOnly);
  ASSERT_EQ(menu.Months().size(), 3u);
  EXPECT_EQ(menu.Months()[0].caption, "2026, March");
  menu.Clear();
  EXPECT_EQ(menu.ItemCount(), 0u);
  EXPECT_EQ(DateMenu::MonthCaption(2026, 12), "2026, December");
}

}  // namespace
}  // namespace qv
