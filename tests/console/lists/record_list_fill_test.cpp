#include "console/lists/record_list_fill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/framework/row_tree.h"
#include "tests/console/lists/list_fixture.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;
constexpr std::uint32_t kAll = 0xFFFFFFFFu;

// Remembers what the fill asked of the view.
class ViewRequests : public RowTreeObserver {
 public:
  void BeginInsertRows(RowId, int, int) override {}
  void EndInsertRows() override {}
  void BeginRemoveRows(RowId, int, int) override {}
  void EndRemoveRows() override {}
  void RowsChanged(RowId, int, int) override {}
  void BeginReset() override {}
  void EndReset() override {}
  void BeginLayoutChange() override {}
  void EndLayoutChange() override {}
  void ExpandAll(RowId row) override { expanded.push_back(row); }
  std::vector<RowId> expanded;
};

class RecordListFill : public ::testing::Test {
 protected:
  RecordListFill() : handler(nullptr, &settings) {
    tree.SetObserver(&view);
    corp = settings.AddDomain("corp", 1);
    lab = settings.AddDomain("lab", 2);
  }

  int Fill(std::uint32_t filter = kAll, int kindMask = 3) {
    return handler.FillRecordList(tree, settings.model.FirstDevice(), kindMask, filter, ListSort{0});
  }
  int FillUsers(std::uint32_t filter = kAll) {
    return handler.FillRecordList(tree, settings.model.FirstUser(), 1, filter, ListSort{0});
  }
  // "head: child, child" per top-level row; rows without head as "-: name".
  std::string Shape() { return ShapeOf(tree); }
  static std::string ShapeOf(const RowTree& tree) {
    std::string text;
    for (RowId top : tree.Children(TreeRowTree::kNoRow)) {
      const TreeRowRecord* row = tree.Row(top);
      const auto* record = static_cast<const DynamicData*>(row->record);
      if (!text.empty()) text += " | ";
      if (record->basic.deviceType >= 99) {
        text += record->Name() + ":";
        for (RowId child : tree.Children(top)) {
          text += " " + static_cast<const DynamicData*>(tree.Row(child)->record)->Name();
        }
      } else {
        text += "-: " + record->Name();
      }
    }
    return text;
  }

  test::FakeListSettings settings;
  VListViewHandler handler;
  RowTree tree;
  ViewRequests view;
  DomainWorkGroup* corp;
  DomainWorkGroup* lab;
};

TEST_F(RecordListFill, FilterWordsAndMissingDomains) {
  settings.AddNode(1, 1, "pc1", 1);
  settings.AddNode(3, 2, "srv", 2, false);
  settings.AddNode(11, 3, "printer", 1);
  settings.AddNode(1, 4, "orphan", 9);  // its domain does not exist
  DynamicData* hidden = settings.AddNode(1, 5, "hidden", 1);
  hidden->flags |= kDdDeleted;
  EXPECT_EQ(Fill(), 1);
  EXPECT_EQ(Shape(), "corp: pc1 printer | lab: srv");
  EXPECT_EQ(Fill(0), 1);
  EXPECT_EQ(Shape(), "");
  // Network devices need bit 1 of the kind mask; offline records bit 17;
  // workgroups bit 27.
  Fill(kAll, 1);
  EXPECT_EQ(Shape(), "corp: pc1 | lab: srv");
  Fill(kAll & ~kShowOffline);
  EXPECT_EQ(Shape(), "corp: pc1 printer");
  Fill(kAll & ~kShowWorkgroups);
  EXPECT_EQ(Shape(), "");
  settings.mounted = false;
  EXPECT_EQ(Fill(), 0);
}

TEST_F(RecordListFill, TextFilters) {
  DynamicData* pc = settings.AddNode(1, 10, "lab-pc-7", 1);
  settings.AddNode(1, 11, "office-1", 1, false);
  settings.AddNode(1, 12, "office-2", 1, false);
  DynamicData* anna = settings.AddNode(0, 20, "anna", 1);
  settings.AddNode(0, 21, "bert", 1);
  settings.linked[20] = {11, 12, 10};
  settings.userGrouping = kNoGrouping;
  handler.deviceFilter = "LAB";
  FillUsers();
  EXPECT_EQ(Shape(), "-: anna");
  pc->basic.pingResult = test::kOfflinePing;
  FillUsers();
  EXPECT_EQ(Shape(), "");

  handler.deviceFilter.clear();
  handler.userFilter = "ANN";
  pc->basic.pingResult = test::kOnlinePing;
  pc->basic.loggedOnUserId = anna->recordId;
  Fill();
  EXPECT_EQ(Shape(), "corp: lab-pc-7");
  handler.userFilter.clear();
  handler.domainFilter = "CO";
  Fill();
  EXPECT_EQ(Shape(), "corp: lab-pc-7 office-1 office-2");
  handler.domainFilter = "lab";
  Fill();
  EXPECT_EQ(Shape(), "");
}

TEST_F(RecordListFill, GroupingByTypeExpandsNewHeads) {
  settings.deviceGrouping = kGroupByType;
  settings.AddNode(2, 1, "lap1", 1);
  settings.AddNode(3, 2, "srv", 1);
  settings.AddNode(2, 3, "lap2", 2);
  Fill();
  EXPECT_EQ(Shape(), "Laptop: lap1 lap2 | Server: srv");
  EXPECT_EQ(view.expanded.size(), 2u);
  view.expanded.clear();
  Fill();
  EXPECT_TRUE(view.expanded.empty());  // existing heads keep their expansion
}

TEST_F(RecordListFill, GroupingByStateMovesADeviceAndKeepsRows) {
  settings.deviceGrouping = kGroupByState;
  DynamicData* a = settings.AddNode(1, 1, "a", 1);
  settings.AddNode(1, 2, "b", 1, false);
  Fill();
  EXPECT_EQ(Shape(), "Offline: b | Online: a");
  const RowId bRow = tree.Children(tree.Children(TreeRowTree::kNoRow)[0])[0];
  a->basic.pingResult = test::kOfflinePing;
  Fill();
  EXPECT_EQ(Shape(), "Offline: a b");
  // b's row survived the refill (its id, so its selection, stays).
  EXPECT_EQ(tree.Row(bRow)->id, 2);
  EXPECT_EQ(tree.Parent(bRow), tree.Children(TreeRowTree::kNoRow)[0]);
  EXPECT_EQ(tree.Row(bRow)->flags, kRowRefreshed);
}

TEST_F(RecordListFill, GroupingByOperatingSystemAndDomainHeads) {
  settings.deviceGrouping = kGroupByOs;
  DynamicData* a = settings.AddNode(1, 1, "a", 1);
  DynamicData* b = settings.AddNode(3, 2, "b", 2);
  a->plus.identity.osVersion = b->plus.identity.osVersion = 0x6010;
  a->plus.identity.productType = 1;
  b->plus.identity.productType = 3;
  Fill();
  ASSERT_EQ(tree.Children(TreeRowTree::kNoRow).size(), 1u);
  const auto* head = static_cast<const DynamicData*>(tree.Row(tree.Children(TreeRowTree::kNoRow)[0])->record);
  EXPECT_EQ(head->Name(), a->OsName(true));
  EXPECT_EQ(tree.Row(tree.Children(TreeRowTree::kNoRow)[0])->imageIndex, -1);

  tree.Clear();  // the main window clears the tree when the grouping changes
  settings.deviceGrouping = kGroupByDomain;
  Fill();
  const TreeRowRecord* corpHead = tree.Row(tree.Children(TreeRowTree::kNoRow)[0]);
  EXPECT_EQ(corpHead->flags, kRowGroupHead);
  EXPECT_EQ(corpHead->imageIndex, corp->ImageIndex());
  EXPECT_EQ(static_cast<const DynamicData*>(corpHead->record)->basic.domainId, 1);
}

TEST_F(RecordListFill, NoGroupingReplacesEveryRow) {
  settings.deviceGrouping = kNoGrouping;
  settings.AddNode(1, 1, "b", 1);
  settings.AddNode(1, 2, "a", 1);
  Fill();
  EXPECT_EQ(Shape(), "-: a | -: b");
  const std::vector<RowId> before = tree.Children(TreeRowTree::kNoRow);
  Fill();
  EXPECT_EQ(Shape(), "-: a | -: b");
  for (RowId row : before) EXPECT_FALSE(tree.Exists(row));
}

TEST_F(RecordListFill, RowsOfRemovedRecordsGo) {
  settings.AddNode(1, 1, "a", 1);
  DynamicData* b = settings.AddNode(1, 2, "b", 1);
  Fill();
  std::unique_ptr<DynamicData> removed = settings.model.RemoveNode(b);
  Fill();
  EXPECT_EQ(Shape(), "corp: a");
  settings.model.RemoveNode(settings.model.FirstDevice());
  Fill();
  EXPECT_EQ(Shape(), "");  // the empty head went too
}

TEST_F(RecordListFill, StatusWordsAndSort) {
  DynamicData* z = settings.AddNode(1, 1, "zed", 1, false);
  settings.AddNode(1, 2, "Alpha", 1);
  z->plus.identity.ipv4 = 0xC0A80101;
  Fill();
  EXPECT_EQ(Shape(), "corp: Alpha zed");
  const RowId zRow = tree.Children(tree.Children(TreeRowTree::kNoRow)[0])[1];
  EXPECT_EQ(tree.Row(zRow)->secondText, "Offline. ");
  handler.FillRecordList(tree, settings.model.FirstDevice(), 3, kAll, ListSort{2, SortDirection::kDescending});
  EXPECT_EQ(Shape(), "corp: zed Alpha");
}

// The fill a typed key causes, against a whole fill of a fresh list with
// the same filters, over keys that narrow, widen and change the filter.
TEST_F(RecordListFill, TypedFiltersShowWhatAWholeFillShows) {
  settings.AddNode(1, 1, "pc-12", 1);
  settings.AddNode(1, 2, "PC-123", 2);
  settings.AddNode(1, 3, "pc-2", 1, false);
  settings.AddNode(3, 4, "srv-12", 2);
  settings.AddNode(1, 5, "pc-1", 1);
  settings.AddNode(0, 20, "anna", 1);
  settings.AddNode(0, 21, "hannah", 2);
  settings.AddNode(0, 22, "bert", 1);
  settings.linked[20] = {1};
  struct Case {
    const char* title;
    int grouping;
    bool users;
    std::vector<std::pair<const char*, const char*>> keys;  // domain and own name filter
  };
  const Case cases[] = {
      {"grouped devices", kGroupByDomain, false,
       {{"", "p"}, {"", "pc-1"}, {"", "PC-12"}, {"", "pc-123"}, {"", "c-1"}, {"", "pc-12"}, {"", "x"}, {"", ""},
        {"c", "12"}, {"co", "12"}, {"", "12"}, {"la", "-1"}, {"lab", "-12"}, {"", ""}}},
      {"devices without groups", kNoGrouping, false,
       {{"", "-"}, {"", "-1"}, {"", "c-12"}, {"", "-1"}, {"", "c-1"}, {"", ""}}},
      {"users by state", kGroupByState, true, {{"", "a"}, {"", "an"}, {"", "anna"}, {"", "n"}, {"", "nn"}, {"", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    settings.deviceGrouping = settings.userGrouping = c.grouping;
    tree.Clear();
    handler.domainFilter.clear();
    handler.deviceFilter.clear();
    handler.userFilter.clear();
    DynamicData* chain = c.users ? settings.model.FirstUser() : settings.model.FirstDevice();
    handler.FillRecordList(tree, chain, 3, kAll, ListSort{0});
    for (const auto& [domain, name] : c.keys) {
      SCOPED_TRACE(std::string(domain) + "/" + name);
      handler.domainFilter = domain;
      (c.users ? handler.userFilter : handler.deviceFilter) = name;
      EXPECT_EQ(handler.RefilterRecordList(tree, chain, 3, kAll, ListSort{0}), 1);
      VListViewHandler whole(nullptr, &settings);
      RowTree wholeTree;
      whole.domainFilter = handler.domainFilter;
      whole.deviceFilter = handler.deviceFilter;
      whole.userFilter = handler.userFilter;
      whole.FillRecordList(wholeTree, chain, 3, kAll, ListSort{0});
      EXPECT_EQ(Shape(), ShapeOf(wholeTree));
    }
  }
  // A key that narrows keeps the rows that stay (their ids, so their
  // selection) and their status texts.
  settings.deviceGrouping = kGroupByDomain;
  handler.domainFilter.clear();
  handler.deviceFilter = "pc";
  Fill();
  RowId kept = TreeRowTree::kNoRow;
  for (RowId row : tree.AllRows()) {
    if (tree.Row(row)->id == 2) kept = row;
  }
  ASSERT_NE(kept, TreeRowTree::kNoRow);
  const std::string status = tree.Row(kept)->secondText;
  handler.deviceFilter = "pc-123";
  handler.RefilterRecordList(tree, settings.model.FirstDevice(), 3, kAll, ListSort{0});
  EXPECT_EQ(Shape(), "lab: PC-123");
  EXPECT_EQ(tree.Row(kept)->id, 2);
  EXPECT_EQ(tree.Row(kept)->secondText, status);
}

// What changed besides the typed text makes the refill whole: the filter
// word, the list's records, the other list's filter.
TEST_F(RecordListFill, TypedFilterRefillsWholeAfterOtherChanges) {
  settings.AddNode(1, 1, "pc-1", 1);
  DynamicData* second = settings.AddNode(1, 2, "pc-2", 1, false);
  settings.AddNode(1, 3, "pc-3", 2);
  DynamicData* anna = settings.AddNode(0, 20, "anna", 1);
  const auto Refilter = [this](std::uint32_t filter = kAll) {
    return handler.RefilterRecordList(tree, settings.model.FirstDevice(), 3, filter, ListSort{0});
  };
  Fill();
  // Another filter word: offline devices hidden although "pc" narrows "".
  handler.deviceFilter = "pc";
  Refilter(kAll & ~kShowOffline);
  EXPECT_EQ(Shape(), "corp: pc-1 | lab: pc-3");
  // A record gone from the model since the last fill goes, one added shows.
  Refilter();
  EXPECT_EQ(Shape(), "corp: pc-1 pc-2 | lab: pc-3");
  std::unique_ptr<DynamicData> removed = settings.model.RemoveNode(second);
  settings.AddNode(1, 4, "pc-4", 2);
  handler.deviceFilter = "pc-";
  Refilter();
  EXPECT_EQ(Shape(), "corp: pc-1 | lab: pc-3 pc-4");
  // The user filter of the device list reads the logged-on users.
  settings.model.FirstDevice()->basic.loggedOnUserId = anna->recordId;
  handler.userFilter = "ann";
  Refilter();
  EXPECT_EQ(Shape(), "corp: pc-1");
  // The tree emptied by the window (a new grouping): a whole fill.
  tree.Clear();
  handler.userFilter.clear();
  handler.deviceFilter = "pc-3";
  Refilter();
  EXPECT_EQ(Shape(), "lab: pc-3");
}

}  // namespace
}  // namespace qv
