#include "console/main_window/main_list_paint.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/records/dynamic_data.h"

namespace qv {
namespace {

using Kind = CellBackground::Kind;

TEST(MainListPaintTest, TheSettingChoosesBetweenOnlineFlagAndOwnBackgrounds) {
  DynamicData offline(1);
  offline.basic.pingResult = 0x8000;
  TreeRowRecord offlineRow;
  offlineRow.record = &offline;
  TreeRowRecord flagged;  // a text row on the background of flag bit 13
  flagged.flags = 0x2000;

  struct Case {
    const TreeRowRecord* row;
    bool recordList;
    bool format;
    std::optional<Kind> expected;
  };
  const Case cases[] = {
      {&offlineRow, true, true, Kind::kWarning},        // offline device: warning
      {&flagged, true, true, Kind::kAlternative},       // no record in a record list: alternative
      {&offlineRow, true, false, Kind::kTree},          // without the setting: the flag bits (none)
      {&flagged, false, true, Kind::kFlagBit},          // other lists: the flag bits
      {&flagged, false, false, std::nullopt},           // other lists without the setting: their own
  };
  for (const Case& c : cases) {
    const std::optional<CellBackground> background = MainListBackground(*c.row, c.recordList, c.format);
    ASSERT_EQ(background.has_value(), c.expected.has_value()) << c.recordList << c.format;
    if (background) {
      EXPECT_EQ(background->kind, *c.expected) << c.recordList << c.format;
    }
  }
  EXPECT_EQ(MainListBackground(flagged, false, true)->flagBit, 13);
}

}  // namespace
}  // namespace qv
