// The entries of the "Usage tracking" page over crafted history heads.
#include "console/information/device_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "console/framework/row_tree.h"
#include "console/information/date_menu.h"
#include "console/information/device_history.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

using test::Day;
using test::IdentityHead;
using test::StateHead;

constexpr uint16_t kOnline = 0x1004;  // 4 ms, one attempt
constexpr uint16_t kOffline = 0x8000;

class TimelineTest : public ::testing::Test {
 protected:
  TimelineTest() {
    device = model.AppendNode(test::MakeNode(1, 1, "pc-01", -1));
    host = model.AppendNode(test::MakeNode(3, 7, "vm-host", -1));
    user = model.AppendNode(test::MakeNode(0, 50, "anna", -2));
    user->SetDescription("Anna Berg");
    user->flags |= kDdUserInDirectory;
    reader.state = [this](uint64_t at, DynamicDataBasic& head) {
      const auto found = states.find(at);
      if (found == states.end()) return false;
      head = found->second;
      return true;
    };
    reader.identity = [this](uint64_t at, DynamicDataPlus& head) {
      const auto found = identities.find(at);
      if (found == identities.end()) return false;
      head = found->second;
      return true;
    };
  }

  // The device's history: heads oldest first, then the live parts.
  void SetHistory(std::vector<DynamicDataBasic> older, DynamicDataBasic live, std::vector<DynamicDataPlus> olderIds,
                  DynamicDataPlus liveId) {
    states.clear();
    identities.clear();
    uint64_t previous = 0;
    for (DynamicDataBasic& head : older) {
      head.trackingLocator = previous;
      previous = 0x1000 + states.size();
      states[previous] = head;
    }
    live.recordId = 1;
    live.trackingLocator = previous;
    previous = 0;
    for (DynamicDataPlus& head : olderIds) {
      head.trackingLocator = previous;
      previous = 0x2000 + identities.size();
      identities[previous] = head;
    }
    liveId.trackingLocator = previous;
    device->basic = live;
    device->plus = liveId;
    device->trackingCount = static_cast<uint32_t>(older.size() + olderIds.size());
  }

  // The tree as "depth flags caption=value" lines, top down.
  std::vector<std::string> Show(bool differential, TimeTag start = Day(1, 0), TimeTag end = Day(28)) {
    history = std::make_unique<DeviceHistory>(reader);
    history->Load(device, 1, start, DeviceHistory::kLoadHeads);
    tree.Clear();
    dates.Clear();
    result = BuildTimeline(*history, *device, model, {start, end, differential}, tree, dates);
    std::vector<std::string> lines;
    const auto walk = [&](const auto& self, TreeRowTree::RowId parent, int depth) -> void {
      for (const TreeRowTree::RowId row : tree.Children(parent)) {
        const TreeRowRecord& r = *tree.Row(row);
        char flags[8];
        std::snprintf(flags, sizeof flags, "%04x", r.flags);
        lines.push_back(std::to_string(depth) + " " + flags + " " + r.caption + (r.secondText.empty() ? "" : "=" + r.secondText));
        self(self, row, depth + 1);
      }
    };
    walk(walk, TreeRowTree::kNoRow, 0);
    return lines;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The top-level rows only.
  std::vector<std::string> Entries(const std::vector<std::string>& lines) {
    std::vector<std::string> top;
    for (const std::string& line : lines) {
      if (line.rfind("0 ", 0) == 0) top.push_back(line.substr(2));
    }
    return top;
  }

  EngineData model;
  DynamicData* device = nullptr;
  DynamicData* host = nullptr;
  DynamicData* user = nullptr;
  std::map<uint64_t, DynamicDataBasic> states;
  std::map<uint64_t, DynamicDataPlus> identities;
  HistoryHeadReader reader;
  std::unique_ptr<DeviceHistory> history;
  RowTree tree;
  DateMenu dates;
  TimelineResult result;
};

TEST_F(TimelineTest, ADeviceWithoutHistoryShowsItsLiveState) {
  SetHistory({}, StateHead(Day(5), Day(5), kOnline), {}, IdentityHead(Day(5), 0x0A000001));
  device->firstSeen = Day(5);
  std::vector<std::string> lines = Show(false);
  EXPECT_EQ(Entries(lines), (std::vector<std::string>{"1001 2026-03-05, 08:00 to now [First record]"}));
  EXPECT_EQ(result.boxCaption, "Timeline - From 2026-03-05, 08:00");
  EXPECT_EQ(result.statusText, "1 entries shown");
  EXPECT_EQ(dates.ItemCount(), 1u);
  EXPECT_EQ(dates.Months()[0].items[0].caption, "2026-03-05, 08:00 -> ");

  // Offline now: an "Offline" row on top, the entry ends at the last answer.
  device->basic.pingResult = kOffline;
  device->lastSeen = Day(6);
  device->firstSeen = Day(2);
  lines = Show(false);
  EXPECT_EQ(Entries(lines), (std::vector<std::string>{"0401 Offline", "1001 2026-03-05, 08:00 to 2026-03-06, 08:00"}));
}

// A database in its first scan cycle: the live heads have no start yet.
// The first-seen date stands in; without it the entry names only its end,
// and no date item is filed under a month of the unset date.
TEST_F(TimelineTest, LiveHeadsWithoutAStartOfAFirstCycle) {
  const struct {
    TimeTag firstSeen;
    uint16_t ping;
    TimeTag lastSeen;
    const char* entry;
    const char* box;
    std::size_t dateItems;
  } cases[] = {
      {TimeTag(), kOnline, TimeTag(), "1001 Now", "Timeline", 0},
      {TimeTag(), kOffline, Day(6), "1001 Until 2026-03-06, 08:00", "Timeline", 0},
      {Day(5), kOnline, TimeTag(), "1001 2026-03-05, 08:00 to now [First record]", "Timeline - From 2026-03-05, 08:00", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    SetHistory({}, StateHead(TimeTag(), TimeTag(), c.ping), {}, IdentityHead(TimeTag(), 0x0A000001));
    device->firstSeen = c.firstSeen;
    device->lastSeen = c.lastSeen;
    const std::vector<std::string> entries = Entries(Show(false));
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), c.entry);
    EXPECT_EQ(result.boxCaption, c.box);
    EXPECT_EQ(dates.ItemCount(), c.dateItems);
    for (const DateMenu::Month& month : dates.Months()) {
      EXPECT_EQ(month.caption.find("1899"), std::string::npos) << month.caption;
      for (const DateMenu::Item& item : month.items) EXPECT_EQ(item.caption.rfind(" -> ", 0), std::string::npos);
    }
  }
}

TEST_F(TimelineTest, TheFilterStartIsRaisedToTheFirstScan) {
  EXPECT_EQ(TimelineFilterStart(Day(1), Day(3)), Day(3));
  EXPECT_EQ(TimelineFilterStart(Day(4), Day(3)), Day(4));
  EXPECT_EQ(TimelineFilterStart(Day(4), TimeTag()), Day(4));  // no first scan yet
}

TEST_F(TimelineTest, DifferentialEntriesListOnlyWhatChanged) {
  device->flags |= kDdTrackCpuLoad;
  DynamicDataBasic day1 = StateHead(Day(1), Day(2), kOnline, 50);
  day1.SetCpuLoad(10);
  DynamicDataBasic day2 = StateHead(Day(2), Day(3), 0x2009, 50);  // two attempts now
  day2.SetCpuLoad(10);
  DynamicDataBasic live = StateHead(Day(3), Day(3), 0x2009, 0);
  live.SetCpuLoad(30);
  SetHistory({day1, day2}, live, {IdentityHead(Day(1), 0x0A000001)}, IdentityHead(Day(2), 0x0A000002, 8192));

  std::vector<std::string> lines = Show(true);
  EXPECT_EQ(Entries(lines), (std::vector<std::string>{"1001 2026-03-03, 08:00 to now",
                                                      "1001 2026-03-02, 08:00 to 2026-03-03, 08:00",
                                                      "1001 2026-03-01, 08:00 to 2026-03-02, 08:00"}));
  // The newest lists the user and the load, underlined.
  const std::vector<std::string> newest(lines.begin() + 1, lines.begin() + 3);
  EXPECT_EQ(newest, (std::vector<std::string>{"1 0004 User=[No user]", "1 0004 CPU Load=30%"}));
  // The middle one: ping attempts, address and memory.
  EXPECT_TRUE(Has(lines, "1 0004 Ping=9ms (2 attempts)"));
  EXPECT_TRUE(Has(lines, "1 0004 IP address=10.0.0.2"));
  EXPECT_TRUE(Has(lines, "1 0004 Memory=8192 MB"));
  // The oldest lists every row, none marked.
  EXPECT_TRUE(Has(lines, "1 0000 Device type=Computer"));
  EXPECT_TRUE(Has(lines, "1 0000 User=Anna Berg (anna)"));
  const DomainWorkGroup* domain = model.FindDomain(-1);
  EXPECT_TRUE(Has(lines, "1 0000 Domain=" + (domain != nullptr ? domain->Name() : std::string("Unknown"))));
  EXPECT_TRUE(Has(lines, "1 0000 CPU Load=10%"));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" 0004 ") != std::string::npos; }),
            5);
  EXPECT_EQ(result.statusText, "3 entries shown");

  // Without the mode every entry lists every row; the changed ones carry
  // the change colours.
  lines = Show(false);
  EXPECT_TRUE(Has(lines, "1 2100 User=[No user]"));
  EXPECT_TRUE(Has(lines, "1 0000 Device type=Computer"));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l == "1 0000 Device type=Computer"; }),
            3);
}

TEST_F(TimelineTest, OfflinePeriodsAreCountedButNotListed) {
  const std::vector<DynamicDataBasic> older = {StateHead(Day(1), Day(2), kOnline), StateHead(Day(2), Day(4), kOffline),
                                               StateHead(Day(4), Day(6), kOnline)};
  SetHistory(older, StateHead(Day(6), Day(6), kOnline), {}, IdentityHead(Day(1), 1));
  const std::vector<std::string> lines = Show(true);
  // The offline period adds no entry; the device was away before day 4.
  EXPECT_EQ(Entries(lines), (std::vector<std::string>{"1001 2026-03-06, 08:00 to now",
                                                      "1001 2026-03-04, 08:00 to 2026-03-06, 08:00", "0401 Offline",
                                                      "1001 2026-03-01, 08:00 to 2026-03-02, 08:00"}));
  EXPECT_EQ(result.count, 4);
  EXPECT_EQ(result.statusText, "4 entries shown");
}

TEST_F(TimelineTest, PeriodsOutsideTheFilterAreSkippedButTheFirstIsAlwaysShown) {
  const std::vector<DynamicDataBasic> older = {StateHead(Day(1), Day(2), kOnline), StateHead(Day(2), Day(3), kOnline),
                                               StateHead(Day(3), Day(4), kOnline)};
  SetHistory(older, StateHead(Day(4), Day(4), kOnline), {}, IdentityHead(Day(1), 1));
  // From noon of day 2 to day 4: the oldest period read is shown all the
  // same, the one that starts before noon and the one that starts at the
  // end are not. (The period skipped leaves a gap that reads as offline.)
  std::vector<std::string> lines = Show(false, Day(2, 12), Day(4));
  EXPECT_EQ(Entries(lines), (std::vector<std::string>{"1001 2026-03-03, 08:00 to 2026-03-04, 08:00", "0401 Offline",
                                                      "1001 2026-03-01, 08:00 to 2026-03-02, 08:00"}));
  EXPECT_EQ(result.boxCaption, "Timeline - From 2026-03-01, 08:00");
  EXPECT_EQ(result.count, 2);
}

TEST_F(TimelineTest, RowsOfVirtualServersPeripheralsRolesAndErrors) {
  device->auditSelection = kAuditServer;
  DynamicDataBasic older = StateHead(Day(1), Day(2), kOnline, 99);  // a user no longer in the model
  older.serverTypes = 1u << 26;
  older.hardwareBits = 0x3;  // floppy, USB
  older.auditError = 15;
  older.devicesUsed = 2;
  DynamicDataBasic live = StateHead(Day(2), Day(2), kOnline, 0);
  live.serverTypes = (1u << 26) | kSvTypeSqlServer;
  live.hardwareBits = 0x2 | 0x40 | 0x400;  // USB, antivirus, antispyware
  live.devicesUsed = 2;
  DynamicDataPlus oldId = IdentityHead(Day(1), 1);
  oldId.identity.objectId.SetNumber(7);  // the host's id
  oldId.identity.ieVersion = 0x80;
  DynamicDataPlus liveId = IdentityHead(Day(1), 1);
  liveId.identity.objectId.SetNumber(7);
  SetHistory({older}, live, {}, liveId);
  identities.clear();
  device->plus = oldId;  // one identity all along
  std::vector<std::string> lines = Show(false);
  EXPECT_TRUE(Has(lines, "1 0000 Virtual server=Host: vm-host")) << testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "1 0000 User=[User deleted]"));
  EXPECT_TRUE(Has(lines, "1 0000 Peripherals"));
  EXPECT_TRUE(Has(lines, "2 0002 Floppy drive"));
  EXPECT_TRUE(Has(lines, "1 0401 Error=" + DynamicData::AuditErrorText(15)));
  EXPECT_TRUE(Has(lines, "1 2401 Error cleared"));  // the change's background on the error flags
  EXPECT_TRUE(Has(lines, "1 0000 User sessions=2"));
  EXPECT_TRUE(Has(lines, "1 0000 Internet Explorer=" + oldId.identity.InternetExplorerVersion()));
  EXPECT_FALSE(Has(lines, "1 0000 CPU Load=unknown")) << "the device does not track its load";
  // The live entry: security products with the changed bits marked, roles.
  EXPECT_TRUE(Has(lines, "1 2100 Security products"));
  EXPECT_TRUE(Has(lines, "2 2102 AntiVirus"));
  EXPECT_TRUE(Has(lines, "2 2102 AntiSpyWare"));
  EXPECT_TRUE(Has(lines, "1 2100 Device roles (2)"));

  // The host unknown, the maker from a virtual machine's address.
  device->plus.identity.objectId.Clear();
  device->plus.identity.objectId.Set(0x000C29AABBCCull);  // a VMware address
  lines = Show(true);
  EXPECT_TRUE(Has(lines, "1 0000 Virtual server=Host: Unknown")) << testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "2 0000 Provider=VMware"));
}

}  // namespace
}  // namespace qv
