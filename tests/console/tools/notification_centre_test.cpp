// The notification centre's rules over a mounted database: the filters and
// counts, rows that find their event by key, the ignore mark, the target
// masks of the Setup page, the size thresholds and what Apply commits or
// writes.
#include "console/tools/notification_centre.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/model/engine_data_events.h"
#include "common/settings/registry_server.h"
#include "tests/console/tools/tools_fixture.h"

namespace qv {
namespace {

class NotificationCentreTest : public test::ToolsFixture {
 protected:
  std::vector<std::string> Sources() {
    std::vector<std::string> texts;
    for (TreeRowTree::RowId row : tree.Children(TreeRowTree::kNoRow)) texts.push_back(tree.Row(row)->caption);
    return texts;
  }
  NotificationCounts Fill(const NotificationFilter& filter = {}) { return list.Fill(Model(), tree, filter); }

  RowTree tree;
  NotificationList list;
};

TEST_F(NotificationCentreTest, FiltersHideTheirPatternsAndIgnoredOnesAreCountedAnyway) {
  MountDatabase();
  AddEveryPattern();
  struct Case {
    NotificationFilter filter;
    int shown;
  } cases[] = {
      {{}, 5},                          // everything but the ignored one
      {{true, true, true, true}, 6},    // "Show ignored"
      {{false, true, true, false}, 3},  // no OK: both {1, 0, x} go
      {{true, false, true, false}, 4},  // no system
      {{true, true, false, false}, 4},  // no informational: the OK one with bit 3
  };
  for (const Case& c : cases) {
    const NotificationCounts counts = Fill(c.filter);
    EXPECT_EQ(counts.shown, c.shown);
    EXPECT_EQ(counts.ignored, 1) << "hidden ignored notifications still count";
    EXPECT_EQ(tree.Size(), static_cast<size_t>(c.shown));
  }
  EXPECT_EQ(NotificationList::CountText({5, 1}), "5 notifications");
  EXPECT_EQ(NotificationList::CountText({0, 0}), "No notifications");
  EXPECT_EQ(NotificationList::IgnoredText({0, 1}), "Ignored: 1");
  EXPECT_EQ(NotificationList::IgnoredText({0, 0}), "None ignored");
}

TEST_F(NotificationCentreTest, RowsShowTheSourceWithTheIgnoredMarkAndMultiLineText) {
  MountDatabase();
  AddEveryPattern();
  Fill({true, true, true, true});
  const std::vector<std::string> sources = Sources();
  ASSERT_EQ(sources.size(), 6u);
  EXPECT_EQ(sources[0].rfind("pc-01", 0), 0u) << sources[0];
  EXPECT_EQ(sources[5].rfind("[Ignored] pc-01", 0), 0u) << sources[5];
  for (TreeRowTree::RowId row : tree.Children(TreeRowTree::kNoRow)) EXPECT_TRUE(tree.MultiLine(row));
}

// The fault: a row found its event by address, so after the console took
// over a model an address holding another event made the row act on it.
TEST_F(NotificationCentreTest, RowsFindTheirEventByKeyNotByAddress) {
  MountDatabase();
  AddEveryPattern();
  Fill();
  const TreeRowRecord* first = tree.Row(tree.Children(TreeRowTree::kNoRow)[0]);
  EventObject* original = list.EventOfRow(Model(), first);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original, Model().Events()[0].get());

  // Another event at the same address: the row no longer finds one.
  EventObject other(3, 1, false, kEventKindNotification);
  other.SetText("someone else's");
  *Model().Events()[0] = other;
  EXPECT_EQ(list.EventOfRow(Model(), first), nullptr);

  // The same event at another address (a new model): found there.
  auto copy = std::make_unique<EventObject>(7, 1, false, 3);
  copy->SetData({1, 0, 5});
  copy->SetText("back online");
  copy->SetFlags(copy->Flags() | kEventFlagNotification);
  copy->SetTime(test::Day(19));
  EventObject* moved = copy.get();
  Model().Events().push_back(std::move(copy));
  EXPECT_EQ(list.EventOfRow(Model(), first), moved);
  EXPECT_EQ(list.EventOfRow(Model(), nullptr), nullptr);
}

TEST_F(NotificationCentreTest, IgnoreMarkCommitsEventStateAndAsksForRefreshes) {
  MountDatabase();
  AddEveryPattern();
  EventObject& event = *Model().Events()[0];
  settings->refreshMonitors = settings->refreshNodes = false;
  EXPECT_GT(SetIgnoreMark(*settings, event, true), 0);
  EXPECT_TRUE(event.HasFlag(kEventFlagHandled));
  EXPECT_TRUE(settings->refreshMonitors);
  EXPECT_TRUE(settings->refreshNodes);
  EXPECT_EQ(SetIgnoreMark(*settings, event, true), 0) << "already ignored: nothing to commit";
  EXPECT_GT(SetIgnoreMark(*settings, event, false), 0);
  const auto commits = Commits();
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[0].kind, "EventState");
  EXPECT_EQ(Fill().ignored, 1);
}

TEST_F(NotificationCentreTest, DoubleClickOrdersBySource) {
  auto orders = SourceOrders(12);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].group, 1);
  EXPECT_EQ(orders[1].group, 2);
  EXPECT_EQ(orders[0].command, 4);
  EXPECT_EQ(orders[1].data, 12u);
  orders = SourceOrders(kEventSourceDomain | 4);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].group, 17);
  EXPECT_EQ(orders[0].data, 4u);
  EXPECT_TRUE(SourceOrders(kEventSourceDomain).empty()) << "the domain 0 opens nothing";
}

TEST(NotificationTargets, MasksFollowTheBoxesAndTheInUseBit) {
  const std::array<bool, kNotificationRows> none{};
  // All six unchecked: 0x80 set (system off), 0x02 clear.
  uint32_t word = TargetWordFromBoxes(0xFFFF0000u, none);
  EXPECT_EQ(word & 0x80u, 0x80u);
  EXPECT_EQ(word & 0x02u, 0u);
  EXPECT_EQ(word & 0xFFFF0000u, 0xFFFF0000u) << "other bits kept";
  // Only "System notifications": 0x80 clear, 0x02 set.
  std::array<bool, kNotificationRows> system{};
  system[3] = true;
  word = TargetWordFromBoxes(0x3F0u, system);
  EXPECT_EQ(word & 0x80u, 0u);
  EXPECT_EQ(word & 0x02u, 0x02u);
  EXPECT_EQ(word & 0x370u, 0u);

  EngineDataStore store;
  store.informationLogTargets = 0x20;  // device bit without the in-use bit
  store.eventFileTargets = 0x02 | 0x20 | 0x100;
  store.mailTargets = 0x02 | 0x80;
  store.engineOptions = kEngineOptionNotifications;
  const NotificationTargets targets = LoadTargets(store);
  EXPECT_TRUE(targets.enabled);
  for (bool box : targets.boxes[0]) EXPECT_FALSE(box) << "no box checked without 0x02";
  EXPECT_EQ(targets.boxes[1], (std::array<bool, 6>{true, false, false, true, true, false}));
  EXPECT_EQ(targets.boxes[2], (std::array<bool, 6>{false, false, false, false, false, false}));

  NotificationTargets changed = targets;
  changed.enabled = false;
  changed.boxes[2][5] = true;
  ApplyTargets(store, changed);
  EXPECT_EQ(store.engineOptions & kEngineOptionNotifications, 0u);
  EXPECT_EQ(store.mailTargets, 0x02u | 0x80u | 0x10u);
  EXPECT_EQ(store.eventFileTargets, 0x02u | 0x20u | 0x100u) << "a loaded column applies unchanged";
}

TEST(NotificationThresholds, KilobytesShowAsWholeMegabytes) {
  ServiceSettings values;
  values.warningEventSize = 3072;
  values.warningLogSize = 0;
  SystemThresholds thresholds;
  thresholds.serviceMb = 7;
  LoadThresholds(values, thresholds);
  EXPECT_TRUE(thresholds.eventLog);
  EXPECT_EQ(thresholds.eventMb, 3);
  EXPECT_FALSE(thresholds.serviceLog);
  EXPECT_EQ(thresholds.serviceMb, 7) << "a threshold of 0 keeps the spin value";

  values.warningLogSize = 1500;
  LoadThresholds(values, thresholds);
  EXPECT_EQ(thresholds.serviceMb, 1);
  ApplyThresholds(values, thresholds);
  EXPECT_EQ(values.warningLogSize, 1024);
  thresholds.eventLog = false;
  ApplyThresholds(values, thresholds);
  EXPECT_EQ(values.warningEventSize, 0);

  EXPECT_EQ(MailServerText(values), "The mail server is not specified");
  values.smtpServer = "mail.corp.local";
  EXPECT_EQ(MailServerText(values), "Mail server: mail.corp.local");
}

// The record marks the target bits the window changed. A word the boxes
// write back as they were filled (another console changed it since) is no
// change: it is not marked, and the model keeps its value.
TEST_F(NotificationCentreTest, EngineSectionCommitsBytes8To71MarkedWithWhatChanged) {
  MountDatabase();
  EngineDataStore& store = Model().store;
  store.eventFileTargets = 0x3;  // as the model holds it now
  store.mailTargets = 0;
  const EngineDataStore before = store;
  EngineDataStore read = before;
  read.eventFileTargets = 0x1;  // as the boxes were filled
  store.eventFileTargets = 0x1;
  store.mailTargets = 0x12345678;
  ASSERT_GT(CommitEngineSection(*settings, before, &read), 0);
  const auto commits = Commits();
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].kind, "_Engine");
  ASSERT_EQ(commits[0].payload.size(), 64u);
  EXPECT_EQ(commits[0].Changed(), "mailTargets&0x12345678");
  EXPECT_EQ(store.eventFileTargets, 0x3u);
  EXPECT_EQ(store.mailTargets, 0x12345678u);
  const auto block = store.Bytes();
  std::uint32_t mail = 0;
  std::memcpy(&mail, commits[0].payload.data() + offsetof(EngineDataStore, mailTargets) - 8, 4);
  EXPECT_EQ(mail, 0x12345678u);
  EXPECT_EQ(std::memcmp(commits[0].payload.data(), block.data() + 8, 4), 0);
}

// The fault: a skipped or failed write of the service settings was silent.
TEST_F(NotificationCentreTest, SettingsWriteIsSkippedAndSaidWhileChangesAreDenied) {
  MountDatabase();
  SettingsWrite write = WriteServiceSettings(*settings);  // never read: denied
  EXPECT_FALSE(write.attempted);
  EXPECT_EQ(write.text, "Settings not saved: this console may not change the database");

  LoadServiceSettings();
  ServiceSettingsServer(*settings)->Settings().smtpNoticeRetr = "ops@corp.local";
  write = WriteServiceSettings(*settings);
  EXPECT_TRUE(write.attempted);
  EXPECT_EQ(write.code, 1);
  EXPECT_EQ(write.text, "");
  Registry key;
  ASSERT_TRUE(key.OpenKey("\\Software\\KX Software\\Quorvantis Pro\\Commit", false));
  std::string stored;
  EXPECT_TRUE(key.ReadString("SMTP_NoticeRetr", stored).Ok());
  EXPECT_EQ(stored, "ops@corp.local");
}

}  // namespace
}  // namespace qv
