// A console whose mounted database is moved away, replaced by another one or
// cut short while it is mounted: its commits are refused (nothing reaches
// the commit file, so nothing can land in a database it was not made for),
// the change check says what happened instead of showing the old data as
// ready, a database that took the place of the mounted one is shown but
// takes no change until the user mounts it, and a pending record made
// against another database is not applied to the model a mount builds. Real
// database files, the real mount thread (its engine reads through a file
// system whose reads a test may hold).
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/error_reporter.h"
#include "common/model/commit_database_identity.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "common/mount/ydb_sync.h"
#include "common/settings/file_connection_control.h"
#include "tests/mount/mount_fixture.h"
#include "tests/mount/read_hook_file_system.h"
#include "tests/mount/sync_polling.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::DatabaseBuilder;
using test::MakeNode;

constexpr const char* kMachine = "console1";

// Devices 1 to 3 named after the database, every console allowed to commit.
DatabaseBuilder Network(const std::string& name) {
  DatabaseBuilder b;
  b.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  for (uint32_t id = 1; id <= 3; ++id) b.AddNode(MakeNode(id, name + std::to_string(id), 1, 0xFFFF));
  return b;
}

uint64_t IdentityOf(const std::filesystem::path& path) {
  const double identity = test::ReadHeader(path).databaseIdentity;
  uint64_t image = 0;
  std::memcpy(&image, &identity, sizeof image);
  return image;
}

class DatabaseSwapTest : public ::testing::Test {
 protected:
  std::filesystem::path DbPath() const { return home_.Path() / "net.ydb"; }
  std::string Db() const { return DbPath().string(); }
  std::filesystem::path CommitPath() const { return home_.Path() / "net_commit.bdat"; }

  void SetUp() override {
    ASSERT_EQ(Network("first").Write(DbPath()), 1);
    FileConnectionControl location;
    location.SetLocation(Db(), kMachine);
    SetModelLocation(model_, location);
    model_.SetErrorReporter(&reporter_);
    ASSERT_EQ(sync_.RequestMount(Db(), kMachine, 0, 0), 1);
    ASSERT_TRUE(PollUntil([&] { return !sync_.IsMountPending(); }));
    ASSERT_TRUE(sync_.IsMounted());
    ASSERT_EQ(model_.databaseIdentity, IdentityOf(DbPath()));
  }

  bool PollUntil(const std::function<bool()>& done) { return test::PollUntil(sync_, model_, done); }

  // A change check now, and the tick that collects what it found. The check
  // is counted once what it found is published (ChangeCheckCount).
  void ChangeCheck() {
    const uint32_t checks = sync_.Thread().ChangeCheckCount();
    sync_.Poll(&model_, true);
    ASSERT_TRUE(PollUntil([&] { return sync_.Thread().ChangeCheckCount() > checks && !sync_.Thread().IsBusy(); }));
    sync_.Poll(&model_, false);
  }

  // The customer number of device 2, committed as the device window does.
  int CommitCustomerNumber(const std::string& number) {
    DynamicData* device = model_.FindNodeByName(nullptr, "first2", kAnyDomainId, true);
    if (device == nullptr) return 0;
    DynamicData copy(device->Image());
    copy.SetCustomerNumber(number);
    return model_.AppendCommitRecord(kCommitNodeSla, NodeSlaPayload(copy.Image()));
  }

  // Another database of the same ids takes the name.
  void ReplaceDatabase() {
    const auto other = home_.Path() / "other.ydb";
    ASSERT_EQ(Network("second").Write(other), 1);
    std::filesystem::rename(other, DbPath());
    ASSERT_NE(IdentityOf(DbPath()), model_.databaseIdentity);
  }

  // The user mounts the database at the path (File > Open), and the tick
  // collects it.
  void MountAsTheUser() {
    ASSERT_EQ(sync_.RequestMount(Db(), kMachine, 0, 0), 1);
    ASSERT_TRUE(PollUntil([&] { return !sync_.IsMountPending(); }));
    ASSERT_TRUE(sync_.IsMounted());
  }

  // From now on every open and read of the mount thread's engine waits at
  // the gate answered until it is released (at the latest when the test
  // ends, whatever it asserted).
  std::shared_ptr<test::Gate> HoldReads() {
    auto gate = gates_.emplace_back(std::make_shared<test::Gate>());
    files_->SetHook([gate] { gate->Wait(); });
    return gate;
  }

  void TearDown() override {
    files_->SetHook({});
    for (const auto& gate : gates_) gate->Release();
  }

  // Whether anything reached the commit file.
  bool AnythingCommitted() const { return std::filesystem::exists(CommitPath()); }

  test::TempHome home_;
  std::shared_ptr<test::ManualClock> clock_ = std::make_shared<test::ManualClock>();
  std::shared_ptr<test::ReadHookFileSystem> files_ = std::make_shared<test::ReadHookFileSystem>();
  std::vector<std::shared_ptr<test::Gate>> gates_;
  CollectingErrorReporter reporter_;
  EngineData model_;
  YDB_Sync sync_{true, 32, {}, MountThreadOptions{clock_, [files = files_] {
                                                    return std::make_shared<YDB_DataBaseEngine>(files);
                                                  }}};
};

TEST_F(DatabaseSwapTest, ACommitAgainstTheMountedDatabaseNamesIt) {
  ASSERT_GT(CommitCustomerNumber("CUST-1"), 0) << (reporter_.Texts().empty() ? "" : reporter_.Texts().back());
  std::vector<uint8_t> image;
  ASSERT_TRUE(ReadCommitFile(CommitPath().string(), image));
  const CommitFileScan scan = ScanCommitImage(image);
  ASSERT_EQ(scan.records.size(), 2u);
  ASSERT_TRUE(IsDatabaseIdentityRecord(scan.records[0].head));
  EXPECT_EQ(ReadDatabaseIdentity(scan.records[0].payload), model_.databaseIdentity);
  EXPECT_EQ(scan.records[1].head.Kind(), "DD_SLA");
}

TEST_F(DatabaseSwapTest, MovedAwayRefusesCommitsAndSaysMoved) {
  std::filesystem::rename(DbPath(), home_.Path() / "elsewhere.ydb");
  EXPECT_EQ(CommitCustomerNumber("CUST-1"), kCommitDatabaseGone);
  EXPECT_FALSE(std::filesystem::exists(CommitPath()));
  ASSERT_FALSE(reporter_.Texts().empty());
  EXPECT_NE(reporter_.Texts().back().find("The database was moved away"), std::string::npos) << reporter_.Texts().back();

  ChangeCheck();
  const YDB_Status status = sync_.Status();
  EXPECT_EQ(status.databaseChange, DatabaseFileState::kMoved);
  EXPECT_EQ(sync_.StateCode(), YDB_Status::kStateFailed);
  EXPECT_NE(sync_.StateText(". ").find("The database was moved away"), std::string::npos) << sync_.StateText(". ");

  // The engine makes a new, empty database at the path: that one is
  // another database, mounted and said to have replaced the one read.
  ASSERT_EQ(Network("new").Write(DbPath()), 1);
  ChangeCheck();
  ASSERT_TRUE(PollUntil([&] { return sync_.Status().databaseChange == DatabaseFileState::kReplaced; }));
  EXPECT_NE(sync_.StateText(". ").find("The database was replaced by another one"), std::string::npos);
  ASSERT_NE(model_.FindNodeByName(nullptr, "new2", kAnyDomainId, true), nullptr);
  // It is shown, but a change made now was made for the database the user
  // mounted: it lands nowhere.
  EXPECT_TRUE(model_.databaseReplaced);
  reporter_.Clear();
  EXPECT_EQ(model_.AppendCommitRecord(kCommitNodeSla, NodeSlaPayload(model_.FindNodeByName(
                                                          nullptr, "new2", kAnyDomainId, true)->Image())),
            kCommitDatabaseGone);
  EXPECT_FALSE(AnythingCommitted());
  ASSERT_EQ(reporter_.Texts().size(), 1u);
  EXPECT_NE(reporter_.Texts()[0].find("The database was replaced by another one"), std::string::npos)
      << reporter_.Texts()[0];
}

// The look at the database before a commit reads the file it reached at
// the name, through its folder held open, as the engine reaches the file it
// mounts: a link another account put in the database's place is not the
// database; root's own link there is the administrator's, followed.
TEST_F(DatabaseSwapTest, ALinkInTheDatabasesPlaceTakesNoCommitUnlessRootMadeIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another account needs root";
  std::filesystem::rename(DbPath(), home_.Path() / "real.ydb");
  std::filesystem::create_symlink("real.ydb", DbPath());
  ASSERT_EQ(::lchown(DbPath().c_str(), 4321, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(CommitCustomerNumber("CUST-1"), kCommitDatabaseGone);
  EXPECT_FALSE(AnythingCommitted());
  ASSERT_FALSE(reporter_.Texts().empty());
  EXPECT_NE(reporter_.Texts().back().find("The database could not be read"), std::string::npos)
      << reporter_.Texts().back();
  EXPECT_NE(reporter_.Texts().back().find("owned by uid 4321"), std::string::npos) << reporter_.Texts().back();

  ASSERT_EQ(::lchown(DbPath().c_str(), 0, static_cast<gid_t>(-1)), 0);
  EXPECT_GT(CommitCustomerNumber("CUST-1"), 0);
}

TEST_F(DatabaseSwapTest, ReplacedRefusesCommitsAndSaysReplacedAfterTheChangeCheck) {
  ReplaceDatabase();
  EXPECT_EQ(CommitCustomerNumber("CUST-1"), kCommitDatabaseGone);
  EXPECT_FALSE(std::filesystem::exists(CommitPath()));
  ASSERT_FALSE(reporter_.Texts().empty());
  EXPECT_NE(reporter_.Texts().back().find("The database was replaced by another one"), std::string::npos);

  ChangeCheck();
  ASSERT_TRUE(PollUntil([&] { return sync_.Status().databaseChange == DatabaseFileState::kReplaced; }));
  EXPECT_NE(sync_.StateText(". ").find("The database was replaced by another one"), std::string::npos);
  EXPECT_EQ(model_.databaseIdentity, IdentityOf(DbPath()));
  const auto commitSecond = [&] {
    const DynamicData* device = model_.FindNodeByName(nullptr, "second2", kAnyDomainId, true);
    return device != nullptr ? model_.AppendCommitRecord(kCommitNodeSla, NodeSlaPayload(device->Image())) : 0;
  };
  // The model now shows the new database, but the user mounted the other
  // one: nothing is committed until he mounts this one, also after the
  // engine saved it again.
  EXPECT_EQ(commitSecond(), kCommitDatabaseGone);
  EXPECT_FALSE(AnythingCommitted());
  ASSERT_EQ(Network("second").Write(home_.Path() / "again.ydb"), 1);
  std::filesystem::rename(home_.Path() / "again.ydb", DbPath());
  ChangeCheck();
  ASSERT_TRUE(PollUntil([&] { return model_.databaseIdentity == IdentityOf(DbPath()); }));
  EXPECT_EQ(sync_.Status().databaseChange, DatabaseFileState::kReplaced);
  EXPECT_EQ(commitSecond(), kCommitDatabaseGone);
  EXPECT_FALSE(AnythingCommitted());

  // Mounted by the user, it is his database: its commits name it.
  MountAsTheUser();
  EXPECT_EQ(sync_.Status().databaseChange, DatabaseFileState::kSame);
  EXPECT_FALSE(model_.databaseReplaced);
  EXPECT_GT(commitSecond(), 0);
  std::vector<uint8_t> image;
  ASSERT_TRUE(ReadCommitFile(CommitPath().string(), image));
  const CommitFileScan scan = ScanCommitImage(image);
  ASSERT_EQ(scan.records.size(), 2u);
  EXPECT_EQ(ReadDatabaseIdentity(scan.records[0].payload), IdentityOf(DbPath()));
}

// A change check or a mount is counted only once what it found is
// published: a console (or a test) that sees the count move sees the
// outcome, never the state before it, however the threads are scheduled.
TEST_F(DatabaseSwapTest, AChangeCheckIsCountedOnlyOnceWhatItFoundIsPublished) {
  std::filesystem::resize_file(DbPath(), std::filesystem::file_size(DbPath()) / 2);
  const auto gate = HoldReads();
  const uint32_t checks = sync_.Thread().ChangeCheckCount();
  sync_.Poll(&model_, true);
  ASSERT_TRUE(gate->WaitForHeld(20s));  // the check reads the file
  EXPECT_EQ(sync_.Thread().ChangeCheckCount(), checks) << "counted before it found anything";
  EXPECT_EQ(sync_.Status().databaseChange, DatabaseFileState::kSame);
  gate->Release();
  ASSERT_TRUE(PollUntil([&] { return sync_.Thread().ChangeCheckCount() > checks; }));
  EXPECT_EQ(sync_.Status().databaseChange, DatabaseFileState::kDamaged);
}

TEST_F(DatabaseSwapTest, AMountIsCountedOnlyOnceItHasEnded) {
  const auto mountGate = HoldReads();
  const uint32_t mounts = sync_.Thread().MountCount();
  ASSERT_EQ(Network("whole").Write(home_.Path() / "whole.ydb"), 1);
  std::filesystem::rename(home_.Path() / "whole.ydb", DbPath());
  ASSERT_EQ(sync_.RequestMount(Db(), kMachine, 0, 0), 1);
  ASSERT_TRUE(mountGate->WaitForHeld(20s));
  EXPECT_EQ(sync_.Thread().MountCount(), mounts) << "counted before it mounted";
  mountGate->Release();
  ASSERT_TRUE(PollUntil([&] { return sync_.Thread().MountCount() > mounts; }));
  EXPECT_EQ(sync_.Status().databaseChange, DatabaseFileState::kSame);
  EXPECT_GT(sync_.Status().lastMountCode, 0);
}

TEST_F(DatabaseSwapTest, TruncatedIsDamagedNotReady) {
  ASSERT_EQ(sync_.StateCode(), YDB_Status::kStateReady);
  std::filesystem::resize_file(DbPath(), std::filesystem::file_size(DbPath()) / 2);
  ChangeCheck();
  EXPECT_EQ(sync_.Status().databaseChange, DatabaseFileState::kDamaged);
  EXPECT_EQ(sync_.StateCode(), YDB_Status::kStateFailed);
  EXPECT_NE(sync_.StateText(". ").find("The database is damaged"), std::string::npos) << sync_.StateText(". ");
  EXPECT_EQ(CommitCustomerNumber("CUST-1"), kCommitDatabaseGone);
  EXPECT_FALSE(std::filesystem::exists(CommitPath()));

  // Cut back to its header alone, it is no less damaged.
  std::filesystem::resize_file(DbPath(), 100);
  ChangeCheck();
  EXPECT_EQ(sync_.Status().databaseChange, DatabaseFileState::kDamaged);
}

TEST_F(DatabaseSwapTest, AMountAppliesNoPendingRecordOfAnotherDatabase) {
  // A console that read this database left a change, then one that read
  // another database of this name another; later an older console one
  // without an identity.
  const auto sla = [](const std::string& number) {
    DynamicData device = MakeNode(2, "x", 1, 0xFFFF);
    device.SetCustomerNumber(number);
    return BuildCommitRecord(kCommitNodeSla, "console2", NodeSlaPayload(device.Image()));
  };
  const auto named = [&](uint64_t identity, const std::string& number) {
    std::vector<uint8_t> bytes = BuildDatabaseIdentityRecord("console2", identity);
    const auto record = sla(number);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
  };
  ASSERT_EQ(AppendToCommitFile(CommitPath().string(), named(model_.databaseIdentity, "OURS")).code, kCommitAppended);
  ASSERT_EQ(AppendToCommitFile(CommitPath().string(), named(model_.databaseIdentity + 1, "FOREIGN")).code,
            kCommitAppended);
  EngineData fresh;
  std::string log;
  MountOutcome outcome;
  ASSERT_EQ(MountDatabaseFile(Db(), kMachine, fresh, MountOptions{}, log, outcome), 1);
  DynamicData* device = fresh.FindNode(nullptr, 2, true);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->CustomerNumber(), "OURS");

  ASSERT_EQ(AppendToCommitFile(CommitPath().string(), sla("OLD CONSOLE")).code, kCommitAppended);
  EngineData again;
  ASSERT_EQ(MountDatabaseFile(Db(), kMachine, again, MountOptions{}, log, outcome), 1);
  EXPECT_EQ(again.FindNode(nullptr, 2, true)->CustomerNumber(), "OLD CONSOLE");
}

}  // namespace
}  // namespace qv
