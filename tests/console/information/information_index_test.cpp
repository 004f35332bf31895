// The content index of the information windows and the device window's
// page table.
#include "console/information/information_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/information/device_pages.h"
#include "tests/support/memory_tree_rows.h"

namespace qv {
namespace {

std::vector<std::string> Lines(const InformationIndex& index) {
  std::vector<std::string> lines;
  for (const InformationIndexNode& node : index.Nodes()) {
    lines.push_back(std::string(static_cast<std::size_t>(node.depth) * 2, ' ') + node.caption + " " +
                    std::to_string(node.tag) + (node.editable ? " edit" : ""));
  }
  return lines;
}

TEST(InformationIndex, TheDeviceWindowsGroupsListTheirFoldedPagesInFormOrder) {
  EXPECT_EQ(Lines(DeviceIndex(false)),
            (std::vector<std::string>{"Overview 0", "  Overview 1", "  Details 2", "  Graphs 1003",
                                      "  Management 1005 edit", "  Usage tracking 10", "Organization 0",
                                      "  Task deadline 1401 edit", "  Notes 1402 edit", "Audit 0", "  Audit 1100",
                                      "Monitors 0", "  Monitors 200 edit", "  Notifications 201", "Setup 0",
                                      "  Settings 1300 edit", "  Monitoring 1301 edit", "  Advanced 303 edit"}));
  // A restricted console: the Notes page (1402 + 1000 folds to 1402) is gone.
  const InformationIndex restricted = DeviceIndex(true);
  EXPECT_EQ(restricted.Nodes().size(), DeviceIndex(false).Nodes().size() - 1);
  EXPECT_EQ(restricted.NodeOfTag(kDevicePageNotes), nullptr);
  EXPECT_EQ(restricted.PageNode(6), nullptr);  // the page is still in the stack, just not listed
  ASSERT_NE(restricted.NodeOfTag(kDevicePageTaskDeadline), nullptr);
  EXPECT_EQ(restricted.NodeOfTag(kDevicePageTaskDeadline)->pageIndex, 5);
}

TEST(InformationIndex, FoldsAndRangesDecideWhereAPageStands) {
  EXPECT_EQ(FoldPageTag(1000), 1000);
  EXPECT_EQ(FoldPageTag(1001), 1);
  EXPECT_EQ(FoldPageTag(2402), 1402);
  const std::vector<InformationGroup> groups = {{"Low", 0, 9}, {"High", 10, 499}};
  const std::vector<InformationPage> pages = {{"_Ten", 10}, {"One", 1001}, {"Hidden", 1500}, {"Nine", 9},
                                              {"Out", 600}, {"A_b", 11}};
  const InformationIndex index(groups, pages);
  EXPECT_EQ(Lines(index), (std::vector<std::string>{"Low 0", "  One 1001", "  Nine 9", "High 0", "  Ten 10 edit",
                                                    "  Ab 11"}));

  test::MemoryTreeRows tree;
  const std::vector<TreeRowTree::RowId> rows = index.Fill(tree);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(tree.Row(rows[0])->flags, kIndexGroupFlags);
  EXPECT_EQ(tree.Parent(rows[1]), rows[0]);
  EXPECT_EQ(tree.Parent(rows[4]), rows[3]);
  // A page row's value is its page index plus 1.
  EXPECT_EQ(InformationIndex::PageIndexOfRow(tree, rows[1]), 1);
  EXPECT_EQ(InformationIndex::PageIndexOfRow(tree, rows[5]), 5);
  EXPECT_EQ(InformationIndex::PageIndexOfRow(tree, rows[0]), -1);
  EXPECT_EQ(InformationIndex::PageIndexOfRow(tree, 99), -1);
}

TEST(DevicePages, OrdersAndApply) {
  EXPECT_EQ(DeviceCommandPage(1), kDevicePageOverview);
  EXPECT_EQ(DeviceCommandPage(2), kDevicePageMonitors);
  EXPECT_EQ(DeviceCommandPage(3), kDevicePageGraphs);
  EXPECT_EQ(DeviceCommandPage(4), kDevicePageNotifications);
  EXPECT_EQ(DeviceCommandPage(5), 0);
  // Apply on the six editable pages but _Monitors.
  std::vector<std::string> apply;
  for (const InformationPage& page : DevicePages(false)) {
    if (DevicePageHasApply(page.tag)) apply.push_back(page.caption);
  }
  EXPECT_EQ(apply, (std::vector<std::string>{"_Management", "_Task deadline", "_Notes", "_Settings", "_Monitoring",
                                             "_Advanced"}));
}

}  // namespace
}  // namespace qv
