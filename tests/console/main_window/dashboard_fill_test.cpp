#include "console/main_window/dashboard_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <optional>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/presentation/event_texts.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/lists/v_list_view_handler.h"
#include "platform/date_time.h"
#include "tests/support/memory_tree_rows.h"
#include "tests/support/model_nodes.h"
#include "tests/support/recording_rich_text.h"

namespace qv {
namespace {

using test::MemoryTreeRows;

constexpr uint16_t kOnline = 5;  // a ping of 5 ms

TimeTag Day(int year, int month, int day) {
  TimeTag tag;
  tag.Set(*DateTime::FromCivil({year, month, day, 9, 30}));
  return tag;
}

class DashboardFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    facts_.mounted = true;
    // Two servers and a computer online, a computer offline, three users of
    // whom two were seen in the last scan.
    for (auto [type, id, ping] : {std::tuple{3, 1, kOnline}, {4, 2, kOnline}, {1, 3, kOnline}, {1, 4, 0x8000}}) {
      DynamicData* device = model_.AppendNode(test::MakeNode(static_cast<uint8_t>(type), static_cast<uint32_t>(id),
                                                             ("dev" + std::to_string(id)).c_str(), -1));
      device->basic.pingResult = ping;
    }
    model_.store.lastScanTimeTag = Day(2026, 12, 14).Raw();
    for (uint32_t id : {10u, 11u, 12u}) {
      DynamicData* user = model_.AppendNode(test::MakeNode(0, id, ("user" + std::to_string(id)).c_str(), -2));
      if (id != 12) {
        user->lastSeen = TimeTag::FromRaw(model_.store.lastScanTimeTag);
        user->basic.pingResult = kOnline;
      }
    }
  }
  MonitorObject* AddMonitor(int16_t id, uint8_t severity) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = static_cast<uint16_t>(id);
    monitor->Image().kind = kMonitorKindPort;
    monitor->Image().severity = severity;
    monitor->SetName("monitor " + std::to_string(id));
    return model_.InsertMonitorAtHead(std::move(monitor));
  }
  EventObject& AddEvent(uint32_t monitor, uint8_t kind, TimeTag time, uint32_t flags = 0) {
    auto event = std::make_unique<EventObject>(monitor, 1, false, kind);
    event->SetTime(time);
    event->SetFlags(event->Flags() | flags);
    model_.Events().push_back(std::move(event));
    return *model_.Events().back();
  }
  DashboardContent Fill() {
    return FillDashboardContent(model_, facts_, handler_, devices_, users_, tree_);
  }
  // Top row captions and, per top row, "caption=second" of its children.
  std::vector<std::string> Rows(MemoryTreeRows::RowId parent = MemoryTreeRows::kNoRow) const {
    std::vector<std::string> out;
    for (auto row : tree_.Children(parent)) {
      const TreeRowRecord& r = *tree_.Row(row);
      out.push_back(parent == MemoryTreeRows::kNoRow ? r.caption : r.caption + "=" + r.secondText);
    }
    return out;
  }
  MemoryTreeRows::RowId Top(const std::string& caption) const {
    for (auto row : tree_.Children(MemoryTreeRows::kNoRow)) {
      if (tree_.Row(row)->caption == caption) return row;
    }
    return MemoryTreeRows::kNoRow;
  }

  EngineData model_;
  DashboardFacts facts_;
  VListViewHandler handler_{nullptr, nullptr};
  test::RecordingRichTextSink devices_;
  test::RecordingRichTextSink users_;
  MemoryTreeRows tree_;
};

TEST_F(DashboardFillTest, HeadlinesFollowTheStateOfTheDatabase) {
  struct Case {
    const char* what;
    bool mounted;
    bool initialScan;
    bool engineRunning;
    bool bothInstalled;
    std::string status;
    std::string headline;
  };
  const Case cases[] = {
      {"not mounted", false, false, false, false, "", "Database not mounted"},
      {"preparing", false, true, false, false, "", "The database is being prepared"},
      {"populating", true, true, true, true, "Scanning", "Please wait. The database is being populated. (Scanning)"},
      {"waiting for the service", true, true, false, true, "",
       "Please wait for the service to start database population."},
      {"no services", true, true, false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    facts_.mounted = c.mounted;
    facts_.initialScan = c.initialScan;
    facts_.engineRunning = c.engineRunning;
    facts_.bothServicesInstalled = c.bothInstalled;
    facts_.engineStatus = [&c] { return c.status; };
    const DashboardContent content = Fill();
    EXPECT_EQ(content.wizardHeadline, c.headline);
    // Without a populated database nothing but the headline is shown.
    EXPECT_EQ(content.deviceHeadline, "Devices");
    EXPECT_EQ(content.userHeadline, "Users");
    EXPECT_FALSE(content.counts.has_value());
    EXPECT_EQ(tree_.Size(), 0u);
    EXPECT_TRUE(users_.Lines().empty());
  }
  // Only the preparation writes the device text.
  std::vector<std::string> lines;
  for (const auto& line : devices_.Lines()) lines.push_back(line.text);
  EXPECT_TRUE(devices_.Lines().empty());
  facts_ = {};
  facts_.initialScan = true;
  Fill();
  for (const auto& line : devices_.Lines()) lines.push_back(line.text);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "\n\nPlease wait", "Quorvantis will scan the network and prepare the database.",
                       "\nThis may take a few minutes, depending on the size and complexity of the network."}));
  EXPECT_TRUE(devices_.Lines()[0].style.bold);
}

TEST_F(DashboardFillTest, PopulatedDatabaseShowsCountsAndPageTexts) {
  model_.FindNode(nullptr, 3, false)->basic.loggedOnUserId = 10;
  model_.FindNode(nullptr, 1, false)->basic.openEvents = 2;
  const DashboardContent content = Fill();
  EXPECT_EQ(content.wizardHeadline, "");
  EXPECT_EQ(content.deviceHeadline, "3 devices online");
  EXPECT_EQ(content.userHeadline, "2 users online");
  EXPECT_EQ(content.devicesStatus, "3 devices online. 1 device offline. ");
  ASSERT_TRUE(content.counts.has_value());
  EXPECT_EQ(content.usersStatus, "2 users online on 1 device. 1 user offline. ");
  // The summaries went into the two rich texts (the caller cleared them).
  EXPECT_EQ(devices_.Clears(), 1);
  EXPECT_EQ(users_.Clears(), 1);
  ASSERT_FALSE(devices_.Lines().empty());
  EXPECT_EQ(devices_.Lines()[0].text, "2 monitoring events on 1 devices");
  EXPECT_TRUE(users_.Lines().empty());  // nothing to tell of users without details
}

TEST_F(DashboardFillTest, MonitoringEventsShowCountRangeResponsesAndOldestEvent) {
  AddMonitor(1, 40);
  AddMonitor(2, 70);
  AddEvent(1, kMonitorKindPort, Day(2026, 12, 10));
  AddEvent(2, kMonitorKindPort, Day(2026, 12, 8), kEventFlagResponded);
  // A notification counts towards neither the range nor the oldest event.
  AddEvent(1, kEventKindNotification, Day(2026, 1, 1));
  // An event whose monitor is gone has severity 0: not counted.
  AddEvent(9, kMonitorKindPort, Day(2026, 12, 12), kEventFlagResponded);
  model_.openEventCount = 3;
  Fill();
  const auto top = Top("Monitoring events");
  ASSERT_NE(top, MemoryTreeRows::kNoRow);
  EXPECT_EQ(tree_.Row(top)->secondText, "3");
  EXPECT_EQ(tree_.Row(top)->flags, 0x1401);
  EXPECT_EQ(Rows(top), (std::vector<std::string>{"Severity range=From 40 to 70", "Responses triggered=2",
                                                 "Oldest event=2026-12-08"}));
  EXPECT_EQ(tree_.Row(tree_.Children(top)[0])->flags, 0x0001);
  // The whole tree is expanded.
  EXPECT_NE(std::find(tree_.expanded.begin(), tree_.expanded.end(), top), tree_.expanded.end());
}

TEST_F(DashboardFillTest, EventCountDecidesTheMonitoringEventsRow) {
  // No open event: no row, even with triggered responses.
  AddMonitor(1, 40);
  AddEvent(1, kMonitorKindPort, Day(2026, 12, 10), kEventFlagResponded);
  model_.openEventCount = 0;
  Fill();
  EXPECT_EQ(Top("Monitoring events"), MemoryTreeRows::kNoRow);

  // Only notifications of the system (no monitor): the row shows the count
  // but neither the range nor the oldest event.
  model_.Events().clear();
  AddEvent(0, kMonitorKindPort, Day(2026, 12, 10));
  AddEvent(0, kMonitorKindPort, Day(2026, 12, 11));
  model_.openEventCount = 2;
  Fill();
  const auto top = Top("Monitoring events");
  ASSERT_NE(top, MemoryTreeRows::kNoRow);
  EXPECT_EQ(tree_.Row(top)->secondText, "2");
  EXPECT_TRUE(Rows(top).empty());
}

TEST_F(DashboardFillTest, DeadlinesNotificationsAndNewerRevisionRows) {
  DynamicData* device = model_.FindNode(nullptr, 2, false);
  device->taskDeadline = Day(2026, 12, 20);
  DynamicData* user = model_.FindNode(nullptr, 11, true);
  user->taskDeadline = Day(2026, 12, 24);
  user->taskUserId = 10;
  AddEvent(0, kEventKindNotification, Day(2026, 12, 1));
  AddEvent(0, kEventKindNotification, Day(2026, 12, 2), kEventFlagHandled);  // handled: not open
  facts_.newerRevision = true;
  facts_.databaseVersion = 0x3000A;
  Fill();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Task deadlines", "Notifications", "Newer database revision"}));
  const auto deadlines = tree_.Children(Top("Task deadlines"));
  ASSERT_EQ(deadlines.size(), 2u);
  // Devices first: flags 0; users underlined; each row carries its record.
  EXPECT_EQ(tree_.Row(deadlines[0])->caption, "dev2");
  EXPECT_EQ(tree_.Row(deadlines[0])->secondText, "2026-12-20, 09:30");
  EXPECT_EQ(tree_.Row(deadlines[0])->flags, 0);
  EXPECT_EQ(tree_.Row(deadlines[0])->id, 2);
  EXPECT_EQ(tree_.Row(deadlines[1])->secondText,
            "2026-12-24, 09:30 - Assigned to " + model_.NodeNameWithDomain(model_.FindNode(nullptr, 10, true), true));
  EXPECT_EQ(tree_.Row(deadlines[1])->flags, kDashboardUserDeadline);
  EXPECT_EQ(tree_.Row(deadlines[1])->id, 11);
  EXPECT_EQ(tree_.Row(Top("Notifications"))->secondText, "1");
  EXPECT_EQ(tree_.Row(Top("Newer database revision"))->secondText,
            "The database (rev 3.10) is newer than the current version of Quorvantis (rev 3.8 compliant");
}

TEST_F(DashboardFillTest, CountsTextCountsWhatTheDatabaseHoldsAndNamesNotificationsOnlyWhenOpen) {
  model_.openEventCount = 4;
  const DashboardCounts counts = GatherDashboardCounts(model_);
  EXPECT_EQ(DashboardCountsText(model_, counts),
            "\rDomains: 2\rDevices: 4 (3 online)\rUsers: 3 (2 online)\r\rEvents: 4");
  AddEvent(0, kEventKindNotification, Day(2026, 12, 1));
  EXPECT_EQ(DashboardCountsText(model_, counts).substr(DashboardCountsText(model_, counts).find("Events")),
            "Events: 4\rNotifications: 1");
}

TEST_F(DashboardFillTest, EveryPlaceCountsUsersAndDomainsFromOneCount) {
  // Every user was seen in the last scan but answers no ping now: offline
  // in its rows, and so in every count.
  for (DynamicData* user = model_.FirstUser(); user != nullptr; user = user->Next()) {
    user->lastSeen = TimeTag::FromRaw(model_.store.lastScanTimeTag);
    user->basic.pingResult = 0x8000;
  }
  console::UserCounters users;
  const DashboardContent content = FillDashboardContent(model_, facts_, handler_, devices_, users_, tree_, &users);
  EXPECT_EQ(users.online, 0);
  EXPECT_EQ(users.offline, 3);
  EXPECT_EQ(content.userHeadline, "0 users online");
  EXPECT_EQ(content.usersStatus, "0 users online on 0 devices. 3 users offline. ");
  ASSERT_TRUE(content.counts.has_value());
  EXPECT_EQ(content.counts->stats[17], 0);
  EXPECT_EQ(content.counts->stats[22], 3);
  // The domains are counted once each, whatever the users' state: the
  // default device domain with its online devices and the default user
  // domain without.
  const std::string countsText = DashboardCountsText(model_, *content.counts);
  EXPECT_EQ(countsText, "\rDomains: 2\rDevices: 4 (3 online)\rUsers: 3 (0 online)\r\rEvents: 0");
  // The domains window counts a user the same way.
  console::DomainStatistics stats;
  GatherAllDomainStatistics(model_, &stats);
  EXPECT_EQ(stats[17], 0);
  EXPECT_EQ(stats[22], 3);
}

}  // namespace
}  // namespace qv
