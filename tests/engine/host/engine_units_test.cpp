// The systemd units as text (and through systemd-analyze verify where it is
// present), and the hallowet runner driving the built mosswick.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "tests/engine/engine_fixture.h"
#include "tests/support/run_command.h"

extern char** environ;

namespace qv::test {
namespace {

using ::testing::HasSubstr;

std::string Unit(const std::string& name) {
  return EngineTest::ReadFile(std::string(QV_SOURCE_DIR_FOR_UNITS) + "/engine/host/systemd/" + name);
}

TEST(EngineUnits, TheEngineUnitRunsOneCycleWithGroupOnlyFiles) {
  const std::string unit = Unit("QuorvantisEngine2.service");
  for (const char* line : {"Type=oneshot", "ExecStart=/usr/lib/quorvantis/mosswick", "StateDirectory=quorvantis",
                           "StateDirectoryMode=2770", "UMask=0007", "AmbientCapabilities=CAP_NET_RAW",
                           "NoNewPrivileges=yes", "TimeoutStopSec=2h", "Environment=QUORVANTIS_HOME=/var/lib/quorvantis"}) {
    EXPECT_THAT(unit, HasSubstr(std::string("\n") + line + "\n")) << line;
  }
  const std::string controller = Unit("QuorvantisController2.service");
  EXPECT_THAT(controller, HasSubstr("\nType=oneshot\n"));
  EXPECT_THAT(controller, HasSubstr("\nExecStart=/usr/lib/quorvantis/hallowet --once\n"));
  EXPECT_THAT(controller, ::testing::Not(HasSubstr("User=")));  // root: it only starts the engine unit
  const std::string timer = Unit("QuorvantisController2.timer");
  EXPECT_THAT(timer, HasSubstr("\nOnUnitActiveSec=1min\n"));
  EXPECT_THAT(timer, HasSubstr("\nUnit=QuorvantisController2.service\n"));
  EXPECT_THAT(timer, HasSubstr("\nWantedBy=timers.target\n"));
}

TEST(EngineUnits, SystemdAcceptsTheUnits) {
  if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) GTEST_SKIP() << "no systemd-analyze";
  TempFolder folder;
  const std::string mosswick = BuiltProgram("engine/mosswick").string();
  const std::string hallowet = BuiltProgram("engine/hallowet").string();
  std::vector<std::string> args = {"verify"};
  for (const char* name : {"QuorvantisEngine2.service", "QuorvantisController2.service", "QuorvantisController2.timer"}) {
    std::string text = Unit(name);
    text = std::regex_replace(text, std::regex("/usr/lib/quorvantis/mosswick"), mosswick);
    text = std::regex_replace(text, std::regex("/usr/lib/quorvantis/hallowet"), hallowet);
    const auto path = folder.Path() / name;
    std::ofstream(path) << text;
    args.push_back(path.string());
  }
  const auto result = RunCommand("/usr/bin/systemd-analyze", args);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

class HalloweTest : public EngineTest {};

TEST_F(HalloweTest, RunsADueCycleAndWaitsForTheNextOne) {
  NameDatabase();
  const auto hallowet = BuiltProgram("engine/hallowet");
  auto result = RunCommand(hallowet, {"--cycles", "1", "--sleep-seconds", "0"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("hallowet: cycle ended (exit status 0)"));
  EXPECT_THAT(result.out, HasSubstr("ended after 1 cycles"));
  EXPECT_EQ(Number("Engine_Step"), 0);
  EXPECT_TRUE(std::filesystem::exists(DatabasePath()));

  // Engine_Sleep is 5 minutes now: not due.
  result = RunCommand(hallowet, {"--once", "--direct"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("hallowet: not due (5 minutes left)"));

  // A cycle that ended 6 minutes ago is due again.
  PutOne(kServiceKey, "Engine_Time", RegistryValue::DateTimeDays(DateTime::Now().Value() - 6.0 / 1440));
  result = RunCommand(hallowet, {"--once", "--direct"});
  EXPECT_THAT(result.out, HasSubstr("cycle ended (exit status 0)"));

  EXPECT_EQ(RunCommand(hallowet, {"--cycles", "x"}).exitCode, 2);
}

TEST_F(HalloweTest, SigtermLetsTheRunningCycleEnd) {
  NameDatabase();
  const std::string hallowet = BuiltProgram("engine/hallowet").string();
  const std::string slow = BuiltProgram("tests/engine/mosswick_slow_scan").string();
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(hallowet.c_str()), const_cast<char*>("--mosswick"), const_cast<char*>(slow.c_str()),
                  nullptr};
  ASSERT_EQ(posix_spawn(&pid, hallowet.c_str(), nullptr, nullptr, argv, environ), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(home_.Path() / "scanning") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(home_.Path() / "scanning"));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Number("Engine_Step"), 0);
  EXPECT_EQ(Number("Engine_Progress"), 0);
}

}  // namespace
}  // namespace qv::test
