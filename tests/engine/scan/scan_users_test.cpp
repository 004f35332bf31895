// Users made by the scan, their usage chains in the "Meta" table (spilling,
// older blocks, damaged chains) and the offline events of silent devices.
#include "engine/scan/scan_users.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/model/monitor_assignment.h"
#include "common/records/monitor_object.h"
#include "tests/engine/scan/scan_fixture.h"

namespace qv {
namespace {

class ScanUsersTest : public test::ScanEngineTest {};

TEST_F(ScanUsersTest, UsersComeIntoTheirDomainOrTheLocalUsers) {
  auto corp = std::make_unique<DomainWorkGroup>("corp", 5, nullptr);
  corp->flags |= 1u << 5;  // notify on new users
  corp->logins = 3;
  corp->obsoleteDays = 90;
  DomainWorkGroup* domain = Model().AppendDomain(std::move(corp));
  const int32_t before = Model().store.highestRecordId;

  const uint32_t alice = CreateUserFromScan(*engine_, "CORP", "  alice ");
  const uint32_t bob = CreateUserFromScan(*engine_, "", "bob");
  EXPECT_EQ(CreateUserFromScan(*engine_, "corp", "   "), 0u);
  EXPECT_EQ(alice, static_cast<uint32_t>(before + 1));
  EXPECT_EQ(bob, alice + 1);

  const DynamicData* a = Model().FindNode(nullptr, alice, true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name(), "alice");
  EXPECT_EQ(static_cast<int16_t>(a->basic.domainId), 5);
  EXPECT_EQ(a->basic.watchCode, 3);
  EXPECT_EQ(a->obsoleteDays, 90);
  EXPECT_EQ(a->firstSeen.Raw(), 0x0B000000u);
  EXPECT_NE(domain->flags & (1u << 20), 0u);
  const DynamicData* b = Model().FindNode(nullptr, bob, true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(static_cast<int16_t>(b->basic.domainId), kDefaultUserDomainId);
  ASSERT_EQ(Model().Events().size(), 1u);  // only corp asks for a notification
  EXPECT_EQ(Model().Events()[0]->Image().kind, kEventKindNotification);
  EXPECT_TRUE(Logged("alice: New user in domain 'corp'"));
  EXPECT_TRUE(Logged("bob: New local user"));
}

TEST_F(ScanUsersTest, UsageSpillsIntoMetaAndOlderBlocksCount) {
  const uint32_t id = CreateUserFromScan(*engine_, "", "carol");
  DynamicData& user = *Model().FindNode(nullptr, id, true);
  for (uint32_t device = 1; device <= 14; ++device) EXPECT_EQ(AddUserUsage(*engine_, user, device), 1);
  EXPECT_EQ(user.plus.trackingLocator, 0u);
  EXPECT_EQ(AddUserUsage(*engine_, user, 15), 1);  // the fifteenth spills the full block
  const uint64_t older = user.plus.trackingLocator;
  ASSERT_NE(older, 0u);
  uint32_t ids[kUsageIdsPerBlock];
  std::memcpy(ids, &user.plus.identity, sizeof ids);
  EXPECT_EQ(ids[0], 15u);
  EXPECT_EQ(ids[1], 0u);
  EXPECT_EQ(AddUserUsage(*engine_, user, 3), 0);  // listed in the older block
  EXPECT_EQ(AddUserUsage(*engine_, user, 15), 0);
  EXPECT_EQ(user.basic.devicesUsed, 15);
  EXPECT_TRUE(Logged("carol: Extending user usage block"));

  uint8_t stored[64];
  ASSERT_GT(engine_->Database().ReadRecord(stored, sizeof stored, older), 0);
  uint32_t first;
  std::memcpy(&first, stored + 8, 4);
  EXPECT_EQ(first, 1u);
}

TEST_F(ScanUsersTest, DamagedUsageChainsEndTheWalk) {
  const uint32_t id = CreateUserFromScan(*engine_, "", "dave");
  DynamicData& user = *Model().FindNode(nullptr, id, true);
  // A stored block that names itself as older, with a huge usage count.
  struct {
    uint64_t older;
    uint32_t ids[14];
  } block{};
  block.ids[0] = 77;
  const int64_t at = engine_->Database().InsertRecord(
      static_cast<uint32_t>(engine_->Tables()[YDB_Status::kMetaTable]), &block, sizeof block);
  ASSERT_GT(at, 0);
  block.older = static_cast<uint64_t>(at);
  ASSERT_EQ(engine_->Database().UpdateRecord(&block, sizeof block, static_cast<uint64_t>(at)), 1);
  user.plus.trackingLocator = static_cast<uint64_t>(at);
  user.basic.devicesUsed = 60000;
  EXPECT_EQ(AddUserUsage(*engine_, user, 78), 1);  // ends at the repeated locator
  EXPECT_EQ(AddUserUsage(*engine_, user, 77), 0);
  // A locator that reads nothing: the id goes to the head block.
  user.plus.trackingLocator = 0x7FFF'0000'0000ull;
  EXPECT_EQ(AddUserUsage(*engine_, user, 79), 1);
}

TEST_F(ScanUsersTest, OfflineDevicesRaiseTheirMonitorsEvents) {
  for (int16_t id : {11, 12, 13}) {
    auto monitor = std::make_unique<MonitorObject>();
    monitor->Image().id = id;
    monitor->Image().kind = 3;
    monitor->Image().options = id == 13 ? 0 : kMonitorEventWhenOffline;  // 13 ignores offline targets
    Model().InsertMonitorAtHead(std::move(monitor));
  }
  DynamicData* quiet = AddDevice(100, "quiet", 1);
  DynamicData* busy = AddDevice(101, "busy", 1);
  DynamicData* online = AddDevice(102, "online", 1);
  DynamicData* skipped = AddDevice(103, "skipped", 1);
  for (DynamicData* d : {quiet, busy, online, skipped}) {
    d->optionsA |= kDdOptionMonitors;
    for (int16_t m : {11, 12, 13}) ASSERT_EQ(AddMonitorToNode(Model(), d->recordId, m, false), 1);
    d->basic.pingResult = 0x8000;
  }
  busy->basic.openEvents = 1;
  online->basic.pingResult = 5;
  skipped->flags |= 1u << 19;

  uint32_t events = 0;
  EXPECT_EQ(FindOfflineEvents(*engine_, &events), 4);
  EXPECT_EQ(events, 4u);
  EXPECT_EQ(quiet->basic.openEvents, 2);
  EXPECT_EQ(busy->basic.openEvents, 1);
  EXPECT_EQ(online->basic.openEvents, 0);
  for (const auto& event : Model().Events()) {
    EXPECT_TRUE(event->HasFlag(1u << 13));
    EXPECT_TRUE(event->Image().source == 100 || event->Image().source == 101);
  }
  EXPECT_NE(Model().FindMonitor(11, false, false, false)->Image().options & (1u << 29), 0u);
  EXPECT_TRUE(Logged("Find offline events - 4"));
}

}  // namespace
}  // namespace qv
