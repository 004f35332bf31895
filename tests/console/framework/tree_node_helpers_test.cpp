#include "console/framework/tree_node_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/presentation/graph_engine.h"
#include "console/framework/event_feed_order.h"
#include "console/framework/list_appearance.h"

namespace qv {
namespace {

constexpr RowId kRoot = TreeRowTree::kNoRow;

TEST(TreeNodeHelpersTest, AnEmptySlotReceivesTheNewRow) {
  RowTree tree;
  int device = 0;
  RowId slot = kRoot;
  const RowId row = AddTreeNode(tree, &slot, kRoot, "pc-01", "10.0.0.1", 0x0200, 7, &device);
  EXPECT_EQ(slot, row);
  const TreeRowRecord* record = tree.Row(row);
  EXPECT_EQ(record->caption, "pc-01");
  EXPECT_EQ(record->secondText, "10.0.0.1");
  EXPECT_EQ(record->flags, 0x0200);
  EXPECT_EQ(record->imageIndex, 7);
  EXPECT_EQ(record->record, &device);
  EXPECT_EQ(record->id, 0);
  EXPECT_FALSE(record->strings.has_value());
  EXPECT_EQ(AddTreeNode(tree, nullptr, 12345, "x", "", 0, 0, nullptr), kRoot);
}

TEST(TreeNodeHelpersTest, ASlotCopySharesTheExtraTexts) {
  RowTree tree;
  RowId slot = kRoot;
  const RowId parent = AddTreeNode(tree, nullptr, kRoot, "parent", "", 0, 0, nullptr);
  const RowId original = AddTreeNode(tree, &slot, kRoot, "original", "two", 4, 2, nullptr);
  tree.MutableRow(original)->id = 99;
  AddNodeText(tree, original, "first");
  const RowId copy = AddTreeNode(tree, &slot, parent, "ignored", "ignored", 0, 0, nullptr);
  EXPECT_EQ(slot, original);  // the slot still names what it named
  EXPECT_EQ(tree.Parent(copy), parent);
  EXPECT_EQ(tree.Row(copy)->caption, "original");
  EXPECT_EQ(tree.Row(copy)->id, 99);
  EXPECT_EQ(tree.Row(copy)->imageIndex, 2);
  AddNodeText(tree, copy, "second");
  SetNodeText(tree, original, "third", 3);
  const std::vector<std::string> expected{"first", "second", "", "third"};
  EXPECT_EQ(*tree.Row(original)->strings, expected);
  EXPECT_EQ(*tree.Row(copy)->strings, expected);
}

TEST(TreeNodeHelpersTest, ValueRowsAndRecordTexts) {
  RowTree tree;
  const RowId row = AddTreeNodeWithValue(tree, kRoot, "count", 0x0100, 42);
  EXPECT_EQ(tree.Row(row)->id, 42);
  EXPECT_EQ(tree.Row(row)->secondText, "");
  EXPECT_EQ(tree.Row(row)->imageIndex, 0);
  TreeRowRecord record;
  SetNodeText(record, "given", 3);
  EXPECT_EQ(*record.strings, (std::vector<std::string>{"", "", "", "given"}));
  AddNodeText(record, "more");
  EXPECT_EQ(record.strings->size(), 5u);
  SetNodeText(record, "none", -1);
  EXPECT_EQ(record.strings->size(), 5u);
}

TEST(ListAppearanceTest, HeightsAndColours) {
  const ListAppearance look;
  EXPECT_EQ(look.RowHeight(0), 24);
  EXPECT_EQ(look.RowHeight(2), 18);
  EXPECT_EQ(look.RowHeight(1, 3), 54);
  struct Case {
    uint16_t group;
    RichColour colour;
  };
  for (const Case& c : {Case{1, {0, 128, 0}}, Case{2, {0, 0, 255}}, Case{4, {255, 0, 0}}, Case{8, {192, 192, 192}},
                        Case{9, {128, 128, 128}}, Case{0, {0, 0, 0}}, Case{3, {0, 0, 0}}}) {
    EXPECT_EQ(look.TextColour(c.group), c.colour) << c.group;
  }
  RichColour background;
  EXPECT_FALSE(look.Background(0, background));
  ASSERT_TRUE(look.Background(0x9, background));  // bit 15 wins over bit 12
  EXPECT_EQ(background, (RichColour{192, 192, 192}));
  ASSERT_TRUE(look.Background(0x1, background));
  EXPECT_EQ(background, (RichColour{239, 239, 207}));
  EXPECT_EQ(look.rowBackground1, (RichColour{215, 215, 215}));
  EXPECT_EQ(look.rowBackground2, (RichColour{223, 223, 191}));
}

TEST(GraphCoordinateLessTest, EqualXIsNeitherBefore) {
  GraphCoordinate a{};
  GraphCoordinate b{};
  a.x = b.x = 5.0;
  EXPECT_FALSE(GraphCoordinateLess(a, b));
  EXPECT_FALSE(GraphCoordinateLess(b, a));
}

NewsEntry Entry(int32_t number, uint32_t time, int32_t kind, const std::string& name) {
  NewsEntry entry("text", time, number, kind);
  entry.name = name;
  return entry;
}

std::vector<int32_t> Sorted(std::vector<NewsEntry> entries, EventFeedOrder order) {
  std::sort(entries.begin(), entries.end(), order);
  std::vector<int32_t> numbers;
  for (const NewsEntry& entry : entries) numbers.push_back(entry.number);
  return numbers;
}

TEST(EventFeedOrderTest, EachOrderIsStrictWithTiesBySequence) {
  const std::vector<NewsEntry> feed{Entry(5, 300, 1, "beta"), Entry(2, 100, 20, "alpha"), Entry(9, 100, 1, "beta"),
                                    Entry(4, 300, 20, "alpha")};
  EXPECT_EQ(Sorted(feed, EventFeedOrderOf(0)), (std::vector<int32_t>{2, 4, 5, 9}));
  EXPECT_EQ(Sorted(feed, EventFeedOrderOf(1)), (std::vector<int32_t>{2, 9, 4, 5}));
  EXPECT_EQ(Sorted(feed, EventFeedOrderOf(2)), (std::vector<int32_t>{2, 4, 5, 9}));
  EXPECT_EQ(Sorted(feed, EventFeedOrderOf(3)), (std::vector<int32_t>{2, 4, 5, 9}));
  EXPECT_EQ(EventFeedOrderOf(7), &EventFeedBySequence);
  for (EventFeedOrder order : {&EventFeedBySequence, &EventFeedByTime, &EventFeedByKind, &EventFeedByDevice}) {
    for (const NewsEntry& a : feed) {
      EXPECT_FALSE(order(a, a));
      for (const NewsEntry& b : feed) EXPECT_FALSE(order(a, b) && order(b, a));
    }
  }
}

TEST(EventFeedOrderTest, SequenceSortsFiveTwoNine) {
  EXPECT_EQ(Sorted({Entry(5, 0, 1, ""), Entry(2, 0, 1, ""), Entry(9, 0, 1, "")}, &EventFeedBySequence),
            (std::vector<int32_t>{2, 5, 9}));
}

}  // namespace
}  // namespace qv
