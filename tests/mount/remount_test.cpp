// A console's re-mount after the database changed shows exactly what a fresh
// mount of the same file shows: every table, the pending commit files
// applied, the port-name table, the table slots, the mount's code and the
// damage its log reports. The databases span several segments of the device
// and user table, which the re-mount reads on several threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "common/mount/ydb_sync.h"
#include "tests/mount/model_image.h"
#include "tests/mount/mount_fixture.h"
#include "tests/mount/sync_polling.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::DatabaseBuilder;
using test::MakeNode;

constexpr const char* kMachine = "testbox";
// The records of the device and user table: three segments and part of a
// fourth.
constexpr int kNodes = 3300;

// Devices and users side by side, with what the loader drops (deleted,
// domain 0), converts (CPU load, object id) and notes (an id carried twice,
// in two segments), and one of each other table.
DatabaseBuilder Network(const std::string& name) {
  DatabaseBuilder b;
  b.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;  // every console may commit
  for (int i = 0; i < kNodes; ++i) {
    const bool user = i % 3 == 2;
    const uint32_t id = i == kNodes - 5 ? 17 : static_cast<uint32_t>(i + 1);  // 17 again, segments later
    DynamicData node = MakeNode(id, name + std::to_string(i), user ? 0 : 1, user ? 0xFFFE : 0xFFFF);
    if (i % 101 == 0) node.flags |= kDdDeleted;
    if (i % 211 == 0) node.basic.domainId = 0;
    if (i % 7 == 0) node.basic.cpuLoad = 0x7F;
    if (user && i % 5 == 0) node.devicesInUse = 1;
    b.AddNode(node);
  }
  DomainWorkGroup corp("corp", 5, nullptr);
  b.AddDomain(corp);
  SecurityObject login{};
  login.id = 11;
  b.AddLogin(login);
  PortMappings tcp(kPortMapTcpPorts);
  tcp.Add({80, name + "-http"}, false);
  b.AddPortBlock(tcp);
  MonitorObject monitor;
  monitor.Image().id = 1;
  monitor.Image().kind = 3;
  monitor.SetName(name + " web");
  b.AddMonitor(monitor);
  return b;
}

// The locators of the device and user table's records, segment by segment.
std::vector<std::vector<uint64_t>> RecordLocators(YDB_DataBaseEngine& engine) {
  std::vector<std::vector<uint64_t>> segments;
  const uint32_t table = kYdbTableDynamicData;
  for (int32_t segment = 0; segment <= static_cast<int32_t>(engine.Slot(table).segmentNumber); ++segment) {
    const uint8_t* buffer = nullptr;
    uint64_t size = 0;
    int32_t s = segment;
    segments.emplace_back();
    if (engine.ReadTable(table, s, &buffer, &size) <= 0) continue;
    for (uint64_t at = kYdbDescriptorSize; at + kDynamicDataSize <= size; at += kDynamicDataSize) {
      uint64_t locator;
      std::memcpy(&locator, buffer + at, sizeof locator);
      segments.back().push_back(locator);
    }
    engine.FreeTable(buffer);
  }
  return segments;
}

// Rewrites one record in place as the engine's save does.
void Rewrite(YDB_DataBaseEngine& engine, uint64_t locator, const std::function<void(DynamicData&)>& change) {
  DynamicDataImage image;
  ASSERT_EQ(engine.ReadRecord(&image, sizeof image, locator), 1);
  DynamicData node(image);
  change(node);
  const auto bytes = node.ToBytes();
  ASSERT_EQ(engine.UpdateRecord(bytes.data(), bytes.size(), locator), 1);
}

// The mount log without what differs between any two mounts of one file:
// the time of each line, the read counters of the engine's previous mount,
// the bytes read so far (a re-mount's cache serves some) and what the mount
// thread adds after the loader.
std::vector<std::string> LoaderLines(const std::string& log) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < log.size()) {
    size_t end = log.find('\n', from);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(from, end - from);
    from = end + 1;
    const size_t text = line.find(". ");
    if (text == std::string::npos) continue;
    line = line.substr(text);
    if (line.starts_with(". Read count: ") || line.starts_with(". Read bytes: ") ||
        line.starts_with(". Mount failed with code ")) {
      continue;
    }
    if (const size_t bytes = line.find(". Read bytes "); bytes != std::string::npos) line.resize(bytes);
    lines.push_back(line);
  }
  return lines;
}

class ReMountTest : public ::testing::Test {
 protected:
  std::filesystem::path DbPath() const { return home_.Path() / "net.ydb"; }
  std::string Db() const { return DbPath().string(); }

  void SetUp() override {
    model_.senderName = kMachine;
    ASSERT_EQ(Network("first").Write(DbPath()), 1);
    ASSERT_EQ(sync_.RequestMount(Db(), kMachine, 0, 0), 1);
    ASSERT_TRUE(PollUntil([&] { return !sync_.IsMountPending(); }));
    ASSERT_TRUE(sync_.IsMounted());
  }

  bool PollUntil(const std::function<bool()>& done) { return test::PollUntil(sync_, model_, done); }

  // The change check finds the file changed; the thread mounts it again and
  // the next tick collects what it mounted.
  void ReMount() {
    const uint32_t before = sync_.Thread().MountCount();
    sync_.Poll(&model_, true);
    ASSERT_TRUE(PollUntil([&] { return sync_.Thread().MountCount() > before && !sync_.Thread().IsBusy(); }));
    sync_.Poll(&model_, false);
  }

  // A console's first mount of the file as it is now, on an engine of its
  // own; its outcome and log.
  std::vector<test::ModelPart> FreshMount(MountOutcome& outcome, std::string& log) {
    EngineData fresh(*clock_);
    log.clear();
    MountDatabaseFile(Db(), kMachine, fresh, MountOptions{}, log, outcome);
    return test::DescribeModel(fresh);
  }

  // The re-mount shows what a fresh mount shows.
  void ExpectReMountIsAFreshMount() {
    const auto remounted = test::DescribeModel(model_);
    const YDB_Status status = sync_.Status();
    MountOutcome outcome;
    std::string log;
    const auto fresh = FreshMount(outcome, log);
    ASSERT_EQ(outcome.result, 1) << log;
    EXPECT_EQ(test::FirstDifference(remounted, fresh), "");
    EXPECT_EQ(status.lastMountCode, outcome.result);
    EXPECT_EQ(status.tableIndexes, outcome.slots);
    EXPECT_EQ(LoaderLines(status.mountLog), LoaderLines(log));
  }

  // A commit that a console left for the engine: every mount applies it.
  void LeaveCommit(const std::string& monitorName) {
    MonitorObject monitor;
    monitor.Image().id = 9;
    monitor.Image().kind = 4;
    monitor.Image().revision = 1;
    monitor.SetName(monitorName);
    const auto record = BuildCommitRecord("Monitor", "console2", monitor.ToBytes());
    ASSERT_EQ(AppendToCommitFile((home_.Path() / "net_commit.bdat").string(), record).code, kCommitAppended);
  }

  test::TempHome home_;
  // One clock for the thread's models and the fresh ones: a model built
  // later by the wall clock would be first seen later (its default domains).
  std::shared_ptr<test::ManualClock> clock_ = std::make_shared<test::ManualClock>();
  EngineData model_;
  YDB_Sync sync_{true, 32, {}, MountThreadOptions{clock_, {}}};
};

TEST_F(ReMountTest, OneSegmentChanged) {
  {
    YDB_DataBaseEngine engine;
    ASSERT_EQ(engine.Open(Db(), true), 1);
    const auto segments = RecordLocators(engine);
    ASSERT_GE(segments.size(), 4u);
    Rewrite(engine, segments[1][40], [](DynamicData& n) { n.SetName("renamed in segment 1"); });
    ASSERT_EQ(engine.Close(false), 1);
  }
  LeaveCommit("left by a console");
  ReMount();
  ASSERT_NE(model_.FindNodeByName(nullptr, "renamed in segment 1", kAnyDomainId, true), nullptr);
  ASSERT_NE(model_.FindMonitor(9, false, false, true), nullptr);
  ExpectReMountIsAFreshMount();
}

TEST_F(ReMountTest, SeveralSegmentsChangedAndGrown) {
  {
    YDB_DataBaseEngine engine;
    ASSERT_EQ(engine.Open(Db(), true), 1);
    const auto segments = RecordLocators(engine);
    ASSERT_GE(segments.size(), 4u);
    Rewrite(engine, segments[0][3], [](DynamicData& n) { n.SetName("renamed in segment 0"); });
    Rewrite(engine, segments[2][10], [](DynamicData& n) { n.flags |= kDdDeleted; });
    Rewrite(engine, segments[3].back(), [](DynamicData& n) {
      n.recordId = 5;  // a second node with id 5
      n.basic.recordId = 5;
    });
    for (int i = 0; i < 1500; ++i) {  // the table grows by more than a segment
      const bool user = i % 2 == 0;
      auto bytes = MakeNode(static_cast<uint32_t>(kNodes + 100 + i), "added" + std::to_string(i), user ? 0 : 1,
                            user ? 0xFFFE : 0xFFFF)
                       .ToBytes();
      ASSERT_GT(engine.InsertRecord(kYdbTableDynamicData, bytes.data(), bytes.size()), 0);
    }
    ASSERT_EQ(engine.Close(false), 1);
  }
  ReMount();
  ASSERT_NE(model_.FindNodeByName(nullptr, "added1499", kAnyDomainId, true), nullptr);
  ExpectReMountIsAFreshMount();
}

TEST_F(ReMountTest, HeaderChangedAlone) {
  {
    YDB_DataBaseEngine engine;
    ASSERT_EQ(engine.Open(Db(), true), 1);
    EngineDataStore settings;
    ASSERT_EQ(engine.ReadHeaderBlock(&settings, sizeof settings), 1);
    settings.highestRecordId += 1000;
    settings.lastScanTimeTag = TimeTag::Pack(DateTime::Now());
    const auto block = settings.Bytes();
    ASSERT_EQ(engine.WriteHeaderBlock(block.data(), block.size()), 1);
    ASSERT_EQ(engine.Close(false), 1);
  }
  ReMount();
  ExpectReMountIsAFreshMount();
}

TEST_F(ReMountTest, DatabaseReplacedByAnotherOfTheSameName) {
  const double identityBefore = test::ReadHeader(DbPath()).databaseIdentity;
  // Another database (another identity, other contents, the same size of
  // tables) takes the name.
  const auto other = home_.Path() / "other.ydb";
  DatabaseBuilder b = Network("second");
  b.AddNode(MakeNode(kNodes + 1, "only in the second", 1, 0xFFFF));
  ASSERT_EQ(b.Write(other), 1);
  std::filesystem::rename(other, DbPath());
  ASSERT_NE(test::ReadHeader(DbPath()).databaseIdentity, identityBefore);
  ReMount();
  ASSERT_NE(model_.FindNodeByName(nullptr, "only in the second", kAnyDomainId, true), nullptr);
  ASSERT_EQ(model_.FindNodeByName(nullptr, "first0", kAnyDomainId, true), nullptr);
  ExpectReMountIsAFreshMount();
}

TEST_F(ReMountTest, DamagedSegmentFailsAsAFreshMountDoesAndKeepsTheModel) {
  const auto before = test::DescribeModel(model_);
  // The middle segment of the device table carries another database's
  // identity, and the header a new save time.
  YDB_TableDescriptor newest = test::ReadDescriptor(DbPath(), test::NewestDescriptorOffset(DbPath(),
                                                                                          kYdbTableDynamicData));
  const uint64_t middle = test::ReadDescriptor(DbPath(), newest.olderSegment).olderSegment;
  ASSERT_EQ(test::ReadDescriptor(DbPath(), middle).segmentNumber, 1u);
  test::PatchValue<double>(DbPath(), middle + offsetof(YDB_TableDescriptor, databaseIdentity), 99.5);
  test::PatchValue<double>(DbPath(), offsetof(YDB_FileHeader, lastWriteTime), 50000.0);
  ReMount();

  MountOutcome outcome;
  std::string log;
  FreshMount(outcome, log);
  EXPECT_EQ(outcome.result, kLoadWrongDeviceSegment);
  const YDB_Status status = sync_.Status();
  EXPECT_EQ(status.lastMountCode, kLoadWrongDeviceSegment);
  EXPECT_EQ(status.mountResult, 0);
  EXPECT_EQ(LoaderLines(status.mountLog), LoaderLines(log));
  // The failed re-mount leaves the console's model as it was.
  EXPECT_TRUE(sync_.IsMounted());
  EXPECT_EQ(test::FirstDifference(test::DescribeModel(model_), before), "");

  // A segment cut off by the end of the file fails as a read.
  test::PatchValue<double>(DbPath(), middle + offsetof(YDB_TableDescriptor, databaseIdentity),
                           test::ReadHeader(DbPath()).databaseIdentity);
  std::filesystem::resize_file(DbPath(), newest.segmentOffset + 4096);
  test::PatchValue<double>(DbPath(), offsetof(YDB_FileHeader, lastWriteTime), 50001.0);
  ReMount();
  FreshMount(outcome, log);
  EXPECT_LT(outcome.result, 0);
  EXPECT_EQ(sync_.Status().lastMountCode, outcome.result);
  EXPECT_EQ(LoaderLines(sync_.Status().mountLog), LoaderLines(log));
  EXPECT_EQ(test::FirstDifference(test::DescribeModel(model_), before), "");
}

}  // namespace
}  // namespace qv
