// The settings window's pages through qvdiag and a whole mosswick cycle:
// engine options committed by "_Advanced options" and a log folder written
// by "_Location and backup" to the service settings' "\Commit" subkey are
// what the next cycle works with, and what the pages show afterwards; once
// applied, the request is gone, so a database folder pointed at a copy
// later is not pulled back to where the request said; a cycle that dies
// right after moving the database leaves "\Service" naming the new folder,
// so the next one runs on the moved database with the changes it carried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/engine/engine_fixture.h"
#include "tests/support/run_command.h"

namespace qv {
namespace {

class SettingsCycleTest : public test::EngineTest {
 protected:
  void SetUp() override { NameDatabase(); }
  static void Cycle() { ASSERT_EQ(test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode, 0); }
  // A database made in `original` by a cycle, then a change committed
  // beside it and the location page's request to move it to `moved`.
  void RequestMove(const std::string& original, const std::string& moved) {
    std::filesystem::create_directories(original);
    std::filesystem::create_directories(moved);
    PutOne(test::kServiceKey, "DatabaseDir", RegistryValue::String(original));
    Cycle();
    auto r = test::Qvdiag({"settings-page", "303", "--db", original + "net.ydb", "CPU_Threads=6", "--apply"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    r = test::Qvdiag({"settings-page", "203", "--db", original + "net.ydb", "DB_MainDir=" + moved, "--apply"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  }
};

TEST_F(SettingsCycleTest, AppliedEngineOptionsAndLogFolderReachTheNextCycle) {
  Cycle();  // the first cycle makes the database
  ASSERT_TRUE(std::filesystem::exists(DatabasePath()));

  auto r = test::Qvdiag(
      {"settings-page", "303", "--db", DatabasePath(), "CPU_Threads=8", "ICMP_Timeout=700", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=_Engine n=1 result="), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("status=Data saved\n"), std::string::npos) << r.out;

  const std::string logs = Folder() + "moved-logs/";
  std::filesystem::create_directories(logs);
  r = test::Qvdiag({"settings-page", "203", "--db", DatabasePath(), "DB_LogDir=" + logs, "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("registry=1"), std::string::npos) << r.out;

  Cycle();
  r = test::Qvdiag({"settings-page", "303", "--db", DatabasePath()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("control=CPU_Threads value=8 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("control=ICMP_Timeout value=700 "), std::string::npos) << r.out;
  r = test::Qvdiag({"service-settings"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("DatabaseLog=" + logs + "\n"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(logs + "net.log")) << "the cycle logs into the new folder";
}

TEST_F(SettingsCycleTest, ADatabaseFolderPointedAtACopyStaysThereAndNeitherDatabaseIsOverwritten) {
  const std::string original = Folder() + "data/";
  const std::string copy = Folder() + "copy/";
  std::filesystem::create_directories(original);
  PutOne(test::kServiceKey, "DatabaseDir", RegistryValue::String(original));
  Cycle();  // the database in data/
  ASSERT_TRUE(std::filesystem::exists(original + "net.ydb"));

  // The location page applied once (the backup switched off): "\Commit"
  // holds the switch and not the folders the page left as they were; the
  // next cycle applies it, and then it is gone.
  auto r = test::Qvdiag({"settings-page", "203", "--db", original + "net.ydb", "DB_EnableBackup=0", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const auto requested = GetValue(test::kCommitKey, "Backup_Enable");
  ASSERT_TRUE(requested.has_value());
  EXPECT_EQ(requested->number, 0);
  EXPECT_EQ(Text("DatabaseDir", test::kCommitKey), "<missing>") << "an unchanged folder is not requested";
  // A change committed beside the database, applied by the same cycle.
  r = test::Qvdiag({"settings-page", "303", "--db", original + "net.ydb", "CPU_Threads=6", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  Cycle();
  EXPECT_TRUE(Get(test::kCommitKey).Empty()) << "applied, so cleared";
  EXPECT_EQ(Number("Backup_Enable"), 0);

  // The administrator copies the folder and points the engine at the copy.
  std::filesystem::copy(original, copy, std::filesystem::copy_options::recursive);
  PutOne(test::kServiceKey, "DatabaseDir", RegistryValue::String(copy));
  const std::string before = ReadFile(original + "net.ydb");
  Cycle();
  ASSERT_TRUE(std::filesystem::exists(copy + "net.ydb")) << "the copy's database is kept";
  EXPECT_EQ(ReadFile(original + "net.ydb"), before) << "the original folder's database is not rewritten";
  EXPECT_NE(ReadFile(copy + "net.ydb"), before) << "the cycle saved the copy";
  EXPECT_EQ(Text("DatabaseDir"), copy);

  // A stale console still asks for data/: the move is refused, both stay.
  RegistryValues stale;
  stale.Set("DatabaseName", RegistryValue::String("net"));
  stale.Set("DatabaseDir", RegistryValue::String(original));
  Put(test::kCommitKey, stale);
  const std::string copied = ReadFile(copy + "net.ydb");
  Cycle();
  EXPECT_EQ(ReadFile(original + "net.ydb"), before);
  ASSERT_TRUE(std::filesystem::exists(copy + "net.ydb"));
  EXPECT_NE(ReadFile(copy + "net.ydb"), copied) << "the cycle ran on the copy";
  EXPECT_EQ(Text("DatabaseDir"), copy);
  // The log folder stayed data/ (only the database folder was pointed).
  EXPECT_NE(ReadFile(original + "net.log").find("Database movement refused: " + original +
                                                "net.ydb already holds a database"),
            std::string::npos);
  EXPECT_TRUE(Get(test::kCommitKey).Empty());
}

TEST_F(SettingsCycleTest, AMovedDatabaseLeavesNoAppliedCommitFileBehind) {
  const std::string original = Folder() + "data/";
  const std::string moved = Folder() + "moved/";
  ASSERT_NO_FATAL_FAILURE(RequestMove(original, moved));
  Cycle();
  EXPECT_TRUE(std::filesystem::exists(moved + "net.ydb"));
  EXPECT_FALSE(std::filesystem::exists(original + "net.ydb"));
  // The commit file the cycle applied is deleted where it was, so nothing
  // there is applied again should a database come back to data/.
  EXPECT_FALSE(std::filesystem::exists(original + "net_2commit.bdat"));
  EXPECT_FALSE(std::filesystem::exists(original + "net_commit.bdat"));
  EXPECT_EQ(Text("DatabaseDir"), moved);
}

TEST_F(SettingsCycleTest, ACycleDyingAfterTheDatabaseMovedStartsTheNextTimeOnTheMovedDatabase) {
  const std::string original = Folder() + "data/";
  const std::string moved = Folder() + "moved/";
  ASSERT_NO_FATAL_FAILURE(RequestMove(original, moved));
  // A device list that cannot follow the database (a folder of its name is
  // in the way): the cycle stops right after the database moved.
  std::ofstream(original + "qv2_net_lan.txt") << "pc1\n";
  std::filesystem::create_directories(moved + "qv2_net_lan.txt");
  ASSERT_NE(test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode, 0);
  ASSERT_TRUE(std::filesystem::exists(moved + "net.ydb"));
  ASSERT_FALSE(std::filesystem::exists(original + "net.ydb"));
  EXPECT_EQ(Text("DatabaseDir"), moved) << "recorded as soon as the database moved";
  EXPECT_TRUE(std::filesystem::exists(moved + "net_2commit.bdat")) << "the applied commits go with it";

  std::filesystem::remove(moved + "qv2_net_lan.txt");
  const std::string before = ReadFile(moved + "net.ydb");
  Cycle();
  EXPECT_FALSE(std::filesystem::exists(original + "net.ydb")) << "no new, empty database in the old folder";
  EXPECT_TRUE(ReadFile(moved + "net.ydb") != before) << "the cycle ran on the moved database";
  EXPECT_EQ(Text("DatabaseDir"), moved);
  EXPECT_TRUE(Get(test::kCommitKey).Empty());
  EXPECT_EQ(ReadFile(original + "net.log").find("Database movement refused"), std::string::npos);
  // The change the dying cycle had applied reached the moved database.
  const auto r = test::Qvdiag({"settings-page", "303", "--db", moved + "net.ydb"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("control=CPU_Threads value=6 "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qv
