#include "console/framework/row_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;
constexpr RowId kRoot = TreeRowTree::kNoRow;

TreeRowRecord Rec(const std::string& caption, int32_t id = 0) {
  TreeRowRecord record;
  record.caption = caption;
  record.id = id;
  return record;
}

// Writes every observer call as a short text.
class RecordingObserver : public RowTreeObserver {
 public:
  explicit RecordingObserver(const RowTree& tree) : tree_(tree) {}
  void BeginInsertRows(RowId parent, int first, int last) override { Add("insert", parent, first, last); }
  void EndInsertRows() override {}
  void BeginRemoveRows(RowId parent, int first, int last) override { Add("remove", parent, first, last); }
  void EndRemoveRows() override {}
  void RowsChanged(RowId parent, int first, int last) override { Add("changed", parent, first, last); }
  void BeginReset() override { events.push_back("reset"); }
  void EndReset() override {}
  void BeginLayoutChange() override { events.push_back("layout"); }
  void EndLayoutChange() override {}
  void SelectRow(RowId row) override { events.push_back("select " + tree_.Row(row)->caption); }

  std::vector<std::string> events;

 private:
  void Add(const char* what, RowId parent, int first, int last) {
    const std::string where = parent == kRoot ? "root" : tree_.Row(parent)->caption;
    events.push_back(std::string(what) + " " + where + " " + std::to_string(first) + "-" + std::to_string(last));
  }
  const RowTree& tree_;
};

// The tree as the view sees it: "caption(children...)" over announced rows.
std::string Shape(const RowTree& tree, RowId parent = kRoot) {
  std::string out;
  for (int i = 0; i < tree.ChildCount(parent); ++i) {
    const RowId row = tree.ChildAt(parent, i);
    if (i > 0) out += " ";
    out += tree.Row(row)->caption;
    EXPECT_EQ(tree.Position(row), i);
    EXPECT_EQ(tree.Parent(row), parent);
    if (tree.ChildCount(row) > 0) out += "(" + Shape(tree, row) + ")";
  }
  return out;
}

TEST(RowTreeTest, AppendsAnnounceEachRowAtOnceWhenNotHeld) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  const RowId a = tree.AppendRow(kRoot, Rec("a"));
  const RowId a1 = tree.AppendRow(a, Rec("a1"));
  tree.AppendRow(kRoot, Rec("b"));
  EXPECT_EQ(tree.AppendRow(999, Rec("orphan")), kRoot);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"insert root 0-0", "insert a 0-0", "insert root 1-1"}));
  EXPECT_EQ(Shape(tree), "a(a1) b");
  EXPECT_EQ(tree.Level(a1), 1);
  EXPECT_EQ(tree.Size(), 3u);
  EXPECT_EQ(tree.Children(kRoot).size(), 2u);
}

TEST(RowTreeTest, HeldAppendsAreAnnouncedAsOneRangePerParent) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  const RowId a = tree.AppendRow(kRoot, Rec("a"));
  observer.events.clear();
  tree.HoldUpdates(true);
  tree.AppendRow(a, Rec("a1"));
  tree.AppendRow(a, Rec("a2"));
  const RowId b = tree.AppendRow(kRoot, Rec("b"));
  tree.AppendRow(b, Rec("b1"));  // covered by b's own insert
  tree.AppendRow(kRoot, Rec("c"));
  EXPECT_TRUE(observer.events.empty());
  EXPECT_EQ(Shape(tree), "a");  // the view sees nothing new yet
  tree.HoldUpdates(false);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"insert root 1-2", "insert a 0-1"}));
  EXPECT_EQ(Shape(tree), "a(a1 a2) b(b1) c");
}

TEST(RowTreeTest, RefillMergesIncrementallyAndKeepsMatchingRows) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  const RowId a = tree.AppendRow(kRoot, Rec("a", 1));
  const RowId b = tree.AppendRow(kRoot, Rec("b", 2));
  const RowId b1 = tree.AppendRow(b, Rec("b1", 21));
  tree.AppendRow(b, Rec("b2", 22));
  const RowId c = tree.AppendRow(kRoot, Rec("c", 3));
  observer.events.clear();

  tree.HoldUpdates(true);
  tree.Clear();
  EXPECT_TRUE(tree.Children(kRoot).empty());  // the fill sees its new tree
  const RowId newA = tree.AppendRow(kRoot, Rec("a", 1));
  TreeRowRecord bChanged = Rec("b", 2);
  bChanged.secondText = "now with text";
  const RowId newB = tree.AppendRow(kRoot, bChanged);
  tree.AppendRow(newB, Rec("b1", 21));
  tree.AppendRow(newB, Rec("b3", 23));
  tree.AppendRow(kRoot, Rec("d", 4));
  tree.AppendRow(kRoot, Rec("c", 3));
  EXPECT_EQ(Shape(tree), "a b(b1 b2) c");  // the old tree until the release
  tree.HoldUpdates(false);

  EXPECT_EQ(Shape(tree), "a b(b1 b3) d c");
  // The surviving rows keep their ids; the ids of the fill reach them.
  EXPECT_EQ(tree.ChildAt(kRoot, 0), a);
  EXPECT_EQ(tree.ChildAt(kRoot, 1), b);
  EXPECT_EQ(tree.ChildAt(b, 0), b1);
  EXPECT_EQ(tree.ChildAt(kRoot, 3), c);
  EXPECT_EQ(tree.Row(newA), tree.Row(a));
  EXPECT_EQ(tree.Row(newB)->secondText, "now with text");
  EXPECT_EQ(tree.Size(), 6u);
  EXPECT_EQ(observer.events,
            (std::vector<std::string>{"changed root 1-1", "remove b 1-1", "insert b 1-1", "insert root 2-2"}));
}

TEST(RowTreeTest, RefillOutOfOrderMovesByRemoveAndInsert) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  const RowId a = tree.AppendRow(kRoot, Rec("a"));
  const RowId b = tree.AppendRow(kRoot, Rec("b"));
  tree.AppendRow(kRoot, Rec("c"));
  observer.events.clear();
  tree.HoldUpdates(true);
  tree.Clear();
  tree.AppendRow(kRoot, Rec("c"));
  tree.AppendRow(kRoot, Rec("a"));
  tree.AppendRow(kRoot, Rec("b"));
  tree.HoldUpdates(false);
  EXPECT_EQ(Shape(tree), "c a b");
  EXPECT_EQ(tree.ChildAt(kRoot, 1), a);
  EXPECT_EQ(tree.ChildAt(kRoot, 2), b);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"remove root 2-2", "insert root 0-0"}));
  EXPECT_EQ(tree.Size(), 3u);
}

TEST(RowTreeTest, RefillWithDuplicateKeysAndAnEmptyResult) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  for (const char* caption : {"x", "x", "y"}) tree.AppendRow(kRoot, Rec(caption));
  tree.HoldUpdates(true);
  tree.Clear();
  tree.AppendRow(kRoot, Rec("x"));
  tree.AppendRow(kRoot, Rec("y"));
  tree.HoldUpdates(false);
  EXPECT_EQ(Shape(tree), "x y");
  observer.events.clear();
  tree.HoldUpdates(true);
  tree.Clear();
  tree.HoldUpdates(false);
  EXPECT_EQ(Shape(tree), "");
  EXPECT_EQ(tree.Size(), 0u);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"remove root 0-1"}));
}

// Refills the tree (a held Clear) with rows given as (index of the parent
// among them, -1 for a top-level row; caption); answers the fill's ids.
std::vector<RowId> Refill(RowTree& tree, const std::vector<std::pair<int, std::string>>& rows) {
  tree.HoldUpdates(true);
  tree.Clear();
  std::vector<RowId> ids;
  for (const auto& [parent, caption] : rows) {
    ids.push_back(tree.AppendRow(parent < 0 ? kRoot : ids[static_cast<size_t>(parent)], Rec(caption)));
  }
  tree.HoldUpdates(false);
  return ids;
}

// Rows merged by a refill answer through the ids the fill handed out, and
// no new row takes a merged row's id while it stands for a survivor.
TEST(RowTreeTest, FillIdsKeepResolvingAfterRefills) {
  RowTree tree;
  const RowId a = tree.AppendRow(kRoot, Rec("a"));
  const RowId b = tree.AppendRow(kRoot, Rec("b"));
  tree.AppendRow(b, Rec("b1"));
  const std::vector<RowId> fill = Refill(tree, {{-1, "a"}, {-1, "b"}, {1, "b2"}});
  const RowId fillA = fill[0];
  const RowId fillB = fill[1];
  const RowId fillB2 = fill[2];
  EXPECT_EQ(Shape(tree), "a b(b2)");
  EXPECT_EQ(tree.Resolved(fillA), a);
  EXPECT_EQ(tree.Resolved(fillB), b);
  EXPECT_EQ(tree.Parent(fillB2), b);
  EXPECT_EQ(tree.Level(fillB2), 1);
  EXPECT_EQ(tree.Children(fillB), std::vector<RowId>{fillB2});

  // New rows outside a refill take fresh ids, never a merged row's.
  const RowId c = tree.AppendRow(fillB, Rec("c"));
  for (RowId merged : {fillA, fillB}) EXPECT_NE(c, merged);
  EXPECT_EQ(tree.Parent(c), b);
  EXPECT_EQ(Shape(tree), "a b(b2 c)");

  // A second refill: its own ids reach the survivors, the row added in
  // between included.
  const std::vector<RowId> again = Refill(tree, {{-1, "a"}, {-1, "b"}, {1, "c"}});
  EXPECT_EQ(Shape(tree), "a b(c)");
  EXPECT_EQ(tree.Size(), 3u);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(std::vector<RowId>({tree.Resolved(again[0]), tree.Resolved(again[1]), tree.Resolved(again[2])}),
            (std::vector<RowId>{a, b, c}));
  EXPECT_FALSE(tree.Exists(fillB2));

  // Removing through a fill id removes the survivor and its rows.
  EXPECT_TRUE(tree.RemoveRow(again[1]));
  EXPECT_FALSE(tree.Exists(b));
  EXPECT_FALSE(tree.Exists(c));
  EXPECT_EQ(Shape(tree), "a");
}

// A removed parent's id goes to a new row: it starts without children,
// unchecked and on one line.
TEST(RowTreeTest, AReusedIdStartsClean) {
  RowTree tree;
  const RowId keep = tree.AppendRow(kRoot, Rec("keep"));
  const RowId parent = tree.AppendRow(kRoot, Rec("parent"));
  tree.SetCheckType(parent, RowCheckType::kTriState);
  tree.SetCheckState(parent, RowCheckState::kChecked);
  tree.SetMultiLine(parent);
  const RowId child = tree.AppendRow(parent, Rec("child"));
  tree.AppendRow(child, Rec("grandchild"));
  ASSERT_TRUE(tree.RemoveRow(parent));
  std::vector<RowId> fresh;
  for (const char* caption : {"x", "y", "z"}) fresh.push_back(tree.AppendRow(kRoot, Rec(caption)));
  EXPECT_EQ(Shape(tree), "keep x y z");
  for (RowId row : fresh) {
    EXPECT_TRUE(tree.Children(row).empty());
    EXPECT_EQ(tree.ChildCount(row), 0);
    EXPECT_EQ(tree.CheckType(row), RowCheckType::kNone);
    EXPECT_FALSE(tree.MultiLine(row));
  }
  // The ids of the three removed rows are the ones reused.
  std::vector<RowId> sorted = fresh;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<RowId>{parent, child, child + 1}));
  EXPECT_EQ(tree.AppendRow(fresh[0], Rec("x1")), keep + 4);
  EXPECT_EQ(Shape(tree), "keep x(x1) y z");
}

// Copies share their extra texts; a removed copy leaves its group, so a row
// that later takes its id and joins the group again gets each text once.
TEST(RowTreeTest, SharedTextsAfterARemovedCopysIdIsReused) {
  RowTree tree;
  const RowId original = tree.AppendRow(kRoot, Rec("original"));
  const RowId copy = tree.CopyRow(original, kRoot);
  const RowId other = tree.AppendRow(kRoot, Rec("other"));
  tree.AddNodeText(copy, "one");
  ASSERT_TRUE(tree.RemoveRow(copy));
  const RowId stranger = tree.AppendRow(kRoot, Rec("stranger"));  // takes the copy's id
  EXPECT_EQ(stranger, copy);
  tree.AddNodeText(original, "two");
  EXPECT_FALSE(tree.Row(stranger)->strings.has_value());
  ASSERT_TRUE(tree.RemoveRow(stranger));
  const RowId again = tree.CopyRow(original, kRoot);
  EXPECT_EQ(again, copy);
  tree.AddNodeText(original, "three");
  tree.SetNodeText(again, "first", 0);
  const std::vector<std::string> expected{"first", "two", "three"};
  EXPECT_EQ(*tree.Row(original)->strings, expected);
  EXPECT_EQ(*tree.Row(again)->strings, expected);
  EXPECT_FALSE(tree.Row(other)->strings.has_value());
}

// A refill that copies a row keeps the copy's sharing on the surviving
// rows; one that no longer copies it ends the sharing.
TEST(RowTreeTest, RefillsCarryTheSharingOfTheFill) {
  RowTree tree;
  const RowId a = tree.AppendRow(kRoot, Rec("a"));
  const RowId b = tree.CopyRow(a, kRoot);
  const RowId c = tree.AppendRow(kRoot, Rec("c"));

  tree.HoldUpdates(true);
  tree.Clear();
  tree.AppendRow(kRoot, Rec("a"));
  tree.AppendRow(kRoot, Rec("a"));
  const RowId fillC = tree.AppendRow(kRoot, Rec("c"));
  tree.CopyRow(fillC, kRoot);
  tree.HoldUpdates(false);
  ASSERT_EQ(Shape(tree), "a a c c");
  tree.AddNodeText(a, "x");
  EXPECT_FALSE(tree.Row(b)->strings.has_value());  // no longer shared
  tree.AddNodeText(c, "y");
  const RowId cCopy = tree.ChildAt(kRoot, 3);
  EXPECT_EQ(*tree.Row(cCopy)->strings, std::vector<std::string>{"y"});
  EXPECT_EQ(*tree.Row(c)->strings, std::vector<std::string>{"y"});

  // A fill that copies a survivor onto its own place shares with nobody
  // twice.
  tree.HoldUpdates(true);
  tree.Clear();
  tree.AppendRow(kRoot, Rec("a"));
  tree.CopyRow(b, kRoot);
  tree.HoldUpdates(false);
  ASSERT_EQ(Shape(tree), "a a");
  tree.AddNodeText(b, "z");
  EXPECT_EQ(*tree.Row(b)->strings, (std::vector<std::string>{"z"}));
}

TEST(RowTreeTest, ClearOutsideAHoldResets) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  tree.AppendRow(kRoot, Rec("a"));
  tree.Clear();
  EXPECT_EQ(observer.events.back(), "reset");
  EXPECT_EQ(tree.Size(), 0u);
  EXPECT_EQ(tree.ChildCount(kRoot), 0);
}

TEST(RowTreeTest, RemoveRowTakesItsSubtree) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  const RowId a = tree.AppendRow(kRoot, Rec("a"));
  tree.AppendRow(a, Rec("a1"));
  tree.AppendRow(kRoot, Rec("b"));
  observer.events.clear();
  EXPECT_TRUE(tree.RemoveRow(a));
  EXPECT_FALSE(tree.RemoveRow(a));
  EXPECT_EQ(observer.events, (std::vector<std::string>{"remove root 0-0"}));
  EXPECT_EQ(Shape(tree), "b");
  EXPECT_EQ(tree.Size(), 1u);
  EXPECT_EQ(tree.Row(a), nullptr);
}

TEST(RowTreeTest, RemoveRowsTakesSiblingsThatStandTogetherInOneStep) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  const RowId head = tree.AppendRow(kRoot, Rec("h"));
  std::vector<RowId> rows;
  for (const char* caption : {"r0", "r1", "r2", "r3", "r4", "r5", "r6"}) {
    rows.push_back(tree.AppendRow(head, Rec(caption)));
  }
  const RowId other = tree.AppendRow(kRoot, Rec("o"));
  tree.AppendRow(other, Rec("o1"));
  tree.AppendRow(kRoot, Rec("z"));
  observer.events.clear();
  // Two runs under the head (given in any order, some rows twice) and a
  // head with its child: one announcement per run.
  tree.RemoveRows({rows[5], rows[1], rows[2], rows[3], rows[6], rows[2], other, rows[1]});
  std::sort(observer.events.begin(), observer.events.end());
  EXPECT_EQ(observer.events, (std::vector<std::string>{"remove h 1-3", "remove h 5-6", "remove root 1-1"}));
  EXPECT_EQ(Shape(tree), "h(r0 r4) z");  // Shape checks every position too
  EXPECT_EQ(tree.Size(), 4u);
  tree.RemoveRows({rows[0], rows[4], rows[0], rows[6]});  // r6 is gone already
  EXPECT_EQ(Shape(tree), "h z");
  EXPECT_EQ(tree.Size(), 2u);
  // A removed row reads as gone, and a row that takes its id shows its own
  // texts.
  EXPECT_EQ(tree.Row(rows[5]), nullptr);
  const RowId fresh = tree.AppendRow(head, Rec("n"));
  EXPECT_EQ(Shape(tree), "h(n) z");
  EXPECT_EQ(tree.Row(fresh)->caption, "n");
}

TEST(RowTreeTest, SortIsStablePerSiblingList) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  const RowId b = tree.AppendRow(kRoot, Rec("b", 1));
  tree.AppendRow(kRoot, Rec("a", 2));
  tree.AppendRow(kRoot, Rec("b", 3));
  tree.AppendRow(b, Rec("z"));
  tree.AppendRow(b, Rec("y"));
  observer.events.clear();
  tree.Sort([&](RowId x, RowId y) { return tree.Row(x)->caption < tree.Row(y)->caption; });
  EXPECT_EQ(Shape(tree), "a b(y z) b");
  EXPECT_EQ(tree.Row(tree.ChildAt(kRoot, 1))->id,
            1);  // equal keys keep their order
  EXPECT_EQ(tree.Row(tree.ChildAt(kRoot, 2))->id, 3);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"layout"}));
}

TEST(RowTreeTest, RadioRowsExcludeTheirSiblings) {
  RowTree tree;
  std::vector<RowId> rows;
  for (const char* caption : {"one", "two", "three"}) {
    rows.push_back(tree.AppendRow(kRoot, Rec(caption)));
    tree.SetCheckType(rows.back(), RowCheckType::kRadio);
  }
  const RowId plain = tree.AppendRow(kRoot, Rec("plain"));
  tree.SetCheckType(plain, RowCheckType::kPlain);
  tree.SetCheckState(plain, RowCheckState::kChecked);
  tree.SetCheckState(rows[0], RowCheckState::kChecked);
  tree.SetCheckState(rows[2], RowCheckState::kChecked);
  EXPECT_EQ(tree.CheckState(rows[0]), RowCheckState::kUnchecked);
  EXPECT_EQ(tree.CheckState(rows[2]), RowCheckState::kChecked);
  EXPECT_EQ(tree.CheckState(plain), RowCheckState::kChecked);  // not a radio row
  // A plain box has no mixed state; a row without a box takes no state.
  tree.SetCheckState(plain, RowCheckState::kMixed);
  EXPECT_EQ(tree.CheckState(plain), RowCheckState::kChecked);
  const RowId none = tree.AppendRow(kRoot, Rec("none"));
  tree.SetCheckState(none, RowCheckState::kChecked);
  EXPECT_EQ(tree.CheckState(none), RowCheckState::kUnchecked);
}

TEST(RowTreeTest, TriStateRowsPassTheirStateDownAndShowMixedUp) {
  RowTree tree;
  const RowId top = tree.AppendRow(kRoot, Rec("top"));
  const RowId left = tree.AppendRow(top, Rec("left"));
  const RowId right = tree.AppendRow(top, Rec("right"));
  const RowId leaf = tree.AppendRow(left, Rec("leaf"));
  for (RowId row : {top, left, right, leaf}) tree.SetCheckType(row, RowCheckType::kTriState);
  tree.SetCheckState(top, RowCheckState::kChecked);
  EXPECT_EQ(tree.CheckState(leaf), RowCheckState::kChecked);
  EXPECT_EQ(tree.CheckState(right), RowCheckState::kChecked);
  tree.SetCheckState(leaf, RowCheckState::kUnchecked);
  EXPECT_EQ(tree.CheckState(left), RowCheckState::kUnchecked);
  EXPECT_EQ(tree.CheckState(top), RowCheckState::kMixed);
  tree.SetCheckState(right, RowCheckState::kUnchecked);
  EXPECT_EQ(tree.CheckState(top), RowCheckState::kUnchecked);
}

TEST(RowTreeTest, FillHelpersOfThePresentationWorkOnIt) {
  RowTree tree;
  RecordingObserver observer(tree);
  tree.SetObserver(&observer);
  const RowId first = AddTreeNode(tree, kRoot, kRoot, "first", "second", 0x0100, 3, nullptr);
  tree.SetMultiLine(first);
  const RowId copy = AddTreeNode(tree, first, kRoot, "", "", 0, 0, nullptr);
  EXPECT_EQ(tree.Row(copy)->caption, "first");
  EXPECT_EQ(tree.Row(copy)->imageIndex, 3);
  EXPECT_TRUE(tree.MultiLine(first));
  EXPECT_FALSE(tree.MultiLine(copy));
  tree.Select(copy);
  EXPECT_EQ(observer.events.back(), "select first");
}

}  // namespace
}  // namespace qv
