// The "Device usage" and "User tracking" rules of the user information
// window: the device lists, the walk along a user's chain of history heads
// (read through a reader over crafted heads) and the periods it gives.
#include "console/information/user_timeline.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/row_tree.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

using test::Day;

constexpr uint16_t kOnline = 0x1004;
constexpr uint32_t kUser = 50;

// A device head naming `user` from `start` to `end` on device `device`.
DynamicDataBasic Head(uint32_t device, TimeTag start, TimeTag end, uint32_t user = kUser) {
  DynamicDataBasic head;
  head.created = start;
  head.recorded = end;
  head.deviceType = 1;
  head.recordId = device;
  head.loggedOnUserId = user;
  return head;
}

class UserTimelineTest : public ::testing::Test {
 protected:
  UserTimelineTest() {
    for (const auto& [id, name] : {std::pair<uint32_t, const char*>{1, "pc-01"}, {2, "pc-02"}, {3, "pc-03"}}) {
      DynamicData* device = model.AppendNode(test::MakeNode(1, id, name, -1));
      device->basic.pingResult = kOnline;
    }
    user = model.AppendNode(test::MakeNode(0, kUser, "anna", -2));
    model.store.lastScanTimeTag = Day(20).Raw();
    reader = [this](uint64_t at, DynamicDataBasic& head) {
      ++reads;
      const auto found = heads.find(at);
      if (found == heads.end()) return false;
      head = found->second;
      return true;
    };
  }
  // Stores the heads oldest first at the given locators, each linking to
  // the one before it, and links the user to the newest.
  void Chain(const std::vector<std::pair<uint64_t, DynamicDataBasic>>& chain) {
    uint64_t previous = 0;
    for (auto [at, head] : chain) {
      head.userTrackingLocator = previous;
      heads[at] = head;
      previous = at;
    }
    user->basic.userTrackingLocator = previous;
    user->trackingCount = static_cast<uint32_t>(chain.size());
  }
  UserTimelineEntries Load(TimeTag from = Day(1)) { return LoadUserTimelineEntries(model, kUser, from, reader); }
  // Device rows, then the periods: "device: from -> to (seconds)".
  std::vector<std::string> Build(const UserTimelineEntries& entries, TimeTag from = Day(1), TimeTag to = Day(25),
                                 UserTimelineResult* out = nullptr) {
    RowTree tree;
    FillTimelineDevices(tree, UsedDevices(model, {1, 2, 3}, kUser));
    const UserTimelineResult result = BuildUserTimeline(tree, entries, *user, {from, to, Day(20)});
    if (out != nullptr) *out = result;
    std::vector<std::string> lines;
    for (const TreeRowTree::RowId device : tree.Children(TreeRowTree::kNoRow)) {
      for (const TreeRowTree::RowId row : tree.Children(device)) {
        const TreeRowRecord& r = *tree.Row(row);
        if (r.flags == kTimelineTotalFlags) {
          lines.push_back(tree.Row(device)->caption + " total " + (*r.strings)[0]);
        } else {
          lines.push_back(tree.Row(device)->caption + ": " + (*r.strings)[1] + " -> " + (*r.strings)[2] + " (" +
                          std::to_string(r.id) + ")");
        }
      }
    }
    return lines;
  }

  EngineData model;
  DynamicData* user = nullptr;
  std::map<uint64_t, DynamicDataBasic> heads;
  UserHeadReader reader;
  int reads = 0;
};

TEST_F(UserTimelineTest, DeviceListsMarkWhereTheUserIsLoggedOn) {
  model.FindNode(nullptr, 2, false)->basic.loggedOnUserId = kUser;
  model.FindNode(nullptr, 3, false)->basic.pingResult = 0x8000;
  // Device 9 is gone: it is in no list.
  const std::vector<UsedDevice> devices = UsedDevices(model, {3, 9, 2, 1, 2}, kUser);
  ASSERT_EQ(devices.size(), 3u);
  RowTree usage;
  const TreeRowTree::RowId current = FillDeviceUsage(usage, devices);
  const std::vector<TreeRowTree::RowId> roots = usage.Children(TreeRowTree::kNoRow);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(usage.Row(roots[0])->caption, "Currently used devices");
  EXPECT_EQ(usage.Row(roots[1])->flags, kUsageRootFlags);
  ASSERT_EQ(usage.Children(current).size(), 1u);
  EXPECT_EQ(usage.Row(usage.Children(current)[0])->caption, "pc-02");
  std::vector<std::string> used;
  for (const TreeRowTree::RowId row : usage.Children(roots[1])) {
    used.push_back(usage.Row(row)->caption + "/" + std::to_string(usage.Row(row)->flags));
  }
  EXPECT_EQ(used, (std::vector<std::string>{"pc-01/256", "pc-02 [Logged in]/256", "pc-03/1024"}));

  RowTree timeline;
  FillTimelineDevices(timeline, devices);
  std::vector<uint16_t> flags;
  for (const TreeRowTree::RowId row : timeline.Children(TreeRowTree::kNoRow)) flags.push_back(timeline.Row(row)->flags);
  EXPECT_EQ(flags, (std::vector<uint16_t>{0x1001, 0x1101, 0x1401}));
}

TEST_F(UserTimelineTest, PeriodsMergeTotalAndEndNow) {
  Chain({{100, Head(1, Day(5), Day(6))},
         {200, Head(1, Day(6), Day(7))},  // adjoins the one before: one period
         {300, Head(2, Day(8), Day(8, 10))},
         {400, Head(1, Day(9), Day(9, 12))}});
  // Logged on to pc-03 now; the session ends at the last scan: "Now".
  DynamicData* pc3 = model.FindNode(nullptr, 3, false);
  pc3->basic.loggedOnUserId = kUser;
  pc3->basic.created = Day(19);
  pc3->basic.recorded = Day(20);
  user->devicesInUse = 1;
  const UserTimelineEntries entries = Load();
  EXPECT_EQ(entries.heads.size(), 5u);
  EXPECT_EQ(entries.currentSessions, 1);
  EXPECT_FALSE(entries.otherUser);
  UserTimelineResult result;
  EXPECT_EQ(Build(entries, Day(1), Day(25), &result),
            (std::vector<std::string>{"pc-01: 2026-03-05, 08:00 -> 2026-03-07, 08:00 (172800)",
                                      "pc-01: 2026-03-09, 08:00 -> 2026-03-09, 12:00 (14400)",
                                      "pc-01 total 2d. 4h. ", "pc-02: 2026-03-08, 08:00 -> 2026-03-08, 10:00 (7200)",
                                      "pc-02 total 2h. ", "pc-03: 2026-03-19, 08:00 -> Now (86400)",
                                      "pc-03 total 1d. "}));
  EXPECT_EQ(result.boxCaption, "Timeline. 5 out of 5 records shown");
  EXPECT_EQ(result.combinedSeconds, 172800 + 14400 + 7200 + 86400);
}

TEST_F(UserTimelineTest, TheFilterHidesAnEntryStartingAtItsStart) {
  Chain({{100, Head(1, Day(5), Day(6))}, {200, Head(2, Day(8), Day(9))}});
  // The walk reads back to the first head that starts at or before the
  // filter start; the fill shows only entries strictly inside it.
  const UserTimelineEntries entries = Load(Day(8));
  EXPECT_EQ(entries.heads.size(), 1u);
  EXPECT_EQ(entries.reads, 1u);
  EXPECT_EQ(Build(entries, Day(8)), std::vector<std::string>{});
  EXPECT_EQ(Build(Load(Day(4)), Day(4), Day(7)),
            (std::vector<std::string>{"pc-01: 2026-03-05, 08:00 -> 2026-03-06, 08:00 (86400)", "pc-01 total 1d. "}));
}

// The walk tested only the locator's low 31 bits: a head stored where those
// bits are 0 ended it early. The whole locator counts now.
TEST_F(UserTimelineTest, ALocatorWithLowBitsZeroIsFollowed) {
  const uint64_t high = 0x0000000100000000ull;  // low 32 bits 0
  const uint64_t bit31 = 0x0000000280000000ull;  // low 31 bits 0
  Chain({{high, Head(1, Day(5), Day(6))}, {bit31, Head(2, Day(7), Day(8))}, {300, Head(3, Day(9), Day(10))}});
  const UserTimelineEntries entries = Load();
  ASSERT_EQ(entries.heads.size(), 3u);
  EXPECT_EQ(entries.heads.front().recordId, 1u);
}

// A chain that links back was bounded only by the history count; a head read
// before ends the walk now, and so does a head that does not read.
TEST_F(UserTimelineTest, LoopsAndUnreadableHeadsEndTheWalkQuietly) {
  Chain({{100, Head(1, Day(5), Day(6))}, {200, Head(2, Day(7), Day(8))}});
  heads[100].userTrackingLocator = 200;  // the oldest links back to the newest
  user->trackingCount = 1000;
  UserTimelineEntries entries = Load();
  EXPECT_EQ(entries.heads.size(), 2u);
  EXPECT_EQ(entries.reads, 2u);
  EXPECT_FALSE(entries.otherUser);

  heads[100].userTrackingLocator = 999;  // no head there
  entries = Load();
  EXPECT_EQ(entries.heads.size(), 2u);
  EXPECT_EQ(entries.reads, 3u);

  // The history count still bounds the walk.
  user->trackingCount = 1;
  EXPECT_EQ(Load().heads.size(), 1u);
}

TEST_F(UserTimelineTest, AnotherUsersHeadEndsTheWalkKeepingWhatWasRead) {
  Chain({{100, Head(1, Day(5), Day(6))}, {200, Head(2, Day(7), Day(8), 77)}, {300, Head(3, Day(9), Day(10))}});
  const UserTimelineEntries entries = Load();
  EXPECT_TRUE(entries.otherUser);
  ASSERT_EQ(entries.heads.size(), 1u);
  EXPECT_EQ(entries.heads.front().recordId, 3u);
  // A head that names no user ends it without a message (and is dropped).
  Chain({{100, Head(1, Day(5), Day(6))}, {200, Head(2, Day(7), Day(8), 0)}, {300, Head(3, Day(9), Day(10))}});
  const UserTimelineEntries quiet = Load();
  EXPECT_FALSE(quiet.otherUser);
  EXPECT_EQ(quiet.heads.size(), 1u);
}

TEST_F(UserTimelineTest, AHeadOfADeviceGoneIsNotShown) {
  Chain({{100, Head(9, Day(5), Day(6))}, {200, Head(2, Day(7), Day(8))}});
  EXPECT_EQ(Build(Load()),
            (std::vector<std::string>{"pc-02: 2026-03-07, 08:00 -> 2026-03-08, 08:00 (86400)", "pc-02 total 1d. "}));
}

TEST_F(UserTimelineTest, TheGraphSourceByOptions) {
  model.store.engineOptions &= ~kEngineOptionPerNodeFolders;
  user->optionsB &= ~kDdOptionBGraphs;
  EXPECT_EQ(UserGraphSourceOf(model, *user, "/x").caption, "Logons and used devices (disabled)");
  model.store.engineOptions |= kEngineOptionPerNodeFolders;
  EXPECT_EQ(UserGraphSourceOf(model, *user, "/x").file, "");
  user->optionsB |= kDdOptionBGraphs;
  EXPECT_EQ(UserGraphSourceOf(model, *user, "/x").file, "/x/UserStatistics.ys3");
  EXPECT_EQ(UserGraphSourceOf(model, *user, "").file, "");
}

}  // namespace
}  // namespace qv
