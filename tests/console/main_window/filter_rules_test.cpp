#include "console/main_window/filter_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/mount/news_list.h"
#include "common/records/device_type.h"
#include "common/records/dynamic_data.h"
#include "tests/console/main_window/device_filter_captions.h"

namespace qv {
namespace {

constexpr int32_t kActive = 0xBBFFFF;
constexpr int32_t kAllButObsolete = ~(1 << 18);

std::vector<std::string> Captions(const std::vector<FilterMenuItem>& items) {
  std::vector<std::string> captions;
  for (const FilterMenuItem& item : items) captions.push_back(item.caption);
  return captions;
}

const FilterMenuItem* ItemTagged(const std::vector<FilterMenuItem>& items, int32_t tag) {
  for (const FilterMenuItem& item : items) {
    if (item.tag == tag && !item.IsSeparator()) return &item;
  }
  return nullptr;
}

TEST(FilterRulesTest, ListColourIsWhiteOnlyWhileNothingIsFiltered) {
  struct Case {
    int32_t mask;
    bool textsEmpty;
    bool ignoreObsolete;
    uint32_t colour;
  } const cases[] = {
      {-1, true, false, kUnfilteredColour},
      {-1, true, true, kUnfilteredColour},
      {0, true, true, kActive},    // "None"
      {-1, false, true, kActive},  // a typed text
      // Only "Obsolete" unchecked: not filtering while obsolete members are
      // ignored, filtering otherwise.
      {kAllButObsolete, true, true, kUnfilteredColour},
      {kAllButObsolete, true, false, kActive},
      // Another bit unchecked as well still filters.
      {kAllButObsolete & ~(1 << 16), true, true, kActive},
      {kAllButObsolete, false, true, kActive},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilteredListColour(c.mask, c.textsEmpty, c.ignoreObsolete, kActive), c.colour)
        << std::hex << c.mask << " texts empty " << c.textsEmpty << " ignore " << c.ignoreObsolete;
  }
}

TEST(FilterRulesTest, FilterPanelIsGreenOrRedOnlyWithAListAndADatabase) {
  EXPECT_FALSE(FilterPanelStateOf(false, true, true).enabled);
  EXPECT_EQ(FilterPanelStateOf(false, true, false).font, FilterPanelFont::kGrey);
  EXPECT_FALSE(FilterPanelStateOf(true, false, false).enabled);
  EXPECT_EQ(FilterPanelStateOf(true, false, false).font, FilterPanelFont::kGrey);
  EXPECT_TRUE(FilterPanelStateOf(true, true, true).enabled);
  EXPECT_EQ(FilterPanelStateOf(true, true, true).font, FilterPanelFont::kGreen);
  EXPECT_EQ(FilterPanelStateOf(true, true, false).font, FilterPanelFont::kRed);
}

TEST(FilterRulesTest, FlagChangeSetsAllNoneOrFlipsOneBit) {
  struct Case {
    int32_t mask;
    int32_t tag;
    bool checked;
    int32_t result;
  } const cases[] = {
      {0x1234, kFilterAllTag, true, -1},
      {-1, kFilterNoneTag, false, 0},
      {-1, 18, true, kAllButObsolete},   // a checked item clears its bit
      {kAllButObsolete, 18, false, -1},  // an unchecked one sets it
      {0, 5, false, 1 << 5},
      {0, 37, false, 1 << 5},      // tag mod 32
      {-1, 31, true, 0x7FFFFFFF},  // the sign bit
      {0, 0, false, 1},
      {1 << 3, 3, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlagChange(c.mask, c.tag, c.checked), c.result) << "tag " << c.tag << " mask " << std::hex << c.mask;
  }
}

TEST(FilterRulesTest, DeviceMenuReadsStateItemsThenTheFifteenTypesTopDown) {
  const int32_t mask = ~((1 << 3) | (1 << 17));  // servers and offline devices hidden
  const std::vector<FilterMenuItem> items = FilterMenuItems(kComputersPage, mask, nullptr);
  const std::vector<std::string> expected = test::DeviceFilterCaptions();
  for (int type = 1; type <= 15; ++type) EXPECT_EQ(expected[static_cast<size_t>(9 + type)], DeviceTypeName(type));
  EXPECT_EQ(Captions(items), expected);
  EXPECT_EQ(expected[10], "Computer");
  EXPECT_EQ(expected.back(), "Hub");

  // Tags, checks and images.
  for (int type = 1; type <= 15; ++type) {
    const FilterMenuItem& item = items[static_cast<size_t>(9 + type)];
    EXPECT_EQ(item.tag, type);
    EXPECT_EQ(item.checked, type != 3) << type;
    EXPECT_EQ(item.imageIndex, DynamicData(static_cast<uint8_t>(type)).ImageIndex(true));
  }
  EXPECT_EQ(*ItemTagged(items, 28), (FilterMenuItem{"Default Quorvantis domain", 28, true, 1}));
  EXPECT_EQ(*ItemTagged(items, 17), (FilterMenuItem{"Offline", 17, false, 62}));
  EXPECT_EQ(*ItemTagged(items, 16), (FilterMenuItem{"Online", 16, true, 59}));
  EXPECT_EQ(items.front().tag, kFilterSeparatorTag);
}

TEST(FilterRulesTest, UserAndMonitorMenusKeepTheirOrder) {
  const std::vector<FilterMenuItem> users = FilterMenuItems(kUsersPage, ~(1 << 21), nullptr);
  EXPECT_EQ(Captions(users),
            (std::vector<std::string>{"-", "Directory enabled domains", "User defined domains", "Workgroups", "-",
                                      "Local users", "Directory users", "-", "Online", "Offline", "Obsolete", "-"}));
  EXPECT_EQ(*ItemTagged(users, 21), (FilterMenuItem{"Local users", 21, false, 115}));
  EXPECT_EQ(*ItemTagged(users, 17), (FilterMenuItem{"Offline", 17, true, 118}));
  EXPECT_EQ(ItemTagged(users, 28), nullptr);  // no default domain item for users

  const std::vector<FilterMenuItem> monitors = FilterMenuItems(kMonitorPage, 1 << 2, nullptr);
  EXPECT_EQ(monitors, (std::vector<FilterMenuItem>{{"Device assigned monitors", 0, false, 59},
                                                   {"Domain assigned monitors", 1, false, 29},
                                                   {"Events", 2, true, 7},
                                                   {"User monitors", 4, false, 32},
                                                   {"IP Range monitors", 5, false, 32}}));

  EXPECT_TRUE(FilterMenuItems(kDashboardPage, -1, nullptr).empty());
  EXPECT_TRUE(FilterMenuItems(kDiagnosticsPage, -1, nullptr).empty());
}

TEST(FilterRulesTest, FeedKindItemsOnlyWhileTheFeedHoldsAnEntry) {
  NewsList feed;
  EXPECT_TRUE(FilterMenuItems(kInformationPage, -1, nullptr).empty());
  EXPECT_TRUE(FilterMenuItems(kInformationPage, -1, &feed).empty());

  feed.entries.emplace_back("scan finished", 0u, 1, kNewsInformation);
  const std::vector<FilterMenuItem> items = FilterMenuItems(kInformationPage, ~(1 << kNewsError), &feed);
  EXPECT_EQ(Captions(items), (std::vector<std::string>{"Information", "Error", "Scan issue", "Domain information",
                                                       "Domain error", "User information", "User error",
                                                       "Device information", "Device error", "Event", "Notification"}));
  EXPECT_EQ(*ItemTagged(items, kNewsError), (FilterMenuItem{"Error", kNewsError, false, 5}));
  EXPECT_EQ(*ItemTagged(items, kNewsNotification), (FilterMenuItem{"Notification", kNewsNotification, true, 40}));

  // The list was released: the mount thread can take it again.
  EXPECT_TRUE(feed.Lock());
  // A reader that holds the list already still gets the kinds.
  EXPECT_EQ(FilterMenuItems(kInformationPage, -1, &feed).size(), 11u);
  feed.Unlock();
}

TEST(FilterRulesTest, GroupingChoicesAreSortedByTextAndSelectTheSetting) {
  int selected = -2;
  std::vector<GroupingChoice> devices = SortedGroupingChoices(0, 3, selected);
  ASSERT_EQ(devices.size(), 5u);
  std::vector<std::string> captions;
  for (const GroupingChoice& c : devices) captions.push_back(c.caption);
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Device types", "Domain", "No grouping", "Online status", "Operating System"}));
  EXPECT_EQ(selected, 3);
  EXPECT_EQ(devices[static_cast<size_t>(selected)].mode, 3);

  SortedGroupingChoices(2, 7, selected);
  EXPECT_EQ(selected, -1);  // no item has the mode

  const std::vector<GroupingChoice> orders = SortedGroupingChoices(4, 0, selected);
  ASSERT_EQ(orders.size(), 4u);
  EXPECT_EQ(orders.back().caption, "Unsorted");
  EXPECT_EQ(selected, 3);
  EXPECT_TRUE(SortedGroupingChoices(3, 0, selected).empty());
}

TEST(FilterRulesTest, PickerRangesFollowTheScans) {
  const DateTime first(45000.75), last(45010.25), now(45020.5);
  const FeedPickerRange from = FeedFromRange(first, last, 1);
  EXPECT_EQ(from.minimum.Value(), 45000);  // rounded down
  EXPECT_EQ(from.date.Value(), 45009);
  EXPECT_EQ(from.maximum.Value(), 45011);  // rounded up
  const FeedPickerRange end = FeedEndRange(first, now);
  EXPECT_EQ(end.minimum.Value(), 45000);
  EXPECT_EQ(end.date.Value(), 45020);
  EXPECT_EQ(end.maximum.Value(), 45020);
}

TEST(FilterRulesTest, LastDaysStartNeverBeforeTheFirstScanNorOutsideThePicker) {
  const DateTime first(45000.4), last(45010.6);  // a ten-day-old database
  const DateTime minimum(44999), maximum(45011);
  EXPECT_EQ(FilterDaysStart(first, last, 30, minimum, maximum).Value(), 45000);  // the first scan's day
  EXPECT_EQ(FilterDaysStart(first, last, 14, minimum, maximum).Value(), 45000);
  EXPECT_EQ(FilterDaysStart(DateTime(44900), last, 14, minimum, maximum).Value(), 44999);     // the picker's minimum
  EXPECT_EQ(FilterDaysStart(first, DateTime(45030.5), 14, minimum, maximum).Value(), 45011);  // its maximum
  EXPECT_EQ(FilterDaysStart(DateTime(44900), DateTime(45030.5), 30, DateTime(44000), DateTime(46000)).Value(), 45000);
}

TEST(FilterRulesTest, ClosedPickerPullsTheOtherAlong) {
  DateTime start(45010), end(45005);
  CoupleFeedDates(false, start, end);  // DateEnd closed before DateFrom: DateFrom moves
  EXPECT_EQ(start.Value(), 45005);
  EXPECT_EQ(end.Value(), 45005);

  start = DateTime(45010), end = DateTime(45005);
  CoupleFeedDates(true, start, end);  // DateFrom closed after DateEnd: DateEnd moves
  EXPECT_EQ(start.Value(), 45010);
  EXPECT_EQ(end.Value(), 45010);

  start = DateTime(45003), end = DateTime(45005);
  CoupleFeedDates(true, start, end);
  CoupleFeedDates(false, start, end);
  EXPECT_EQ(start.Value(), 45003);
  EXPECT_EQ(end.Value(), 45005);

  EXPECT_EQ(FilterEndAfterStart(DateTime(45010), DateTime(45005)).Value(), 45010);
  EXPECT_EQ(FilterEndAfterStart(DateTime(45010), DateTime(45012)).Value(), 45012);
  EXPECT_EQ(FilterEndAfterStart(DateTime(45010.2), DateTime(45010.9)).Value(), 45010.9);  // the same day
}

}  // namespace
}  // namespace qv
