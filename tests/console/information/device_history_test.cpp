// The history heads of a device as the window reads them through the mount
// thread of a mounted database, and the walk over their periods.
#include "console/information/device_history.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "tests/console/information/device_fixture.h"

namespace qv {
namespace {

using test::Day;
using test::IdentityHead;
using test::StateHead;

constexpr uint16_t kOnline = 0x1004;
constexpr uint16_t kOffline = 0x8000;

class DeviceHistoryTest : public test::DeviceDatabaseFixture {
 protected:
  DeviceHistoryTest() {
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(2, "pc-02", 1, 0xFFFF));
  }
  // Three days of state and identity heads before the live state of day 4.
  test::StoredHistory ThreeDays() {
    test::StoredHistory history;
    for (int d = 1; d <= 3; ++d) {
      history.states.push_back(StateHead(Day(d), Day(d + 1), kOnline, 100 + static_cast<uint32_t>(d)));
      history.identities.push_back(IdentityHead(Day(d), 0x0A000000u + static_cast<uint32_t>(d)));
    }
    history.liveState = StateHead(Day(4), Day(4), kOnline, 104);
    history.liveIdentity = IdentityHead(Day(4), 0x0A000004u);
    return history;
  }
  const DynamicData& Device(uint32_t id) {
    EngineData& model = *settings->Model();
    return *model.FindNode(model.FirstDevice(), id, false);
  }
  // The periods of the walk as "start-end" days of March ("open" for none).
  static std::vector<std::string> Periods(DeviceHistory& history) {
    std::vector<std::string> periods;
    history.ResetCursor();
    TimeTag from, to;
    for (int guard = 0; guard < 100; ++guard) {
      const int step = history.NextStep(from, to);
      if (step < 0) break;
      const auto day = [](TimeTag t) { return std::to_string(t.Decode().ToCivil()->day); };
      periods.push_back(day(from) + "-" + (step == 0 ? std::string("open") : day(to)));
    }
    return periods;
  }
};

TEST_F(DeviceHistoryTest, HeadsAreReadOnceAndOnlyAsFarBackAsAsked) {
  WriteDatabase();
  StoreHistory("pc-01", ThreeDays());
  Mount();
  DeviceHistory history(HistoryHeadReader::Of(*settings));
  std::vector<uint32_t> users;
  // From day 3: the state head that ends after it (day 3) and the one
  // before it that ends on day 3 itself; the identity head starting day 3.
  history.Load(&Device(1), 1, Day(3), DeviceHistory::kLoadHeads, &users);
  EXPECT_EQ(history.States().size(), 3u);
  EXPECT_EQ(history.Identities().size(), 2u);
  EXPECT_EQ(history.Reads(), 3u);
  EXPECT_EQ(users, (std::vector<uint32_t>{104, 103, 102}));
  EXPECT_NE(history.States().front().recordId & DeviceHistory::kHistoryMark, 0u) << "heads read are marked";
  EXPECT_EQ(history.States().back().recordId & DeviceHistory::kHistoryMark, 0u) << "the live head is not";

  // A later date reads nothing; an earlier one only the missing heads.
  history.Load(&Device(1), 1, Day(4), DeviceHistory::kLoadHeads);
  EXPECT_EQ(history.Reads(), 3u);
  history.Load(&Device(1), 1, Day(1), DeviceHistory::kLoadHeads);
  EXPECT_EQ(history.Reads(), 6u);
  EXPECT_EQ(history.States().size(), 4u);
  EXPECT_EQ(history.Identities().size(), 4u);
  EXPECT_EQ(history.States().front().loggedOnUserId, 101u);
  EXPECT_EQ(Periods(history), (std::vector<std::string>{"1-2", "2-3", "3-4", "4-open"}));
  // Without option bit 0 nothing is read.
  DeviceHistory idle(HistoryHeadReader::Of(*settings));
  idle.Load(&Device(1), 1, Day(1), 0);
  EXPECT_EQ(idle.Reads(), 0u);
  EXPECT_TRUE(idle.States().empty());

  // Another device (without history) drops the cache.
  history.Load(&Device(2), 2, Day(1), DeviceHistory::kLoadHeads);
  EXPECT_EQ(history.States().size(), 1u);
  EXPECT_EQ(history.Identities().size(), 1u);
  EXPECT_EQ(history.Reads(), 6u);
}

TEST_F(DeviceHistoryTest, ADeviceWithoutHistoryIsItsLiveState) {
  builder.records.clear();
  DynamicData device = test::MakeNode(1, "pc-01", 1, 0xFFFF);
  device.basic.created = Day(5);
  device.basic.recorded = Day(5);
  device.plus.identity.recorded = Day(5);
  builder.AddNode(device);
  WriteDatabase();
  Mount();
  DeviceHistory history(HistoryHeadReader::Of(*settings));
  history.Load(&Device(1), 1, Day(1), DeviceHistory::kLoadHeads);
  EXPECT_EQ(history.Reads(), 0u);
  EXPECT_EQ(Periods(history), (std::vector<std::string>{"5-open"}));
}

// A stored chain is input: a walk over a chain that links back, or past a
// head that does not read, ends quietly, and never reads more heads than
// the record counts.
TEST_F(DeviceHistoryTest, DamagedChainsEndTheWalkQuietly) {
  WriteDatabase();
  test::StoredHistory looping = ThreeDays();
  looping.stateLoopTo = 2;     // the oldest state head links to the newest
  looping.identityLoopTo = 1;  // and the oldest identity head to the middle one
  looping.count = 1000;        // a count that would not stop it
  StoreHistory("pc-01", looping);
  test::StoredHistory dangling = ThreeDays();
  dangling.stateDangles = true;
  StoreHistory("pc-02", dangling);
  Mount();

  // From long before the history: both walks reach their loops.
  const TimeTag early = TimeTag::FromRaw(TimeTag::Pack(DateTime(1.0)));
  DeviceHistory history(HistoryHeadReader::Of(*settings));
  history.Load(&Device(1), 1, early, DeviceHistory::kLoadHeads);
  // Each head once: the loop ends where it meets a head already read.
  EXPECT_EQ(history.States().size(), 4u);
  EXPECT_EQ(history.Identities().size(), 4u);
  EXPECT_EQ(history.Reads(), 6u);
  EXPECT_EQ(Periods(history), (std::vector<std::string>{"1-2", "2-3", "3-4", "4-open"}));
  // Asking again reads nothing more.
  history.Load(&Device(1), 1, early, DeviceHistory::kLoadHeads);
  EXPECT_EQ(history.Reads(), 6u);

  // A head that does not read leaves no zeroed head behind.
  DeviceHistory broken(HistoryHeadReader::Of(*settings));
  broken.Load(&Device(2), 2, Day(1), DeviceHistory::kLoadHeads);
  EXPECT_EQ(broken.States().size(), 4u);
  for (const DynamicDataBasic& head : broken.States()) EXPECT_TRUE(head.created.IsSet());
  EXPECT_EQ(broken.Reads(), 7u);  // the unreadable one was tried once
}

TEST_F(DeviceHistoryTest, TheRecordsCountBoundsBothWalksTogether) {
  WriteDatabase();
  test::StoredHistory counted = ThreeDays();
  counted.count = 4;
  StoreHistory("pc-01", counted);
  Mount();
  DeviceHistory history(HistoryHeadReader::Of(*settings));
  history.Load(&Device(1), 1, Day(1), DeviceHistory::kLoadHeads);
  EXPECT_EQ(history.States().size() - 1 + history.Identities().size() - 1, 4u);
  EXPECT_EQ(history.Reads(), 4u);
  // An earlier date later still stays within the count.
  history.Load(&Device(1), 1, TimeTag::FromRaw(TimeTag::Pack(DateTime(1.0))), DeviceHistory::kLoadHeads);
  EXPECT_EQ(history.Reads(), 4u);
}

// The walk over crafted lists: a period ends where either part changes, and
// heads whose times contradict each other still end the walk.
TEST(DeviceHistoryWalk, PeriodsEndWhereEitherPartChanges) {
  std::map<uint64_t, DynamicDataBasic> states;
  std::map<uint64_t, DynamicDataPlus> identities;
  HistoryHeadReader reader;
  reader.state = [&states](uint64_t at, DynamicDataBasic& head) {
    const auto found = states.find(at);
    if (found == states.end()) return false;
    head = found->second;
    return true;
  };
  reader.identity = [&identities](uint64_t at, DynamicDataPlus& head) {
    const auto found = identities.find(at);
    if (found == identities.end()) return false;
    head = found->second;
    return true;
  };
  // One state from day 1 to day 10, the identity changing on day 4.
  DynamicData device = test::MakeNode(1, "pc-01", 1, 0xFFFF);
  device.basic = StateHead(Day(10), Day(10), kOnline);
  device.basic.trackingLocator = 0x100;
  states[0x100] = StateHead(Day(1), Day(10), kOnline);
  device.plus = IdentityHead(Day(4), 2);
  device.plus.trackingLocator = 0x200;
  identities[0x200] = IdentityHead(Day(1), 1);
  device.trackingCount = 2;
  DeviceHistory history(reader);
  history.Load(&device, 1, Day(1), DeviceHistory::kLoadHeads);
  std::vector<std::string> periods;
  TimeTag from, to;
  history.ResetCursor();
  for (int step = history.NextStep(from, to); step >= 0; step = history.NextStep(from, to)) {
    periods.push_back(std::to_string(from.Decode().ToCivil()->day) + "-" +
                      (step == 0 ? std::string("open") : std::to_string(to.Decode().ToCivil()->day)));
    ASSERT_LT(periods.size(), 10u) << "the walk does not end";
  }
  EXPECT_EQ(periods, (std::vector<std::string>{"1-4", "4-10", "10-open"}));

  // A state head that ends before the one before it ended.
  states[0x100] = StateHead(Day(1), Day(12), kOffline);
  device.basic = StateHead(Day(3), Day(2), kOnline);
  device.basic.trackingLocator = 0x100;
  DeviceHistory odd(reader);
  odd.Load(&device, 1, Day(1), DeviceHistory::kLoadHeads);
  odd.ResetCursor();
  int steps = 0;
  while (odd.NextStep(from, to) >= 0) ASSERT_LT(++steps, 10) << "the walk does not end";
  EXPECT_LE(steps, 4);
}

}  // namespace
}  // namespace qv
