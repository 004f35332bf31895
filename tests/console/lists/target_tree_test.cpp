#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/framework/row_tree.h"
#include "console/lists/v_list_view_handler.h"
#include "tests/console/lists/list_fixture.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

class TargetTree : public ::testing::Test {
 protected:
  TargetTree() : handler(nullptr, &settings) {
    settings.AddDomain("corp", 1);
    for (std::uint32_t i = 0; i < 3; ++i) {
      DynamicData* pc = settings.AddNode(1, 10 + i, ("pc" + std::to_string(i)).c_str(), 1);
      pc->flags |= kDdInheritMonitors;
    }
    settings.model.FindNode(nullptr, 12, false)->flags &= ~kDdInheritMonitors;
  }

  CountedArray<std::uint32_t> Ids(std::vector<std::uint32_t> values) {
    CountedArray<std::uint32_t> ids;
    for (std::uint32_t v : values) ids.Append(v);
    return ids;
  }
  RowId RowOf(std::int64_t value) {
    for (RowId row : tree.AllRows()) {
      if (static_cast<std::uint32_t>(tree.Row(row)->id) == static_cast<std::uint32_t>(value)) return row;
    }
    return TreeRowTree::kNoRow;
  }

  test::FakeListSettings settings;
  VListViewHandler handler;
  RowTree tree;
};

TEST_F(TargetTree, FillFromAnIdList) {
  const CountedArray<std::uint32_t> ids = Ids({0x80000001u, 11});
  handler.FillTargetTree(tree, settings.model.FirstDevice(), &ids, true, false);
  // The device tree has no row for the default user domain.
  std::vector<std::string> tops;
  for (RowId row : tree.Children(TreeRowTree::kNoRow)) tops.push_back(tree.Row(row)->caption);
  EXPECT_EQ(tops, (std::vector<std::string>{"[default] (0)", "corp (3)"}));
  const RowId corp = RowOf(0x80000001u);
  EXPECT_EQ(tree.CheckState(corp), RowCheckState::kChecked);
  EXPECT_EQ(tree.Row(corp)->flags, 0x11);
  EXPECT_EQ(tree.CheckState(RowOf(11)), RowCheckState::kChecked);
  EXPECT_EQ(tree.CheckState(RowOf(10)), RowCheckState::kUnchecked);
  EXPECT_EQ(tree.Row(RowOf(12))->caption, "pc2 (No inheritance)");
  EXPECT_EQ(tree.Row(RowOf(12))->flags, 0x30);
  EXPECT_EQ(VListViewHandler::PaintOnlineBackground(*tree.Row(corp)).kind, CellBackground::Kind::kAlternative);

  // A second fill keeps the rows.
  const std::size_t size = tree.Size();
  handler.FillTargetTree(tree, settings.model.FirstDevice(), &ids, true, false);
  EXPECT_EQ(tree.Size(), size);

  RowTree users;
  settings.AddNode(0, 50, "anna", -2);
  handler.FillTargetTree(users, settings.model.FirstUser(), nullptr, true, false);
  for (RowId row : users.Children(TreeRowTree::kNoRow)) {
    EXPECT_NE(static_cast<std::uint32_t>(users.Row(row)->id), 0x8000FFFFu);
  }
  EXPECT_EQ(VListViewHandler::IdListContains(nullptr, 5), 0);
  EXPECT_EQ(VListViewHandler::IdListContains(&ids, 11), 2);
}

TEST_F(TargetTree, InheritanceThereAndBack) {
  const CountedArray<std::uint32_t> ids = Ids({10, 12});
  handler.FillTargetTree(tree, settings.model.FirstDevice(), &ids, true, false);
  int domains = -1, implied = -1, members = -1;
  VListViewHandler::ApplyDomainInheritance(tree, &domains, &implied, &members);
  EXPECT_EQ(domains, 0);
  EXPECT_EQ(members, 2);

  tree.SetCheckState(RowOf(0x80000001u), RowCheckState::kChecked);
  VListViewHandler::ApplyDomainInheritance(tree, &domains, &implied, &members);
  EXPECT_EQ(domains, 1);
  EXPECT_EQ(implied, 2);
  EXPECT_EQ(members, 1);  // pc2 does not inherit: its own box counts
  EXPECT_EQ(tree.CheckType(RowOf(10)), RowCheckType::kTriState);
  EXPECT_EQ(tree.CheckState(RowOf(10)), RowCheckState::kMixed);
  EXPECT_EQ(tree.CheckState(RowOf(0x80000001u)), RowCheckState::kChecked);
  EXPECT_EQ(tree.CheckType(RowOf(12)), RowCheckType::kPlain);

  CountedArray<std::uint32_t> collected;
  VListViewHandler::CollectCheckedIds(tree, collected);
  EXPECT_EQ(std::vector<std::uint32_t>(collected.begin(), collected.end()),
            (std::vector<std::uint32_t>{0x80000001u, 12}));

  // Unchecking the domain turns the implied members back into unchecked
  // boxes: pc0, checked before, is unchecked now.
  tree.SetCheckState(RowOf(0x80000001u), RowCheckState::kUnchecked);
  VListViewHandler::ApplyDomainInheritance(tree, &domains, &implied, &members);
  EXPECT_EQ(domains, 0);
  EXPECT_EQ(implied, 0);
  EXPECT_EQ(members, 1);
  EXPECT_EQ(tree.CheckType(RowOf(10)), RowCheckType::kPlain);
  EXPECT_EQ(tree.CheckState(RowOf(10)), RowCheckState::kUnchecked);
}

TEST_F(TargetTree, ObsoleteDomainsAndEmptyCollections) {
  DomainWorkGroup* old = settings.AddDomain("old", 7);
  old->obsoleteDays = 1;
  old->lastSeen = TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({2001, 1, 1, 0, 0, 0})));
  settings.AddNode(1, 70, "left", 7);
  handler.FillTargetTree(tree, settings.model.FirstDevice(), nullptr, true, false);
  // The obsolete domain is hidden, so its device stands at the top level.
  const RowId left = RowOf(70);
  ASSERT_NE(left, TreeRowTree::kNoRow);
  EXPECT_EQ(tree.Parent(left), TreeRowTree::kNoRow);
  EXPECT_EQ(RowOf(0x80000007u), TreeRowTree::kNoRow);

  CountedArray<std::uint32_t> collected;
  VListViewHandler::CollectCheckedIds(tree, collected);
  EXPECT_EQ(collected.Image(), nullptr);

  RowTree all;
  handler.FillTargetTree(all, settings.model.FirstDevice(), nullptr, true, true);
  bool found = false;
  for (RowId row : all.Children(TreeRowTree::kNoRow)) {
    if (static_cast<std::uint32_t>(all.Row(row)->id) == 0x80000007u) {
      found = true;
      EXPECT_EQ(all.Row(row)->flags, 0x19);
      EXPECT_EQ(all.ChildCount(row), 1);
    }
  }
  EXPECT_TRUE(found);

  // A member that may not be a monitor target has no row.
  settings.model.FindNode(nullptr, 10, false)->optionsA &= ~kDdOptionMonitors;
  RowTree fewer;
  handler.FillTargetTree(fewer, settings.model.FirstDevice(), nullptr, true, false);
  for (RowId row : fewer.AllRows()) EXPECT_NE(fewer.Row(row)->id, 10);
}

}  // namespace
}  // namespace qv
