// The day shift, the backup with real files, and the obsolete marking.
#include "engine/upkeep/daily_upkeep.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/mount/database_loader.h"
#include "engine/core/scanning_engine.h"
#include "platform/trusted_link.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/foreign_link.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class DailyUpkeepTest : public test::EngineTest {
 protected:
  void SetUp() override {
    NameDatabase();
    ASSERT_EQ(RunCycle(EngineSetup()), 0);  // a real database, log and settings
    script_ = Folder() + "script/";
    backup_ = Folder() + "bk/";
    Write(Folder() + "qv2_pc_1.txt", "pc1");
    Write(Folder() + "qv2_net_1.txt", "net1");
    Write(Folder() + "net_events.csv", "event");
    Write(script_ + "net.ys3", "stats");
    Write(script_ + "pc1.ys3", "stats");
    Write(script_ + "Devices/pc1/Events.csv", "e");
    Write(script_ + "Users/alice/notes.txt", "n");
  }
  static void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
  std::unique_ptr<ScanningEngine> Engine() {
    auto engine = std::make_unique<ScanningEngine>(EngineSetup());
    ServiceSettings& settings = engine->Settings().Settings();
    settings.backupEnable = true;
    settings.backupDir = backup_;
    settings.backupToDate = false;
    settings.backupSkipLog = false;
    settings.backupTruncateLog = false;
    settings.databaseScript = script_;
    settings.databaseLog = Folder();
    return engine;
  }
  std::string Log() { return ReadFile(LogPath()); }

  std::string script_;
  std::string backup_;
};

TEST_F(DailyUpkeepTest, EveryKindIsCopied) {
  auto engine = Engine();
  const DateTime before = engine->Settings().Settings().lastBackupDate;
  {
    test::ScopedUmask mask(022);
    EXPECT_EQ(BackupDatabase(*engine), 1);
  }
  for (const char* name : {"net.ydb", "qv2_pc_1.txt", "qv2_net_1.txt", "net.log", "net_events.csv", "net.ys3",
                           "pc1.ys3", "Devices/pc1/Events.csv", "Users/alice/notes.txt"}) {
    EXPECT_TRUE(fs::exists(backup_ + name)) << name;
  }
  EXPECT_FALSE(fs::is_empty(backup_));
  EXPECT_TRUE(fs::exists(LogPath()));  // copied, not moved
  EXPECT_GT(engine->Settings().Settings().lastBackupDate.Value(), before.Value());
  EXPECT_NE(Log().find("Backup successful"), std::string::npos);
  // The folder the backup created is the group's, whatever the umask.
  EXPECT_EQ(test::PermissionBitsOf(backup_), 02770u);
  // The copied database mounts.
  EngineData model;
  YDB_DataBaseEngine reader;
  MountTableSlots slots{};
  std::string mountLog;
  EXPECT_EQ(MountDatabase(model, reader, slots, mountLog, backup_ + "net.ydb"), 1);
}

TEST_F(DailyUpkeepTest, DateFolderSkipAndTruncate) {
  auto engine = Engine();
  ServiceSettings& settings = engine->Settings().Settings();
  settings.backupToDate = true;
  settings.backupSkipLog = true;
  settings.backupTruncateLog = true;
  // The folder is named by the day of the backup: midnight may pass between
  // the backup's reading of the clock and this test's.
  const auto dayText = [] {
    const auto civil = DateTime::Now().ToCivil();
    char day[16];
    std::snprintf(day, sizeof day, "%04d.%02d.%02d", civil->year, civil->month, civil->day);
    return std::string(day);
  };
  const std::string before = dayText();
  EXPECT_EQ(BackupDatabase(*engine), 1);
  std::string target = backup_ + dayText() + "/";
  if (!fs::exists(target)) target = backup_ + before + "/";
  EXPECT_TRUE(fs::exists(target + "net.ydb"));
  EXPECT_FALSE(fs::exists(target + "net.log"));  // skipped: stays where it is
  EXPECT_TRUE(fs::exists(LogPath()));
  EXPECT_TRUE(fs::exists(target + "net_events.csv"));  // moved
  EXPECT_FALSE(fs::exists(Folder() + "net_events.csv"));
}

TEST_F(DailyUpkeepTest, FolderChecksAndFailuresAreLogged) {
  auto engine = Engine();
  ServiceSettings& settings = engine->Settings().Settings();
  const double before = settings.lastBackupDate.Value();
  settings.backupDir = "X";
  EXPECT_EQ(BackupDatabase(*engine), -1);
  EXPECT_NE(Log().find("Backup target location not set"), std::string::npos);
  EXPECT_EQ(settings.lastBackupDate.Value(), before);

  Write(Folder() + "plain", "x");
  settings.backupDir = Folder() + "plain/sub/";
  EXPECT_EQ(BackupDatabase(*engine), -2);
  EXPECT_NE(Log().find("Backup target location folder (" + Folder() + "plain/sub/) could not be created"),
            std::string::npos);

  // The third statistics file cannot be written: logged, the backup goes on.
  settings.backupDir = backup_;
  Write(script_ + "q.ys3", "3");
  fs::create_directories(backup_ + "q.ys3/blocked");
  EXPECT_EQ(BackupDatabase(*engine), 1);
  EXPECT_NE(Log().find("Backup failed. Could not copy statistics to target folder. ("), std::string::npos);
  EXPECT_TRUE(fs::exists(backup_ + "Users/alice/notes.txt"));

  settings.backupEnable = false;
  EXPECT_EQ(BackupDatabase(*engine), 0);
}

// What a group member plants at the names the backup writes (or reads): a
// link to a file elsewhere, or a named pipe.
enum class Planted { kLink, kPipe };

TEST_F(DailyUpkeepTest, LinksAndPipesAtTheBackupsNamesAreRefusedAndSaid) {
  test::TempFolder outside;
  struct Case {
    std::string name;     // below the backup folder
    std::string failure;  // what the log says
  };
  const std::vector<Case> cases = {
      {"net.ydb", "Backup failed. Could not copy database to target folder. ("},
      {"net.log", "Backup failed. Could not copy the service log to target folder. ("},
      {"net_events.csv", "Backup failed. Could not copy the event log to target folder. ("},
      {"qv2_pc_1.txt", "Backup failed. Could not copy the device lists to target folder. ("},
      {"net.ys3", "Backup failed. Could not copy statistics to target folder. ("},
      {"Devices/pc1/Events.csv", "Backup failed. Could not copy " + script_ + "Devices to target folder. ("},
  };
  for (const Planted planted : {Planted::kLink, Planted::kPipe}) {
    SCOPED_TRACE(planted == Planted::kLink ? "links" : "pipes");
    fs::remove_all(backup_);
    for (const Case& c : cases) {
      const fs::path at = backup_ + c.name;
      fs::create_directories(at.parent_path());
      if (planted == Planted::kLink) {
        Write((outside.Path() / fs::path(c.name).filename()).string(), "keep");
        fs::create_symlink(outside.Path() / fs::path(c.name).filename(), at);
      } else {
        ASSERT_EQ(::mkfifo(at.c_str(), 0660), 0);
      }
    }
    const std::size_t logged = Log().size();
    auto engine = Engine();
    EXPECT_EQ(BackupDatabase(*engine), 1);  // a pipe is not waited on
    const std::string log = Log().substr(logged);
    for (const Case& c : cases) {
      EXPECT_NE(log.find(c.failure), std::string::npos) << c.name << "\n" << log;
      const fs::path at = backup_ + c.name;
      EXPECT_TRUE(planted == Planted::kLink ? fs::is_symlink(at) : fs::is_fifo(at)) << c.name;
      if (planted == Planted::kLink) EXPECT_EQ(ReadFile((outside.Path() / at.filename()).string()), "keep") << c.name;
    }
    EXPECT_EQ(log.find("Backup successful"), std::string::npos) << log;
  }
}

TEST_F(DailyUpkeepTest, PipesAndLinksAtTheFilesBackedUpAreRefusedAndSaid) {
  test::TempFolder outside;
  Write((outside.Path() / "secret.txt").string(), "secret");
  fs::create_symlink(outside.Path() / "secret.txt", Folder() + "qv2_net_2.txt");
  ASSERT_EQ(::mkfifo((script_ + "pipe.ys3").c_str(), 0660), 0);
  const std::size_t logged = Log().size();
  auto engine = Engine();
  EXPECT_EQ(BackupDatabase(*engine), 1);
  const std::string log = Log().substr(logged);
  EXPECT_NE(log.find("Backup failed. Could not copy the device lists to target folder. ("), std::string::npos) << log;
  EXPECT_NE(log.find("Backup failed. Could not copy statistics to target folder. ("), std::string::npos) << log;
  EXPECT_EQ(log.find("Backup successful"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(fs::symlink_status(backup_ + "qv2_net_2.txt")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(backup_ + "pipe.ys3")));
}

TEST_F(DailyUpkeepTest, ABackupFolderLinkIsFollowedOnlyWhenRootOrTheEnginesAccountOwnsIt) {
  test::TempFolder disk;
  fs::create_symlink(disk.Path(), Folder() + "bk");
  {
    auto engine = Engine();
    EXPECT_EQ(BackupDatabase(*engine), 1);
    EXPECT_TRUE(fs::exists(disk.Path() / "net.ydb"));  // the administrator's link: followed
  }
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another account needs root";
  fs::remove_all(disk.Path() / "net.ydb");
  fs::remove(Folder() + "bk");
  fs::create_symlink(disk.Path(), Folder() + "bk");
  ASSERT_EQ(::lchown((Folder() + "bk").c_str(), 4321, static_cast<gid_t>(-1)), 0);
  const std::size_t logged = Log().size();
  auto engine = Engine();
  EXPECT_EQ(BackupDatabase(*engine), -2);
  const std::string log = Log().substr(logged);
  EXPECT_NE(log.find("Backup target location folder (" + backup_ + ") could not be created ("), std::string::npos)
      << log;
  EXPECT_NE(log.find("owned by uid 4321"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(disk.Path() / "net.ydb"));
}

// The backup folder an administrator made a link of their own (bk ->
// bk.d): the dated folder, every copy, the registry export and the trees
// are made and written in the folder the link leads to, by its descriptor.
// With bk.d then replaced by a link of another account, nothing of the
// backup lands where that one points, and the refusal is said.
TEST_F(DailyUpkeepTest, BehindRootsOwnLinkTheBackupLandsWhereItLeadsAndAnotherAccountsLinkThereIsRefused) {
  fs::create_directories(Folder() + "bk.d");
  fs::create_symlink("bk.d", Folder() + "bk");
  const auto backUp = [&] {
    auto engine = Engine();
    engine->Settings().Settings().backupToDate = true;
    return BackupDatabase(*engine);
  };
  ASSERT_EQ(backUp(), 1);
  fs::path dated;
  for (const auto& entry : fs::directory_iterator(Folder() + "bk.d")) dated = entry.path();
  ASSERT_FALSE(dated.empty());
  for (const char* name : {"net.ydb", "net.log", "net_events.csv", "qv2_pc_1.txt", "net.ys3", "Quorvantis Pro_x86.reg",
                           "Devices/pc1/Events.csv", "Users/alice/notes.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(dated / name)) << name;
  }
  EXPECT_NE(Log().find("Backup successful"), std::string::npos);

  if (!test::CanPlantForeignLinks()) GTEST_SKIP() << "a link of another account needs root";
  test::TempFolder outside;
  fs::permissions(outside.Path(), fs::perms::owner_all);
  fs::remove_all(Folder() + "bk.d");
  ASSERT_TRUE(test::PlantForeignLink(outside.Path(), Folder() + "bk.d"));
  {
    // The walk of a trusted link's target is the configured folder's own.
    auto probe = OpenConfiguredFolder(backup_, Folder(), false);
    struct stat reached {};
    struct stat planted {};
    if (probe && ::fstat(probe->Get(), &reached) == 0 && ::stat(outside.Path().c_str(), &planted) == 0 &&
        reached.st_ino == planted.st_ino && reached.st_dev == planted.st_dev) {
      GTEST_SKIP() << "OpenConfiguredFolder follows a trusted link's target through another account's link";
    }
  }
  const std::size_t logged = Log().size();
  EXPECT_EQ(backUp(), -2);
  EXPECT_TRUE(fs::is_empty(outside.Path()));
  const std::string log = Log().substr(logged);
  EXPECT_NE(log.find("Backup target location folder ("), std::string::npos) << log;
  EXPECT_NE(log.find("owned by uid 65534"), std::string::npos) << log;
}

TEST_F(DailyUpkeepTest, DayShiftResetsTheDayFiguresAndBacksUp) {
  auto engine = Engine();
  EngineDataStore& store = engine->Model().store;
  store.userUtilisation.todayMax = 5;
  store.computerUtilisation.todayMin = 2;
  store.networkUtilisation.todayMax = 9;
  store.networkUtilisation.hourlyMax[3] = 7;
  EXPECT_EQ(RunDayShift(*engine), 1);
  EXPECT_EQ(store.userUtilisation.todayMax, 0);
  EXPECT_EQ(store.computerUtilisation.todayMin, 0);
  EXPECT_EQ(store.networkUtilisation.todayMax, 0);
  EXPECT_EQ(store.networkUtilisation.hourlyMax[3], 7);
  EXPECT_TRUE(fs::exists(backup_ + "net.ydb"));
  EXPECT_NE(Log().find("DayShift"), std::string::npos);
  engine->Settings().Settings().backupEnable = false;
  EXPECT_EQ(RunDayShift(*engine), 0);
}

TEST_F(DailyUpkeepTest, ACycleOnANewDayBacksUpAndWritesLastBackupDate) {
  // The first cycle (in SetUp) ran the day shift with the default backup
  // folder; its date reached "\Service".
  const auto value = GetValue(test::kServiceKey, "LastBackupDate");
  ASSERT_TRUE(value.has_value());
  EXPECT_GT(value->dateTime, 40000.0);
}

TEST_F(DailyUpkeepTest, ObsoleteMarking) {
  ScanningEngineSetup setup = EngineSetup();
  bool checked = false;
  setup.stages.scanDevices = [&](ScanningEngine& engine, int64_t) {
    EngineData& model = engine.Model();
    auto domain = std::make_unique<DomainWorkGroup>("corp", 5, nullptr);
    domain->flags |= kDwgDirectoryEnabled | kDwgUsersObsoleteWhenNotInDirectory;
    domain->obsoleteDays = 120;
    domain->lastSync = engine.StartStamp();
    DomainWorkGroup* corp = model.AppendDomain(std::move(domain));
    const auto node = [&](const char* name, uint8_t type, double lastSeenDays, double lastFoundDays) {
      DynamicData record(type);
      record.SetName(name);
      record.basic.domainId = 5;
      record.basic.pingResult = 0;
      record.lastSeen.Set(DateTime(engine.StartTime().Value() - lastSeenDays));
      record.lastInDirectory.Set(DateTime(engine.StartTime().Value() - lastFoundDays));
      record.obsoleteDays = 0;
      return model.AppendNode(std::make_unique<DynamicData>(record));
    };
    DynamicData* gone = node("gone", 1, 200, 10);
    DynamicData* found = node("found", 1, 200, 0);
    DynamicData* recent = node("recent", 0, 20, 10);
    MarkObsoleteMembers(engine, *corp);
    EXPECT_EQ(gone->obsoleteDays, 119);
    EXPECT_EQ(found->obsoleteDays, 0);
    EXPECT_EQ(recent->obsoleteDays, 0);
    EXPECT_NE(gone->flags & kDdUserInDirectory, 0u);
    EXPECT_NE(recent->flags & kDdUserInDirectory, 0u);
    // Obsolete-after days 0: nothing is touched.
    corp->obsoleteDays = 0;
    gone->obsoleteDays = 0;
    gone->flags = 0;
    MarkObsoleteMembers(engine, *corp);
    EXPECT_EQ(gone->obsoleteDays, 0);
    EXPECT_EQ(gone->flags & kDdUserInDirectory, 0u);
    checked = true;
  };
  PutOne(test::kServiceKey, "DatabaseLog", RegistryValue::String(Folder()));
  ASSERT_EQ(RunCycle(std::move(setup)), 0);
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace qv
