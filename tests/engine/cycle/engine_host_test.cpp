#include "engine/cycle/engine_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/file_system.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/syslog_receiver.h"

extern char** environ;

namespace qv::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

class EngineHostTest : public EngineTest {
 protected:
  void SetUp() override {
    receiver_ = std::make_unique<SyslogReceiver>(home_.Path());
    setenv("QUORVANTIS_SYSLOG_SOCKET", receiver_->Path().c_str(), 1);
  }
  void TearDown() override { unsetenv("QUORVANTIS_SYSLOG_SOCKET"); }

  std::string SyslogText() {
    std::string all;
    for (const auto& line : receiver_->Lines()) all += line + "\n";
    return all;
  }

  static pid_t Start(const std::string& program) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
  }
  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::unique_ptr<SyslogReceiver> receiver_;
};

TEST_F(EngineHostTest, ExitStatusesOfTheBuiltEngine) {
  const auto mosswick = BuiltProgram("engine/mosswick");
  // An empty store.
  EXPECT_EQ(RunCommand(mosswick, {}).exitCode, 10);
  EXPECT_FALSE(GetValue(kServiceKey, "Engine_Step").has_value());
  EXPECT_THAT(SyslogText(), HasSubstr("code -2000, exit status 10): the service settings cannot be read: "));

  // A clean cycle, which creates the database.
  NameDatabase();
  EXPECT_EQ(RunCommand(mosswick, {}).exitCode, 0);
  EXPECT_EQ(Number("Engine_Step"), 0);
  EXPECT_TRUE(std::filesystem::exists(DatabasePath()));
  EXPECT_THAT(SyslogText(), HasSubstr("mosswick["));

  // A refused crash recovery.
  SetPreviousStatus(9, 850);
  PutOne(kServiceKey, "Backup_EnableCriticalRecovery", RegistryValue::Int32(0));
  EXPECT_EQ(RunCommand(mosswick, {}).exitCode, 12);
  EXPECT_EQ(Number("Engine_Progress"), 850);
  EXPECT_THAT(SyslogText(), HasSubstr("non-recoverable time"));

  // A fatal line: the database path names a folder.
  SetPreviousStatus(0, 0);
  std::filesystem::remove(DatabasePath());
  std::filesystem::create_directories(DatabasePath());
  EXPECT_EQ(RunCommand(mosswick, {}).exitCode, 1);
  EXPECT_EQ(Number("Engine_Step"), -1);
  EXPECT_THAT(Text("Engine_Message"), HasSubstr("STOP error: Database mount error (#"));

  EXPECT_EQ(RunCommand(mosswick, {"--bogus"}).exitCode, 2);
}

TEST_F(EngineHostTest, ASecondEngineEndsAtOnce) {
  NameDatabase();
  FileOpenOptions options;
  options.mode = FileOpenMode::kCreateOrOpen;
  options.writerLock = true;
  auto lock = PosixFileSystem()->Open((home_.Path() / "mosswick.lock").string(), options);
  ASSERT_TRUE(lock);
  EXPECT_EQ(RunCommand(BuiltProgram("engine/mosswick"), {}).exitCode, 14);
  EXPECT_FALSE(GetValue(kServiceKey, "Engine_Step").has_value());
  EXPECT_THAT(SyslogText(), HasSubstr("Another engine is running"));
}

TEST_F(EngineHostTest, AStopRequestDuringTheCycleIsLoggedAndTheCycleEnds) {
  NameDatabase();
  const pid_t pid = Start(BuiltProgram("tests/engine/mosswick_slow_scan").string());
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(home_.Path() / "scanning") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(home_.Path() / "scanning"));
  kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGHUP);
  EXPECT_EQ(Wait(pid), 0);
  EXPECT_EQ(Number("Engine_Step"), 0);
  EXPECT_EQ(Number("Engine_Progress"), 0);
  const std::string log = SyslogText();
  EXPECT_THAT(log, HasSubstr("Stop requested (TERM)"));
  EXPECT_THAT(log, HasSubstr("Stop requested (HUP)"));
  EXPECT_THAT(log, HasSubstr("Scan cycle complete (code 0)"));
}

}  // namespace
}  // namespace qv::test
