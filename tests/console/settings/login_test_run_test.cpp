#include "console/settings/login_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/connectors/batch_worker_fixture.h"
#include "tests/console/framework/poll_until_passed.h"
#include "tests/console/settings/security_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/silent_loopback_port.h"
#include "tests/support/snmpd_server.h"

namespace qv::test {
namespace {

class LoginTestRunTest : public SecurityFixture {
 protected:
  LoginTestRunTest() {
    builder.AddLogin(MakeLogin(1, "PC2\\auditor", "Recorded-2"));
    builder.AddLogin(MakeLogin(2, "PC2\\auditor", "wrong", "", kLoginDisabled));
    builder.AddLogin(MakeLogin(3, "q", "", "one-letter community"));
    builder.AddLogin(MakeLogin(4, "  wrong-community ", ""));
    builder.settings.highestRecordId = 4;
    options.library = Pernsoll();
  }
  // Polls as the dialog's timer does, in real time, until the run is over.
  static void RunToEnd(LoginTest& test) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (test.Poll() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(test.Running());
  }
  BatchWorkerOptions options;
  ManualClock clock;
};

TEST_F(LoginTestRunTest, SetupLinesNameTheDeviceAndTheLogin) {
  MountDatabase();
  LoginTest test(*settings, clock, options);
  test.Prepare(".", -1);
  EXPECT_EQ(test.SetupLines(), (std::vector<std::string>{"Device: 'Localhost'", "Anonymous login"}));
  // A disabled login can still be tested: its user name is shown, trimmed.
  test.Prepare("pc2", 2);
  EXPECT_EQ(test.SetupLines(), (std::vector<std::string>{"Device: 'pc2'", "Username: 'PC2\\auditor'"}));
  test.Prepare("pc2", 4);
  EXPECT_EQ(test.SetupLines()[1], "Username: 'wrong-community'");
}

TEST_F(LoginTestRunTest, WmiSucceedsWithTheMachinesLoginAndFailsWithAnother) {
  RecordedMachines machines;
  MountDatabase();
  LoginTest test(*settings, clock, options);
  test.Prepare("pc2", 1);
  test.Start(true, false);
  EXPECT_EQ(test.Caption(), "Login Test | Testing...");
  RunToEnd(test);
  EXPECT_EQ(test.StatusLines(), (std::vector<std::string>{"WMI success!", "------------"}));
  EXPECT_EQ(test.Caption(), "Login Test");

  test.Prepare("pc2", 2);  // disabled, with a wrong password
  test.Start(true, false);
  RunToEnd(test);
  ASSERT_EQ(test.StatusLines().size(), 3u);
  EXPECT_EQ(test.StatusLines()[0], "WMI error!");
  EXPECT_EQ(test.StatusLines()[1].rfind("WMI test: Error: ", 0), 0u) << test.StatusLines()[1];
  EXPECT_EQ(test.StatusLines()[2], "------------");
}

TEST_F(LoginTestRunTest, SnmpUsesTheLoginAsCommunityAndReportsWhatFailed) {
  SnmpdServer::Options agentOptions;
  agentOptions.community = "q";
  SnmpdServer agent(agentOptions);
  ASSERT_TRUE(agent.Start());
  MountDatabase();
  LoginTest test(*settings, clock, options);
  // A one-character user name is no community: "public" is used, which
  // this agent refuses.
  test.Prepare(agent.Agent(), 3);
  test.Start(false, true);
  RunToEnd(test);
  EXPECT_EQ(test.StatusLines(), (std::vector<std::string>{"SNMP error!", "-------------"}));

  // A wrong community: the session opens, the walk fails: the line alone.
  test.Prepare(agent.Agent(), 4);
  test.Start(false, true);
  RunToEnd(test);
  EXPECT_EQ(test.StatusLines(), (std::vector<std::string>{"SNMP error!", "-------------"}));

  // No session at all: "Could not connect" follows.
  test.Prepare("no-such-host.invalid", -1);
  test.Start(false, true);
  RunToEnd(test);
  EXPECT_EQ(test.StatusLines(),
            (std::vector<std::string>{"SNMP error!", "Could not connect", "-------------"}));
}

TEST_F(LoginTestRunTest, AnAgentAcceptingTheCommunityIsASuccess) {
  SnmpdServer::Options agentOptions;
  agentOptions.community = "snmp-ro";
  SnmpdServer agent(agentOptions);
  ASSERT_TRUE(agent.Start());
  builder.AddLogin(MakeLogin(5, "snmp-ro", ""));
  builder.settings.highestRecordId = 5;
  MountDatabase();
  LoginTest test(*settings, clock, options);
  test.Prepare(agent.Agent(), 5);
  test.Start(false, true);
  RunToEnd(test);
  EXPECT_EQ(test.StatusLines(), (std::vector<std::string>{"SNMP success!", "-------------"}));
}

// The dialog never waits: at 15 s on the clock the job is let go.
TEST_F(LoginTestRunTest, AJobStillBusyAtFifteenSecondsIsAbandoned) {
  SilentUdpPort silent;
  MountDatabase();
  LoginTest test(*settings, clock, options);
  test.Prepare(silent.Target(), -1);
  test.Start(false, true);
  EXPECT_TRUE(test.Poll());
  clock.Advance(std::chrono::milliseconds(14900));
  EXPECT_TRUE(test.Poll()) << "still within its 15 seconds";
  clock.Advance(std::chrono::milliseconds(100));
  EXPECT_FALSE(test.Poll());
  EXPECT_EQ(test.StatusLines(), (std::vector<std::string>{"SNMP error!", "-------------"}));
  EXPECT_EQ(test.LastText(), "Connection timeout");

}

TEST_F(LoginTestRunTest, ClosingDuringATestLetsTheJobGoAndStartsNoOther) {
  SilentUdpPort silent;
  MountDatabase();
  {
    LoginTest test(*settings, clock, options);
    test.Prepare(silent.Target(), -1);
    test.Start(false, true);
    ASSERT_TRUE(test.Running());
    test.Abandon();
    EXPECT_FALSE(test.Running());
    EXPECT_FALSE(test.Poll());
    EXPECT_TRUE(test.StatusLines().empty());
    test.Start(false, true);  // a new run after the close makes a new job
    EXPECT_TRUE(test.Running());
  }  // destroyed while running: the job ends alone
}

// The model is read through the settings object at each use: Unmount
// replaces it, File > Open mounts another. A test prepared on the database
// that went does not run, and says why; prepared again, it runs.
TEST_F(LoginTestRunTest, ATestPreparedBeforeTheDatabaseWentDoesNotRun) {
  SilentUdpPort silent;
  MountDatabase();
  LoginTest test(*settings, clock, options);
  test.Prepare(silent.Target(), 1);
  settings->UnmountDatabase();
  ASSERT_TRUE(test::PollUntilPassed(*settings, [&] { return !settings->IsMounted(); }));
  test.Start(true, true);
  EXPECT_FALSE(test.Running());
  EXPECT_EQ(test.StatusLines(), (std::vector<std::string>{"WMI error!", kLoginTestRemountedText, "------------",
                                                          "SNMP error!", kLoginTestRemountedText, "-------------"}));
  EXPECT_EQ(test.LastResult(), LoginTest::kRemounted);

  MountAgain();
  test.Prepare(silent.Target(), 1);
  EXPECT_EQ(test.SetupLines()[1], "Username: 'PC2\\auditor'");
  test.Start(false, true);
  EXPECT_TRUE(test.Running());
  test.Abandon();
}

TEST_F(LoginTestRunTest, OnlyHostTextsReachAJob) {
  MountDatabase();
  LoginTest test(*settings, clock, options);
  for (const char* text : {"-oProxyCommand=x", "pc 2", "a;b", "host:99999", ""}) {
    test.Prepare(text, -1);
    test.Start(true, true);
    EXPECT_FALSE(test.Running()) << text;
    EXPECT_EQ(test.StatusLines(),
              (std::vector<std::string>{"WMI error!", "Internal error: not a host name", "------------", "SNMP error!",
                                        "Internal error: not a host name", "-------------"}))
        << text;
  }
}

}  // namespace
}  // namespace qv::test
