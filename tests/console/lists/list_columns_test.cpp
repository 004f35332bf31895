#include "console/lists/list_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/framework/field_chooser.h"
#include "console/lists/v_list_view_handler.h"
#include "tests/console/lists/list_fixture.h"

namespace qv {
namespace {

TEST(ListColumns, ChooserColumnsStopAtTheFirstHiddenElement) {
  FieldChooserControl chooser;
  chooser.AddOrUpdate(0, 1, 1, 180, "Name", "");
  chooser.AddOrUpdate(2, 3, 2, 0, "IPv4", "");
  chooser.AddOrUpdate(5, 8, 0, 60, "Service pack", "");
  chooser.AddOrUpdate(4, 8, 3, 90, "OS", "");
  const auto width = [](const std::string& text) { return static_cast<int>(text.size()) * 7; };
  const std::vector<ListColumn> columns = ChooserColumns(chooser, width);
  EXPECT_EQ(columns, (std::vector<ListColumn>{{"Name", 180, 0}, {"IPv4", 68, 2}}));
  EXPECT_EQ(FindColumn(columns, "IPv4"), 1);
  EXPECT_EQ(FindColumn(columns, "OS"), -1);
  EXPECT_EQ(FindColumnByTag(columns, 2), 1);
  EXPECT_EQ(FindColumnByTag(columns, 4), -1);

  FieldChooserControl hiddenFirst;
  hiddenFirst.AddOrUpdate(5, 8, 0, 60, "Service pack", "");
  hiddenFirst.AddOrUpdate(0, 1, 1, 180, "Name", "");
  EXPECT_TRUE(ChooserColumns(hiddenFirst, width).empty());
}

TEST(ListColumns, TableColumnsCarryTheTypedSortKind) {
  const std::vector<std::uint32_t> entries = {0x80000001u, 0x00000000u, 0x80030000u, 0x80000009u};
  const std::vector<int> widths = {100, 60};
  const std::vector<std::string> captions = {"Address", "Count"};
  const std::vector<ListColumn> columns = TableColumns(entries, widths, captions);
  EXPECT_EQ(columns, (std::vector<ListColumn>{{"Count", 60, 1}, {"Address", 100, 0x00030000u}}));
}

TEST(ListColumns, CopyRecordCellUsesTheColumnsCode) {
  test::FakeListSettings settings;
  VListViewHandler handler(nullptr, &settings);
  DynamicData* pc = settings.AddNode(1, 3, "pc", -1);
  pc->plus.identity.ipv4 = 0x0A000001;
  const TreeRowRecord row = test::RecordRow(pc);
  EXPECT_EQ(handler.CopyRecordCell(&row, 1, 2), "10.0.0.1");
  EXPECT_EQ(handler.CopyRecordCell(&row, -1, 2), "");
  EXPECT_EQ(handler.CopyRecordCell(nullptr, 0, 0), "");
  const TreeRowRecord empty;
  EXPECT_EQ(handler.CopyRecordCell(&empty, 0, 0), "");
}

}  // namespace
}  // namespace qv
