// The settings window's pages through qvdiag and a whole mosswick cycle:
// engine options committed by "_Advanced options" and a log folder written
// by "_Location and backup" to the service settings' "\Commit" subkey are
// what the next cycle works with, and what the pages show afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/engine/engine_fixture.h"
#include "tests/support/run_command.h"

namespace qv {
namespace {

class SettingsCycleTest : public test::EngineTest {
 protected:
  void SetUp() override { NameDatabase(); }
  static void Cycle() { ASSERT_EQ(test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode, 0); }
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

}  // namespace
}  // namespace qv
