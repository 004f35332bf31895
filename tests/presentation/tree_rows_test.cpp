#include "common/presentation/tree_rows.h"

#include <gtest/gtest.h>

#include "tests/support/memory_tree_rows.h"

namespace qv {
namespace {

TEST(TreeRows, AddTreeNodeAppendsChildrenOrCopiesARow) {
  test::MemoryTreeRows tree;
  const int marker = 7;
  const auto top = AddTreeNode(tree, TreeRowTree::kNoRow, TreeRowTree::kNoRow, "Monitors", "2", 0x0121, 3, &marker);
  ASSERT_EQ(top, 0);
  const TreeRowRecord* row = tree.Row(top);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->caption, "Monitors");
  EXPECT_EQ(row->secondText, "2");
  EXPECT_EQ(row->Font(), kTreeRowBold);
  EXPECT_EQ(row->Kind(), kTreeRowDeviceOrUser);
  EXPECT_EQ(row->TextColourGroup(), 1);
  EXPECT_EQ(row->imageIndex, 3);
  EXPECT_EQ(row->record, &marker);

  const auto child = AddTreeNode(tree, TreeRowTree::kNoRow, top, "pc1", "", 0x0040, 1, nullptr);
  // A copy takes the copied row's values, not the arguments.
  const auto copy = AddTreeNode(tree, top, child, "ignored", "ignored", 0, 0, nullptr);
  EXPECT_EQ(tree.Children(top), std::vector<TreeRowTree::RowId>{child});
  EXPECT_EQ(tree.Parent(copy), child);
  EXPECT_EQ(tree.Row(copy)->caption, "Monitors");
  EXPECT_EQ(tree.Row(copy)->record, &marker);

  EXPECT_EQ(AddTreeNode(tree, 99, top, "x", "", 0, 0, nullptr), TreeRowTree::kNoRow);
  EXPECT_EQ(AddTreeNode(tree, TreeRowTree::kNoRow, 99, "x", "", 0, 0, nullptr), TreeRowTree::kNoRow);
  EXPECT_EQ(tree.Size(), 3u);
}

}  // namespace
}  // namespace qv
