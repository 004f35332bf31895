#include "common/mount/ydb_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/base/time_tag.h"
#include "common/model/commit_applier.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "platform/lock_order.h"
#include "common/mount/news_list.h"
#include "common/settings/registry_settings_adapter.h"
#include "platform/registry.h"
#include "tests/mount/mount_fixture.h"
#include "tests/mount/read_hook_file_system.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::DatabaseBuilder;
using test::MakeNode;

constexpr const char* kMachine = "testbox";
constexpr const char* kServiceKey = "\\Software\\KX Software\\Quorvantis Pro\\Service";

DatabaseBuilder Devices(int count, const std::string& name) {
  DatabaseBuilder b;
  for (int i = 0; i < count; ++i) b.AddNode(MakeNode(static_cast<uint32_t>(i + 1), name, 1, 0xFFFF));
  b.AddNode(MakeNode(static_cast<uint32_t>(count + 1), "alice", 0, 0xFFFE));
  return b;
}

class SyncTest : public ::testing::Test {
 protected:
  std::filesystem::path DbPath() const { return home_.Path() / "net.ydb"; }
  std::string Db() const { return DbPath().string(); }

  void SetUp() override { model_.senderName = kMachine; }

  // Polls like the order timer until `done` holds; false after `limit`.
  bool PollUntil(YDB_Sync& sync, const std::function<bool()>& done, std::chrono::milliseconds limit = 10s,
                 bool forced = false) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      sync.Poll(&model_, forced);
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  bool MountAndCollect(YDB_Sync& sync) {
    if (sync.RequestMount(Db(), kMachine, 0, 0) != 1) return false;
    return PollUntil(sync, [&] { return !sync.IsMountPending(); });
  }

  // Waits until the thread has finished a mount after `mountsBefore`.
  static bool WaitForThreadMount(YDB_Sync& sync, uint32_t mountsBefore) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (sync.Thread().MountCount() > mountsBefore && !sync.Thread().IsBusy()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  test::TempHome home_;
  EngineData model_;
};

TEST_F(SyncTest, MountIsCollectedIntoTheConsoleModel) {
  DatabaseBuilder b = Devices(5, "pc");
  b.settings.lastScanTimeTag = TimeTag::Pack(DateTime::Now());
  ScanHistoryRecord scan;
  scan.scanTime = b.settings.lastScanTimeTag;
  scan.devices = 5;
  scan.users = 1;
  scan.news = {{kNewsInformation, "Scan cycle finished"}};
  b.history.push_back(scan);
  ASSERT_EQ(b.Write(DbPath()), 1);

  YDB_Sync sync(true, 32, {});
  EXPECT_EQ(sync.StateCode(), YDB_Status::kStateNone);
  ASSERT_EQ(sync.RequestMount(Db(), kMachine, 0, 0), 1);
  EXPECT_EQ(sync.RequestMount(Db(), kMachine, 0, 0), 0);  // one pending already
  EXPECT_EQ(sync.StateImageIndex(), YDB_Status::kImagePending);
  ASSERT_TRUE(PollUntil(sync, [&] { return !sync.IsMountPending(); }));

  EXPECT_TRUE(sync.IsMounted());
  EXPECT_TRUE(sync.TakeStatusChanged());
  EXPECT_EQ(model_.DeviceCount(), 5u);
  EXPECT_EQ(model_.UserCount(), 1u);
  EXPECT_EQ(sync.StateCode(), YDB_Status::kStateReady);
  EXPECT_EQ(sync.StateImageIndex(), YDB_Status::kImageMounted);
  EXPECT_FALSE(sync.HasWarning());
  EXPECT_EQ(sync.StateText("|"), "");
  const YDB_Status status = sync.Status();
  EXPECT_EQ(status.mountResult, 1);
  EXPECT_EQ(status.path, Db());
  EXPECT_NE(status.mountLog.find(". Done. Read bytes "), std::string::npos);
  EXPECT_EQ(std::string(model_.store.hostName), kMachine);  // the commit pass names the host

  // The feed holds the newest history record.
  auto feed = sync.Feed();
  ASSERT_TRUE(feed);
  ASSERT_TRUE(feed->Lock());
  EXPECT_EQ(feed->entries.size(), 1u);
  EXPECT_EQ(feed->latestDevices, 5);
  feed->Unlock();

  DB_Info info{};
  const auto statistics = sync.GetMountInfo(info);
  ASSERT_TRUE(statistics.has_value());
  EXPECT_EQ(info.writtenVersion, kYdbWrittenVersion);
  EXPECT_EQ(statistics->size(), YDB_Cache::kStatisticsValues);
  EXPECT_TRUE(sync.Stop());
}

TEST_F(SyncTest, PendingCommitFilesAreAppliedToEveryMount) {
  DatabaseBuilder b = Devices(2, "pc");
  b.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;  // every console may commit
  ASSERT_EQ(b.Write(DbPath()), 1);
  MonitorObject monitor;
  monitor.Image().id = 9;
  monitor.Image().kind = 4;
  monitor.Image().revision = 1;
  monitor.SetName("from a console");
  const auto payload = monitor.ToBytes();
  const auto record = BuildCommitRecord("Monitor", "console2", payload);
  ASSERT_EQ(AppendToCommitFile((home_.Path() / "net_commit.bdat").string(), record).code, kCommitAppended);

  {
    EngineData probe;
    std::string log;
    MountOutcome outcome;
    ASSERT_EQ(MountDatabaseFile(Db(), kMachine, probe, MountOptions{}, log, outcome), 1);
    EXPECT_EQ(outcome.commitResult, kCommitApplyComplete) << log;
    EXPECT_NE(probe.FindMonitor(9, false, false, true), nullptr);
  }
  YDB_Sync sync(true, 32, {});
  ASSERT_TRUE(MountAndCollect(sync));
  const MonitorObject* found = model_.FindMonitor(9, false, false, true);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetName(), "from a console");

  // With the switch off the files are left alone.
  EngineData other;
  std::string log;
  MountOutcome outcome;
  MountOptions options;
  options.applyCommits = false;
  ASSERT_EQ(MountDatabaseFile(Db(), kMachine, other, options, log, outcome), 1);
  EXPECT_EQ(other.FindMonitor(9, false, false, true), nullptr);
  EXPECT_EQ(outcome.commitResult, -1);
}

TEST_F(SyncTest, ReMountsWithinOnePollAfterTheEngineSaved) {
  // More devices than one segment holds: the older segment is not the one
  // whose descriptor the re-mount reads first.
  constexpr int kDevices = 1100;
  ASSERT_EQ(Devices(kDevices, "initial").Write(DbPath()), 1);
  YDB_Sync sync(true, 32, {});
  ASSERT_TRUE(MountAndCollect(sync));
  ASSERT_EQ(model_.FirstDevice()->Name(), "initial");
  sync.ClearStatusChanged();

  // The engine rewrites the records in place: the console's cache holds
  // the old segments and must not serve them to the re-mount.
  const auto result = test::RunCommand(QV_MOUNT_WRITER_HELPER, {Db(), "1"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const uint32_t before = sync.Thread().MountCount();
  sync.Poll(&model_, true);  // the change check is due
  ASSERT_TRUE(WaitForThreadMount(sync, before));
  sync.Poll(&model_, false);  // one tick later the new model is in
  EXPECT_EQ(model_.DeviceCount(), kDevices + 1u);
  int stale = 0;
  for (DynamicData* d = model_.FirstDevice(); d != nullptr; d = d->Next()) stale += d->Name() != "gen 1";
  EXPECT_EQ(stale, 0);
  EXPECT_TRUE(sync.TakeStatusChanged());

  // Without a change, a change check mounts nothing.
  const uint32_t mounts = sync.Thread().MountCount();
  const uint32_t checks = sync.Thread().ChangeCheckCount();
  sync.Poll(&model_, true);
  ASSERT_TRUE(PollUntil(sync, [&] { return sync.Thread().ChangeCheckCount() > checks; }));
  EXPECT_EQ(sync.Thread().MountCount(), mounts);
}

TEST_F(SyncTest, FailedReMountKeepsTheMountedModel) {
  ASSERT_EQ(Devices(3, "good").Write(DbPath()), 1);
  YDB_Sync sync(true, 32, {});
  ASSERT_TRUE(MountAndCollect(sync));

  // A segment of another database, and a new save time.
  const uint64_t at = test::NewestDescriptorOffset(DbPath(), kYdbTableDynamicData);
  test::PatchValue<double>(DbPath(), at + offsetof(YDB_TableDescriptor, databaseIdentity), 99.5);
  test::PatchValue<double>(DbPath(), offsetof(YDB_FileHeader, lastWriteTime), 50000.0);

  uint32_t before = sync.Thread().MountCount();
  sync.Poll(&model_, true);
  ASSERT_TRUE(WaitForThreadMount(sync, before));
  sync.Poll(&model_, false);
  EXPECT_TRUE(sync.IsMounted());
  EXPECT_EQ(model_.DeviceCount(), 3u);
  EXPECT_EQ(model_.FirstDevice()->Name(), "good");
  const YDB_Status status = sync.Status();
  EXPECT_EQ(status.mountResult, 0);
  EXPECT_NE(status.mountLog.find("Mount failed with code -1230"), std::string::npos) << status.mountLog;

  // Once the file is whole again (saved later), the next check mounts it.
  std::filesystem::remove(DbPath());
  ASSERT_EQ(Devices(6, "repaired").Write(DbPath()), 1);
  before = sync.Thread().MountCount();
  sync.Poll(&model_, true);
  ASSERT_TRUE(WaitForThreadMount(sync, before));
  sync.Poll(&model_, false);
  EXPECT_EQ(model_.DeviceCount(), 6u);
  EXPECT_EQ(sync.Status().mountResult, 1);
}

TEST_F(SyncTest, AnotherDatabaseMountsAfterAFailedMount) {
  // The loader leaves the engine open after a failed segment read; a mount
  // of another database must not then be refused as "another database is
  // open" (-25).
  ASSERT_EQ(Devices(3, "damaged").Write(DbPath()), 1);
  const uint64_t at = test::NewestDescriptorOffset(DbPath(), kYdbTableDynamicData);
  test::PatchValue<double>(DbPath(), at + offsetof(YDB_TableDescriptor, databaseIdentity), 99.5);
  YDB_Sync sync(true, 32, {});
  ASSERT_TRUE(MountAndCollect(sync));
  EXPECT_FALSE(sync.IsMounted());
  EXPECT_NE(sync.Status().mountLog.find("Mount failed with code -1230"), std::string::npos);

  const auto other = home_.Path() / "other.ydb";
  ASSERT_EQ(Devices(4, "good").Write(other), 1);
  ASSERT_EQ(sync.RequestMount(other.string(), kMachine, 0, 0), 1);
  ASSERT_TRUE(PollUntil(sync, [&] { return !sync.IsMountPending(); }));
  EXPECT_TRUE(sync.IsMounted()) << sync.Status().mountLog;
  EXPECT_EQ(sync.Status().mountResult, 1);
  EXPECT_EQ(model_.DeviceCount(), 4u);
}

// Whether the mount keeps the file open ("YDB_KeepAlive" 2) or opens it
// for each check (1), a file moved away shows the note.
TEST_F(SyncTest, MissingFileDuringAChangeCheckKeepsTheModelAndShowsTheNote) {
  for (const int32_t keepOpen : {1, 2}) {
    SCOPED_TRACE(keepOpen);
    std::filesystem::remove(home_.Path() / "moved.ydb");
    ASSERT_EQ(Devices(2, "pc").Write(DbPath()), 1);
    YDB_Sync sync(true, 32, {});
    ASSERT_EQ(sync.RequestMount(Db(), kMachine, 0, 0, keepOpen), 1);
    ASSERT_TRUE(PollUntil(sync, [&] { return !sync.IsMountPending(); }));
    ASSERT_TRUE(sync.IsMounted());
    std::filesystem::rename(DbPath(), home_.Path() / "moved.ydb");
    const uint32_t checks = sync.Thread().ChangeCheckCount();
    sync.Poll(&model_, true);
    ASSERT_TRUE(PollUntil(sync, [&] {
      return sync.Thread().ChangeCheckCount() > checks && sync.Status().note == YDB_Status::kNotFoundNote;
    }));
    EXPECT_TRUE(sync.IsMounted());
    EXPECT_EQ(model_.DeviceCount(), 2u);
    EXPECT_EQ(sync.StateCode(), YDB_Status::kStateFailed);
    EXPECT_NE(sync.StateText("|").find("Database not found. "), std::string::npos);
  }
}

TEST_F(SyncTest, StatusCodesAndTextsOfTheMountedDatabase) {
  struct Case {
    const char* what;
    int generation;
    uint32_t version;
    bool present;
    uint32_t code;
    int32_t image;
    std::string text;
  };
  const Case cases[] = {
      {"current", 1, 0x30008, true, YDB_Status::kStateReady, 43, ""},
      {"written by 3.6", 1, 0x30006, true, YDB_Status::kStateReady, 43, "An older database is mounted (YDB v3.6)|"},
      {"other generation", 2, 0x30008, true, YDB_Status::kStateReadOnly, 43, "Readonly|Pelmorik database|"},
      {"missing", 1, 0x30008, false, YDB_Status::kStateFailed, 46, "Readonly|Database not found. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(DbPath());
    if (c.present) {
      DatabaseBuilder b = Devices(1, "pc");
      if (c.generation != 1) b.UseGeneration(c.generation);
      ASSERT_EQ(b.Write(DbPath()), 1);
      test::PatchWrittenVersion(DbPath(), c.version);
    }
    YDB_Sync sync(true, 32, {});
    ASSERT_EQ(sync.RequestMount(Db(), kMachine, 0, 0), 1);
    ASSERT_TRUE(PollUntil(sync, [&] { return !sync.IsMountPending(); }));
    EXPECT_EQ(sync.IsMounted(), c.present);
    EXPECT_EQ(sync.StateCode(), c.code);
    EXPECT_EQ(sync.StateImageIndex(), c.image);
    EXPECT_EQ(sync.StateText("|"), c.text);
    EXPECT_EQ(sync.HasWarning(), !c.text.empty());
  }
}

TEST_F(SyncTest, CommitFilePendingBesideAnUnmountedDatabase) {
  YDB_Sync sync(true, 32, {});
  ASSERT_EQ(sync.RequestMount(Db(), kMachine, 0, 0), 1);  // no such file yet
  ASSERT_TRUE(PollUntil(sync, [&] { return !sync.IsMountPending(); }));
  EXPECT_FALSE(sync.CommitFilePending());
  { std::ofstream(home_.Path() / "net_2commit.bdat") << "x"; }
  EXPECT_TRUE(sync.CommitFilePending());
}

TEST_F(SyncTest, ExpectedIdentityThatDiffersFailsTheMount) {
  ASSERT_EQ(Devices(1, "pc").Write(DbPath()), 1);
  YDB_Sync sync(true, 32, {});
  ASSERT_EQ(sync.RequestMount(Db(), kMachine, 1, 2), 1);
  ASSERT_TRUE(PollUntil(sync, [&] { return !sync.IsMountPending(); }));
  EXPECT_FALSE(sync.IsMounted());
  EXPECT_EQ(model_.DeviceCount(), 0u);
  EXPECT_EQ(sync.ReadRecord(nullptr, 0, 0), kNothingMounted);
}

// A console's mount keeps the database file open as its model's
// "YDB_KeepAlive" service setting says: in mode 2 the change checks after
// the mount find the file open, in modes 0 and 1 (the default) they open it
// again each time.
TEST_F(SyncTest, TheModelsKeepAliveSettingDecidesWhetherTheFileStaysOpen) {
  ASSERT_EQ(Devices(2, "pc").Write(DbPath()), 1);
  const struct {
    std::optional<int32_t> keepAlive;  // none: the value is not set
    bool reopened;
  } cases[] = {{std::nullopt, true}, {0, true}, {1, true}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keepAlive.value_or(-1));
    Registry key;
    key.DeleteKey(kServiceKey);
    ASSERT_TRUE(key.OpenKey(kServiceKey, true));
    ASSERT_TRUE(key.WriteString("DatabaseName", "net").Ok());
    ASSERT_TRUE(key.WriteString("DatabaseDir", home_.Path().string() + "/").Ok());
    if (c.keepAlive) {
      ASSERT_TRUE(key.WriteInteger("YDB_KeepAlive", *c.keepAlive).Ok());
    }
    key.CloseKey();
    EngineData model;
    model.senderName = kMachine;
    model.location.databasePath = Db();
    auto adapter = std::make_unique<RegistrySettingsAdapter>(".");
    ASSERT_GT(adapter->Run(false), 0) << adapter->Server().Log();
    model.SetRegistrySettings(std::move(adapter));

    auto files = std::make_shared<test::ReadHookFileSystem>();
    MountThreadOptions options;
    options.makeEngine = [files] { return std::make_shared<YDB_DataBaseEngine>(files); };
    YDB_Sync sync(true, 32, {}, options);
    ASSERT_EQ(sync.RequestMount(model, 0, 0), 1);
    ASSERT_TRUE(PollUntil(sync, [&] { return !sync.IsMountPending(); }));
    ASSERT_TRUE(sync.IsMounted());
    const int mounted = files->Opens(Db());
    EXPECT_GT(mounted, 0);
    for (int check = 0; check < 2; ++check) {
      const uint32_t before = sync.Thread().ChangeCheckCount();
      ASSERT_TRUE(PollUntil(
          sync, [&] { return sync.Thread().ChangeCheckCount() > before && !sync.Thread().IsBusy(); }, 10s, true));
    }
    if (c.reopened) {
      EXPECT_GE(files->Opens(Db()) - mounted, 2);
    } else {
      EXPECT_EQ(files->Opens(Db()), mounted);
    }
    EXPECT_TRUE(sync.Stop());
  }
}

TEST_F(SyncTest, QueuedReadsArePostedFromPoll) {
  ASSERT_EQ(Devices(2, "reader").Write(DbPath()), 1);
  // The poster stands in for the main window's order queue: it refuses while
  // it still holds orders, like the console's.
  std::vector<int32_t> posted;
  bool busy = true;
  int refusals = 0;
  YDB_Sync sync(true, 32, [&](const std::vector<int32_t>& ids) {
    if (busy) {
      ++refusals;
      return false;
    }
    posted.insert(posted.end(), ids.begin(), ids.end());
    return true;
  });
  ASSERT_TRUE(MountAndCollect(sync));
  const uint64_t locator = model_.FirstDevice()->locator;
  ASSERT_NE(locator, 0u);

  DynamicDataImage direct{};
  EXPECT_GT(sync.ReadRecord(&direct, sizeof direct, locator), 0);
  EXPECT_EQ(std::string(direct.name), "reader");

  sync.QueueRead(locator, kDynamicDataSize, 7);
  ASSERT_TRUE(PollUntil(sync, [&] { return refusals > 0; }));
  EXPECT_TRUE(posted.empty());
  busy = false;
  ASSERT_TRUE(PollUntil(sync, [&] { return !posted.empty(); }));
  EXPECT_EQ(posted, std::vector<int32_t>{7});
  auto read = sync.TakeRead(7);
  ASSERT_TRUE(read.has_value());
  EXPECT_GT(read->result, 0);
  ASSERT_EQ(read->buffer.size(), kDynamicDataSize);
  EXPECT_EQ(std::memcmp(read->buffer.data() + offsetof(DynamicDataImage, name), "reader", 6), 0);
  EXPECT_FALSE(sync.TakeRead(7).has_value());
}

TEST_F(SyncTest, EventsRecordLargerThanStatedIsReadAgainWithItsOwnSize) {
  // One event whose record is 16 head + 36 entry head + text bytes; the
  // second size is beyond what a 16-bit-sized answer could carry.
  for (const std::size_t recordSize : {std::size_t{4200}, std::size_t{40000}}) {
    SCOPED_TRACE(recordSize);
    DatabaseBuilder b = Devices(1, "pc");
    b.eventsRecord = test::EventsRecord({std::string(recordSize - 52, 'e')}, TimeTag::Pack(DateTime::Now()));
    ASSERT_EQ(b.eventsRecord.size(), recordSize);
    b.statedEventsSize = 1000;
    ASSERT_EQ(b.Write(DbPath()), 1);
    EngineData model;
    std::string log;
    MountOutcome outcome;
    ASSERT_EQ(MountDatabaseFile(Db(), kMachine, model, MountOptions{}, log, outcome), 1);
    EXPECT_EQ(outcome.eventsResult, 1);
    ASSERT_EQ(model.Events().size(), 1u);
    EXPECT_EQ(model.openEventCount, 1u);
    std::filesystem::remove(DbPath());
  }
}

TEST_F(SyncTest, EventsOfAnotherScanAreNotLoaded) {
  DatabaseBuilder b = Devices(1, "pc");
  b.eventsRecord = test::EventsRecord({"a", "b"}, 1);
  b.settings.lastScanTimeTag = TimeTag::Pack(DateTime::Now());
  b.settings.eventsScanTimeTag = 5;
  ASSERT_EQ(b.Write(DbPath()), 1);
  EngineData model;
  std::string log;
  MountOutcome outcome;
  ASSERT_EQ(MountDatabaseFile(Db(), kMachine, model, MountOptions{}, log, outcome), 1);
  EXPECT_TRUE(model.Events().empty());
}

TEST_F(SyncTest, StopEndsTheThreadWithinItsLimit) {
  ASSERT_EQ(Devices(1, "pc").Write(DbPath()), 1);
  YDB_Sync sync(true, 32, {});
  ASSERT_TRUE(MountAndCollect(sync));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(sync.Stop());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(sync.IsMounted());
  EXPECT_TRUE(sync.Thread().Ended());
  EXPECT_EQ(sync.Thread().ThreadState(), YDB_ASync::kStateEnded);
}

TEST_F(SyncTest, StopWithASlowThreadGivesUpButStillUnmounts) {
  ASSERT_EQ(Devices(1, "pc").Write(DbPath()), 1);
  YDB_Sync sync(true, 32, {});
  ASSERT_TRUE(MountAndCollect(sync));
  // The thread is held after a pass, outside its locks, until released.
  auto gate = std::make_shared<test::Gate>();
  sync.Thread().SetPassHookForTesting([gate] { gate->Wait(); });
  sync.QueueRead(model_.FirstDevice()->locator, kDynamicDataSize, 1);  // wakes it
  ASSERT_TRUE(gate->WaitForHeld(10s));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sync.Stop());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(sync.Thread().Mounted());
  EXPECT_FALSE(sync.Thread().Ended());
  gate->Release();
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!sync.Thread().Ended() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(sync.Thread().Ended());
  EXPECT_EQ(sync.Thread().ThreadState(), YDB_ASync::kStateEnded);
}

// A read that never returns (a dead network share) must not hang the
// console's exit: the destructor gives up on the thread within its bound,
// and the thread, once its read returns, finishes with what it co-owns and
// releases it.
TEST_F(SyncTest, DestructorLeavesAThreadStuckInAReadToFinishAlone) {
  ASSERT_EQ(Devices(3, "pc").Write(DbPath()), 1);
  auto files = std::make_shared<test::ReadHookFileSystem>();
  auto gate = std::make_shared<test::Gate>();
  files->SetHook([gate] { gate->Wait(); });
  std::weak_ptr<YDB_DataBaseEngine> engine;
  MountThreadOptions options;
  options.makeEngine = [files, &engine] {
    auto made = std::make_shared<YDB_DataBaseEngine>(files);
    engine = made;
    return made;
  };

  std::optional<YDB_Sync> sync;
  sync.emplace(true, 32, FinishedReadPoster{}, options);
  ASSERT_EQ(sync->RequestMount(Db(), kMachine, 0, 0), 1);
  const std::weak_ptr<NewsList> feed = sync->Feed();  // the new database's
  ASSERT_TRUE(gate->WaitForHeld(10s));  // the mount's first read is stuck

  // Should the destructor wait for the read after all, this opens the gate
  // long after any bound, so the test fails instead of hanging.
  std::atomic<bool> destroyed{false};
  std::thread watchdog([&] {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!destroyed && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    if (!destroyed) gate->Release();
  });
  sync.reset();
  destroyed = true;
  watchdog.join();
  EXPECT_EQ(gate->Passed(), 0) << "the destructor waited for the stuck read";
  EXPECT_FALSE(engine.expired());  // still the thread's
  EXPECT_FALSE(feed.expired());

  gate->Release();
  const auto end = std::chrono::steady_clock::now() + 10s;
  while ((!engine.expired() || !feed.expired()) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_GT(gate->Passed(), 0);
  EXPECT_TRUE(engine.expired()) << "the thread did not end";
  EXPECT_TRUE(feed.expired());
}

// The poll interval and the mount times run on the thread's clock: a test
// clock moves them without waiting.
TEST_F(SyncTest, PollAsksForAChangeCheckOncePerIntervalOfItsClock) {
  ASSERT_EQ(Devices(2, "pc").Write(DbPath()), 1);
  auto clock = std::make_shared<test::ManualClock>(DateTime(46000.5));
  MountThreadOptions options;
  options.clock = clock;
  YDB_Sync sync(true, 32, {}, options);
  ASSERT_TRUE(MountAndCollect(sync));
  EXPECT_DOUBLE_EQ(sync.Thread().MountTime(), 46000.5);
  EXPECT_DOUBLE_EQ(sync.LastCheckRequestTime(), 46000.5);

  const uint32_t checks = sync.Thread().ChangeCheckCount();
  clock->Advance(10s);
  sync.Poll(&model_, false);
  EXPECT_DOUBLE_EQ(sync.LastCheckRequestTime(), 46000.5) << "10 s are still within the interval";
  clock->Advance(1s);
  sync.Poll(&model_, false);
  EXPECT_DOUBLE_EQ(sync.LastCheckRequestTime(), clock->Now().Value());

  // Nothing changed: the check stamps the status refresh time by the clock.
  double refreshed = 0.0;
  ASSERT_TRUE(PollUntil(sync, [&] {
    refreshed = sync.Thread().TakeStatusRefreshTime();
    return refreshed != 0.0;
  }));
  EXPECT_DOUBLE_EQ(refreshed, clock->Now().Value());
  EXPECT_EQ(sync.Thread().ChangeCheckCount(), checks + 1);
  EXPECT_TRUE(sync.IsMounted());
}

TEST_F(SyncTest, AReMountWithinOneClockTickIsStillCollected) {
  ASSERT_EQ(Devices(3, "initial").Write(DbPath()), 1);
  auto clock = std::make_shared<test::ManualClock>(DateTime(46000.5));  // never moves
  MountThreadOptions options;
  options.clock = clock;
  YDB_Sync sync(true, 32, {}, options);
  ASSERT_TRUE(MountAndCollect(sync));
  const double firstMount = sync.Thread().MountTime();

  const auto result = test::RunCommand(QV_MOUNT_WRITER_HELPER, {Db(), "1"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const uint32_t before = sync.Thread().MountCount();
  sync.Poll(&model_, true);
  ASSERT_TRUE(WaitForThreadMount(sync, before));
  sync.Poll(&model_, false);
  EXPECT_GT(sync.Thread().MountTime(), firstMount);
  EXPECT_EQ(model_.DeviceCount(), 4u);
  EXPECT_EQ(model_.FirstDevice()->Name(), "gen 1");
}

// The thread sleeps until a request wakes it: an idle thread runs no passes.
TEST_F(SyncTest, AnIdleThreadRunsNoPasses) {
  ASSERT_EQ(Devices(1, "pc").Write(DbPath()), 1);
  YDB_Sync sync(true, 32, {});
  ASSERT_TRUE(MountAndCollect(sync));
  // Let the passes that the mount asked for run out.
  uint32_t passes = sync.Thread().PassCount();
  const auto end = std::chrono::steady_clock::now() + 5s;
  for (;;) {
    std::this_thread::sleep_for(30ms);
    const uint32_t now = sync.Thread().PassCount();
    if (now == passes) break;
    passes = now;
    ASSERT_LT(std::chrono::steady_clock::now(), end) << "the thread never came to rest";
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(sync.Thread().PassCount(), passes);

  // A queued read wakes it.
  sync.QueueRead(model_.FirstDevice()->locator, kDynamicDataSize, 3);
  ASSERT_TRUE(PollUntil(sync, [&] { return sync.TakeRead(3).has_value(); }));
  EXPECT_GT(sync.Thread().PassCount(), passes);
}

// An error raised at the mount's edges is answered with its code, and its
// text stays in the status record and in the mount log.
TEST_F(SyncTest, ErrorsRaisedAtTheMountsEdgesKeepTheirText) {
  ASSERT_EQ(Devices(2, "pc").Write(DbPath()), 1);
  auto files = std::make_shared<test::ReadHookFileSystem>();
  const auto raise = [files](const std::string& text) {
    files->SetHook([text] { throw std::runtime_error(text); });
  };
  MountThreadOptions options;
  options.makeEngine = [files] { return std::make_shared<YDB_DataBaseEngine>(files); };
  // No cache: every read after the mount goes to the file.
  YDB_Sync sync(true, 0, {}, options);

  raise("disk on fire");
  ASSERT_TRUE(MountAndCollect(sync));
  EXPECT_FALSE(sync.IsMounted());
  YDB_Status status = sync.Status();
  EXPECT_EQ(status.lastMountCode, kMountFailed);
  EXPECT_EQ(status.failure.Text(), "mounting " + Db() + ": disk on fire");
  EXPECT_NE(status.mountLog.find("Mount error at: "), std::string::npos) << status.mountLog;
  EXPECT_NE(status.mountLog.find("disk on fire"), std::string::npos) << status.mountLog;

  files->SetHook(nullptr);
  ASSERT_TRUE(MountAndCollect(sync));
  ASSERT_TRUE(sync.IsMounted());
  EXPECT_TRUE(sync.Status().failure.IsOk()) << "a good mount forgets the failure";
  const uint64_t locator = model_.FirstDevice()->locator;

  raise("share gone");
  DynamicDataImage image{};
  for (int attempt = 0; attempt < 3; ++attempt) {
    EXPECT_EQ(sync.ReadRecord(&image, sizeof image, locator), kMountFailed);
  }
  status = sync.Status();
  EXPECT_EQ(status.failure.Text(), "reading a record " + Db() + ": share gone");
  const auto at = status.mountLog.find("share gone");
  ASSERT_NE(at, std::string::npos) << status.mountLog;
  EXPECT_EQ(status.mountLog.find("share gone", at + 1), std::string::npos) << "a repeated failure is logged once";

  raise("queue gone");
  sync.QueueRead(locator, kDynamicDataSize, 5);
  std::optional<ReadRequest> read;
  ASSERT_TRUE(PollUntil(sync, [&] { return (read = sync.TakeRead(5)).has_value(); }));
  EXPECT_EQ(read->result, kMountFailed);
  EXPECT_EQ(sync.Status().failure.Text(), "a queued read " + Db() + ": queue gone");

  // Oversized queued reads have a code of their own.
  files->SetHook(nullptr);
  sync.QueueRead(locator, kMaxQueuedReadBytes + 1, 6);
  ASSERT_TRUE(PollUntil(sync, [&] { return (read = sync.TakeRead(6)).has_value(); }));
  EXPECT_EQ(read->result, kQueuedReadTooLarge);
}

TEST_F(SyncTest, AnErrorWhileLoadingTheHistoryKeepsTheMountAndItsText) {
  DatabaseBuilder b = Devices(2, "pc");
  const DateTime now = DateTime::Now();
  b.settings.lastScanTimeTag = TimeTag::Pack(now);
  for (const double daysAgo : {1.0, 0.0}) {
    ScanHistoryRecord scan;
    scan.scanTime = TimeTag::Pack(DateTime(now.Value() - daysAgo));
    scan.news = {{kNewsInformation, "Scan cycle finished"}};
    b.history.push_back(scan);
  }
  ASSERT_EQ(b.Write(DbPath()), 1);

  // The mount reads the newest history record; once its pass is over, the
  // older record's read (in the next pass) raises.
  auto files = std::make_shared<test::ReadHookFileSystem>();
  MountThreadOptions options;
  options.makeEngine = [files] { return std::make_shared<YDB_DataBaseEngine>(files); };
  YDB_Sync sync(true, 32, {}, options);
  YDB_ASync& thread = sync.Thread();
  thread.SetPassHookForTesting([files, &thread] {
    if (thread.MountCount() > 0) files->SetHook([] { throw std::runtime_error("history unreadable"); });
  });
  ASSERT_TRUE(MountAndCollect(sync));
  ASSERT_TRUE(PollUntil(sync, [&] { return !sync.Status().failure.IsOk(); }));
  EXPECT_TRUE(sync.IsMounted());
  EXPECT_EQ(model_.DeviceCount(), 2u);
  const YDB_Status status = sync.Status();
  EXPECT_EQ(status.lastMountCode, 1);
  EXPECT_EQ(status.failure.Text(), "loading the scan history: history unreadable");
  EXPECT_NE(status.mountLog.find("history unreadable"), std::string::npos) << status.mountLog;
  auto feed = sync.Feed();
  ASSERT_TRUE(feed->Lock());
  EXPECT_EQ(feed->entries.size(), 1u);  // the newest record's
  feed->Unlock();
}

TEST_F(SyncTest, TheStatusKeepsTheCodeOfTheLastMount) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    uint32_t identityLow;
    int32_t code;
  };
  const Case cases[] = {
      {"mounted", [&] { ASSERT_EQ(Devices(1, "pc").Write(DbPath()), 1); }, 0, 1},
      {"missing", [] {}, 0, -30},
      {"not a database", [&] { std::ofstream(DbPath()) << std::string(5000, 'x'); }, 0, -27},
      {"identity differs", [&] { ASSERT_EQ(Devices(1, "pc").Write(DbPath()), 1); }, 7, kMountFailed},
      {"segment of another database",
       [&] {
         ASSERT_EQ(Devices(1, "pc").Write(DbPath()), 1);
         const uint64_t at = test::NewestDescriptorOffset(DbPath(), kYdbTableDynamicData);
         test::PatchValue<double>(DbPath(), at + offsetof(YDB_TableDescriptor, databaseIdentity), 99.5);
       },
       0, kLoadWrongDeviceSegment},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(DbPath());
    c.prepare();
    YDB_Sync sync(true, 32, {});
    EXPECT_EQ(sync.Status().lastMountCode, 0);
    ASSERT_EQ(sync.RequestMount(Db(), kMachine, c.identityLow, 0), 1);
    ASSERT_TRUE(PollUntil(sync, [&] { return !sync.IsMountPending(); }));
    EXPECT_EQ(sync.Status().lastMountCode, c.code);
    EXPECT_EQ(sync.Status().mountResult, c.code > 0 ? c.code : 0);
  }
}

TEST_F(SyncTest, UnmountAndAnotherDatabaseStartAFreshFeed) {
  ASSERT_EQ(Devices(2, "pc").Write(DbPath()), 1);
  YDB_Sync sync(true, 32, {});
  ASSERT_TRUE(MountAndCollect(sync));
  const auto firstFeed = sync.Feed();
  EXPECT_EQ(sync.Unmount(), 2);
  EXPECT_FALSE(sync.IsMounted());
  EXPECT_NE(sync.Feed(), firstFeed);
  EXPECT_EQ(sync.Status().path, "");
  EXPECT_EQ(sync.Unmount(), -1);

  const auto other = home_.Path() / "other.ydb";
  ASSERT_EQ(Devices(4, "pc").Write(other), 1);
  ASSERT_TRUE(MountAndCollect(sync));
  ASSERT_EQ(sync.RequestMount(other.string(), kMachine, 0, 0), 1);
  EXPECT_TRUE(sync.PathChanged());
  ASSERT_TRUE(PollUntil(sync, [&] { return !sync.IsMountPending(); }));
  EXPECT_EQ(model_.DeviceCount(), 4u);
}

// The engine saves again and again in another process while this console
// re-mounts as often as it can: no crash, no hang, the model always holds a
// complete earlier or later state, and the mount after the last save shows
// the final state.
TEST_F(SyncTest, MountWhileTheEngineSavesInAnotherProcess) {
  ASSERT_EQ(Devices(150, "initial").Write(DbPath()), 1);
  YDB_Sync sync(true, 32, {});
  ASSERT_TRUE(MountAndCollect(sync));

  constexpr int kSaves = 6;
  std::atomic<bool> writerDone{false};
  test::CommandResult writer;
  std::thread process([&] {
    writer = test::RunCommand(QV_MOUNT_WRITER_HELPER, {Db(), std::to_string(kSaves), "1"});
    writerDone = true;
  });
  size_t mountsSeen = 0;
  while (!writerDone) {
    sync.Poll(&model_, true);
    // Whatever mounted is whole: every device of one save, none lost.
    EXPECT_GE(model_.DeviceCount(), 150u);
    if (sync.TakeStatusChanged()) {
      ++mountsSeen;
      sync.ClearStatusChanged();
    }
    std::this_thread::sleep_for(3ms);
  }
  process.join();
  ASSERT_EQ(writer.exitCode, 0) << writer.err;

  ASSERT_TRUE(PollUntil(
      sync,
      [&] {
        if (model_.DeviceCount() != 150u + kSaves) return false;
        for (DynamicData* d = model_.FirstDevice(); d != nullptr; d = d->Next()) {
          if (d->Name() != "gen " + std::to_string(kSaves)) return false;
        }
        return true;
      },
      20s, true))
      << "devices=" << model_.DeviceCount() << " log=" << sync.Status().mountLog;
  EXPECT_GT(mountsSeen, 0u);
  EXPECT_EQ(sync.Status().mountResult, 1);
}

// The failure codes of the mount machinery never share a value: a code in a
// log or a test names one thing.
TEST(MountCodesTest, EveryFailureCodeMeansOneThing) {
  const int32_t codes[] = {
      // The mount thread's, the history load's and the loader's.
      kMountBusy, kMountFailed, kNothingMounted, kUnmountTimedOut, kQueuedReadTooLarge, kHistoryError,
      kHistoryStopped, kLoadNoTrackingTable, kLoadNoMetaTable,
      kLoadNoAuditTable, kLoadNoDynamicDataTable, kLoadNoDomainTable, kLoadNoPortTable, kLoadNoMonitorTable,
      kLoadNoResponseTable, kLoadNoEventTable, kLoadNoInformationTable, kLoadNoSecurityTable,
      kLoadWrongDeviceSegment, kLoadDeviceReadFailed, kLoadWrongDomainSegment, kLoadDomainReadFailed,
      kLoadWrongSecuritySegment, kLoadSecurityReadFailed, kLoadWrongPortSegment, kLoadPortReadFailed,
      kLoadWrongMonitorSegment, kLoadMonitorReadFailed, kLoadWrongResponseSegment, kLoadResponseReadFailed,
      kLoadPairingReadFailed,
      // The engine's open codes.
      -25, -26, -27, -28, -29, -30};
  std::set<int32_t> seen;
  for (const int32_t code : codes) EXPECT_TRUE(seen.insert(code).second) << code << " has two meanings";
}

#ifndef NDEBUG
TEST(LockOrderTest, TakingAnEarlierLockInsideALaterOneAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        OrderedMutex a(LockRank::kReadRequests);
        OrderedMutex b(LockRank::kFinishedReads);
        std::lock_guard<OrderedMutex> hold(b);
        std::lock_guard<OrderedMutex> wrong(a);
      },
      "lock order violated");
  OrderedMutex c(LockRank::kMountThread);
  OrderedMutex a(LockRank::kReadRequests);
  std::lock_guard<OrderedMutex> first(c);
  std::lock_guard<OrderedMutex> second(a);
  EXPECT_TRUE(HoldsLockOfRank(LockRank::kMountThread));
}
#endif

}  // namespace
}  // namespace qv
