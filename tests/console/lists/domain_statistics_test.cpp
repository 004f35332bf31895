#include "console/lists/domain_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "tests/console/lists/list_fixture.h"
#include "tests/support/memory_tree_rows.h"

namespace qv {
namespace {

using console::DomainStatistics;
using test::FakeListSettings;

constexpr std::uint32_t kLastScan = 0x00B00100;

class DomainStatisticsTest : public ::testing::Test {
 protected:
  DomainStatisticsTest() { settings.model.store.lastScanTimeTag = kLastScan; }

  DynamicData* Obsolete(DynamicData* record) {
    record->basic.pingResult = test::kOfflinePing;
    record->obsoleteDays = 1;
    record->lastSeen = TimeTag::FromRaw(TimeTag::Pack(*DateTime::FromCivil({2001, 1, 1, 0, 0, 0})));
    return record;
  }

  FakeListSettings settings;
  EngineData& model = settings.model;
};

TEST_F(DomainStatisticsTest, MembersOfOneDomain) {
  DomainWorkGroup* corp = settings.AddDomain("corp", 1);
  DynamicData* server = settings.AddNode(3, 1, "srv", 1);
  server->basic.loggedOnUserId = 9;
  server->firstSeen = TimeTag::FromRaw(kLastScan);
  server->basic.openEvents = 3;
  server->notificationCount = 2;
  server->AddMonitorId(4);
  server->AddMonitorId(5);
  settings.AddNode(1, 2, "pc", 1);
  settings.AddNode(2, 3, "laptop", 1, false);
  settings.AddNode(11, 4, "printer", 1, false);
  Obsolete(settings.AddNode(1, 5, "old", 1));
  DynamicData* user = settings.AddNode(0, 9, "anna", 1);
  user->lastSeen = TimeTag::FromRaw(kLastScan);
  user->basic.openEvents = 1;
  user->AddMonitorId(4);
  Obsolete(settings.AddNode(0, 10, "gone", 1));

  DomainStatistics s;
  GatherDomainStatistics(model, corp, &s);
  const std::vector<int> expected = {1, 1, 2, 1, 3, 1, 1, 1, 2, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1, 1};
  for (int n = 1; n <= 25; ++n) EXPECT_EQ(s[n], expected[static_cast<std::size_t>(n - 1)]) << "c" << n;
  // The obsolete offline device and the obsolete user count as obsolete
  // only: every member counts once.
  EXPECT_EQ(s.MemberCount(true, false), 5);
  EXPECT_EQ(s.MemberCount(true, true), 7);
  EXPECT_EQ(s.MemberCount(false, false), 0);
  EXPECT_EQ(DomainStatistics{}.MemberCount(true, true), 0);

  // A second domain adds into the same record; its first online device
  // counts one more domain with an online device.
  DomainWorkGroup* lab = settings.AddDomain("lab", 2);
  settings.AddNode(1, 20, "lab1", 2);
  settings.AddNode(1, 21, "lab2", 2);
  GatherDomainStatistics(model, lab, &s);
  EXPECT_EQ(s[18], 2);
  EXPECT_EQ(s[14], 3);
}

TEST_F(DomainStatisticsTest, DomainsWithoutOnlineDevices) {
  settings.AddDomain("dark", 1);
  settings.AddNode(1, 1, "off", 1, false);
  settings.AddDomain("empty-workgroup", 2);
  settings.AddDomain("custom", 3, kDwgUserDefined);
  DomainStatistics s;
  // The default domains and the user-defined domain have no members: not
  // counted. The workgroup without members and the dark domain are.
  GatherAllDomainStatistics(model, &s);
  EXPECT_EQ(s[23], 2);
  EXPECT_EQ(s[18], 0);
  EXPECT_EQ(s[20], 1);
}

TEST_F(DomainStatisticsTest, AllDomainsAddUpAsEachDomainAlone) {
  // Members spread over workgroups, a default domain (negative id), a
  // deleted domain and a second live domain of the same id: the whole
  // gather counts each live domain's members as its own gather does.
  settings.AddDomain("corp", 1);
  settings.AddDomain("lab", 2);
  settings.AddDomain("gone", 3)->flags |= kDwgDeleted;
  settings.AddDomain("corp-again", 1);
  settings.AddDomain("empty", 4);
  settings.AddNode(3, 1, "srv", 1);
  settings.AddNode(1, 2, "pc", 1, false);
  settings.AddNode(11, 3, "printer", 2);
  settings.AddNode(1, 4, "ghost", 3);
  settings.AddNode(1, 5, "local-pc", -2);
  settings.AddNode(0, 6, "anna", 1);
  settings.AddNode(0, 7, "bob", -2, false);
  Obsolete(settings.AddNode(0, 8, "old", 2));
  settings.AddNode(1, 9, "deleted", 1)->flags |= kDdDeleted;

  DomainStatistics each;
  for (const DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
    if (!d->IsDeleted()) GatherDomainStatistics(model, d, &each);
  }
  DomainStatistics all;
  GatherAllDomainStatistics(model, &all);
  for (int n = 1; n <= 25; ++n) EXPECT_EQ(all[n], each[n]) << "c" << n;
  EXPECT_EQ(all[13], 2);  // the corp server, once for each live domain of id 1
  EXPECT_EQ(all[23], 1);  // the empty workgroup
}

TEST_F(DomainStatisticsTest, UsersByState) {
  DomainWorkGroup* corp = settings.AddDomain("corp", 1);
  settings.AddNode(0, 1, "on", 1, true);
  settings.AddNode(0, 2, "off", 1, false);
  Obsolete(settings.AddNode(0, 3, "old", 1));
  settings.AddNode(0, 4, "local", -2, true);
  int online = 1, offline = 0, obsolete = 0;
  CountUsersByState(model, &online, &offline, corp, &obsolete);
  EXPECT_EQ(online, 2);  // added to, not reset
  EXPECT_EQ(offline, 1);
  EXPECT_EQ(obsolete, 1);
  console::UserCounters counters{7, 7, 7};
  EXPECT_EQ(CountAllUsersByState(model, counters), 2);
  EXPECT_EQ(counters.offline, 1);
  EXPECT_EQ(counters.obsolete, 1);
}

TEST_F(DomainStatisticsTest, DomainOverview) {
  DomainWorkGroup* corp = settings.AddDomain("corp", 1);
  corp->lastSeen = TimeTag::FromRaw(kLastScan);
  DomainWorkGroup* stale = settings.AddDomain("stale", 2);
  settings.AddNode(1, 1, "pc1", 1);
  settings.AddNode(1, 2, "pc2", 1);
  DynamicData* off = settings.AddNode(1, 3, "pc3", 1, false);
  off->basic.openEvents = 1;
  settings.AddNode(1, 4, "pc4", 1, false);
  settings.AddNode(0, 5, "anna", 1);
  settings.AddNode(1, 6, "st", 2);
  (void)stale;

  test::MemoryTreeRows tree;
  EXPECT_EQ(BuildDomainOverview(model, tree, false), 1);
  const std::vector<TreeRowTree::RowId> roots = tree.Children(TreeRowTree::kNoRow);
  ASSERT_EQ(roots.size(), 1u);  // the stale domain was not seen in the last scan
  EXPECT_EQ(tree.Row(roots[0])->caption, "corp");
  EXPECT_EQ(tree.Row(roots[0])->flags, 4097);
  std::vector<std::string> children;
  for (TreeRowTree::RowId row : tree.Children(roots[0])) {
    children.push_back(tree.Row(row)->caption + "/" + std::to_string(tree.Row(row)->imageIndex));
  }
  EXPECT_EQ(children, (std::vector<std::string>{"2 devices/59", "1 users/115", "1 events/7"}));
  EXPECT_EQ(tree.sorts, 1);
  EXPECT_FALSE(tree.held);

  BuildDomainOverview(model, tree, true);
  EXPECT_EQ(tree.Children(TreeRowTree::kNoRow).size(), 2u);
  EXPECT_EQ(tree.clears, 2);
}

TEST_F(DomainStatisticsTest, EventAndNotificationRows) {
  settings.AddNode(1, 7, "pc7", -1);
  const auto add = [&](std::uint32_t monitor, std::uint32_t flags, std::uint8_t kind) {
    auto e = std::make_unique<EventObject>(monitor, 7, false, kind);
    e->SetFlags(e->Flags() | flags);
    model.Events().push_back(std::move(e));
  };
  add(5, 0, kMonitorKindPort);                  // an event
  add(5, kEventFlagHandled, kMonitorKindPort);  // handled: never shown
  add(5, kEventFlagDeleted, kMonitorKindPort);  // deleted event: not shown as an event
  add(5, kEventFlagNotification, kMonitorKindPort);
  add(6, 0, kEventKindNotification);
  add(0, kEventFlagDeleted, kMonitorKindPort);  // a deleted notification still shows
  add(8, kEventFlagMailOnly, kMonitorKindPort);

  test::MemoryTreeRows events;
  const TreeRowTree::RowId parent = events.AppendRow(TreeRowTree::kNoRow, TreeRowRecord{});
  EXPECT_EQ(AddEventNodes(model, events, parent, true), 1);
  std::vector<std::int32_t> values;
  for (TreeRowTree::RowId row : events.Children(parent)) values.push_back(events.Row(row)->id);
  EXPECT_EQ(values, (std::vector<std::int32_t>{5, 8}));
  EXPECT_EQ(events.Row(events.Children(parent)[0])->record, model.FindNode(nullptr, 7, true));
  EXPECT_NE(events.Row(events.Children(parent)[0])->caption, "");

  test::MemoryTreeRows notifications;
  AddEventNodes(model, notifications, TreeRowTree::kNoRow, false);
  values.clear();
  for (TreeRowTree::RowId row : notifications.Children(TreeRowTree::kNoRow)) {
    values.push_back(notifications.Row(row)->id);
  }
  EXPECT_EQ(values, (std::vector<std::int32_t>{5, 6, 0}));
}

TEST_F(DomainStatisticsTest, DeviceFilterSyntax) {
  settings.AddNode(1, 1, "alpha", -1);
  settings.AddNode(1, 2, "beta", -1);
  settings.AddNode(1, 3, "lab-1", -1);
  settings.AddNode(1, 4, "lab-2", -1, false);
  settings.AddNode(1, 5, "myws", -1);
  std::vector<MatchedDevice> out;
  test::MemoryTreeRows tree;
  // Two names and one pattern; "be ta" is looked up without its blank.
  EXPECT_EQ(MatchDevices(model, "alpha; be ta ,lab-*", &out, 0, &tree, "MyWS"), 3);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].first, "alpha");
  EXPECT_EQ(out[1].first, "beta");
  EXPECT_NE(out[1].second, nullptr);
  EXPECT_EQ(out[2].first, "lab-1");  // lab-2 is offline
  EXPECT_EQ(tree.Row(2)->id, 3);
  EXPECT_EQ(tree.Row(2)->flags, 0x2001);
  EXPECT_EQ(tree.Row(2)->imageIndex, 4);

  out.clear();
  EXPECT_EQ(MatchDevices(model, "LAB-?,.,nosuch,zz*", &out, 1, nullptr, "MyWS"), 4);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[2].first, "myws");
  EXPECT_NE(out[2].second, nullptr);
  EXPECT_EQ(out[3].first, "nosuch");
  EXPECT_EQ(out[3].second, nullptr);
}

}  // namespace
}  // namespace qv
