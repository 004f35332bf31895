// qvdiag monitor-verdict: the monitor editor's judgement of a runner's
// answer to a test, over a database holding a port monitor and a device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/mount/mount_fixture.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::DatabaseBuilder;
using test::MakeNode;
using test::Qvdiag;

class QvdiagMonitorVerdict : public ::testing::Test {
 protected:
  // "Web servers" (id 1) watches ports 80 and 443; "Logins" (id 2) is a
  // kind no runner tests; "web-01" is a device to test against.
  void SetUp() override {
    db_ = (home_.Path() / "verdict.ydb").string();
    DatabaseBuilder builder;
    builder.settings.highestMonitorId = 2;
    builder.AddNode(MakeNode(1, "web-01", 3, 0xFFFF));
    MonitorObject web;
    web.Image().id = 1;
    web.Image().kind = kMonitorKindPort;
    web.Image().revision = 1;
    web.Image().severity = 50;
    web.SetName("Web servers");
    web.SetPort(0, 80, true);
    web.SetPort(1, 443, true);
    builder.AddMonitor(web);
    MonitorObject logins;
    logins.Image().id = 2;
    logins.Image().kind = kMonitorKindUserLogin;
    logins.Image().revision = 1;
    logins.SetName("Logins");
    builder.AddMonitor(logins);
    ASSERT_EQ(builder.Write(db_), 1);
  }
  static bool Has(const test::CommandResult& r, const std::string& text) {
    return r.out.find(text) != std::string::npos;
  }

  test::TempHome home_;
  std::string db_;
};

TEST_F(QvdiagMonitorVerdict, AFinalAnswerIsJudgedGreenAndAClosedPortsEventRed) {
  auto r = Qvdiag({"monitor-verdict", db_, "1", "--progress", "100"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r, "panel3=Test complete\nstatus=1 verdict=Ok colour=green\nline=")) << r.out;
  EXPECT_TRUE(Has(r, "Localhost")) << r.out;  // no target: the runner's default
  EXPECT_TRUE(Has(r, "\ncompletion=Monitor completion time (sec): 0\n")) << r.out;

  // The runner found 443 closed on web-01: its event ends the test.
  r = Qvdiag({"monitor-verdict", db_, "1", "--target", "web-01", "--event-data", "443"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Has(r, "panel3=Test complete\nstatus=-1 verdict=The monitor created an event colour=red\n")) << r.out;
  EXPECT_TRUE(Has(r, "\nline=Web servers on web-01\n")) << r.out;
  EXPECT_TRUE(Has(r, "\"1 ports failed to reply\"")) << r.out;
  EXPECT_TRUE(Has(r, "line=Failed ports:")) << r.out;
  EXPECT_TRUE(Has(r, "443")) << r.out;
}

TEST_F(QvdiagMonitorVerdict, ProgressAbortsAndErrorsGiveNoVerdict) {
  struct Case {
    const char* progress;
    const char* panel;
  };
  for (const Case& c : {Case{"40", "panel3=Test in progress. 40%\n"}, Case{"-1", "panel3=Test aborted\n"},
                        Case{"-5", "panel3=Test failed to complete. Error #5\n"}}) {
    const auto r = Qvdiag({"monitor-verdict", db_, "1", "--progress", c.progress});
    EXPECT_EQ(r.exitCode, 0) << c.progress << r.err;
    EXPECT_EQ(r.out, c.panel) << c.progress;
  }
}

TEST_F(QvdiagMonitorVerdict, RefusesWhatNoRunnerCouldTest) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* error;
  };
  const std::vector<Case> cases = {
      {{"9", "--progress", "100"}, 1, "no monitor 9"},
      {{"2", "--progress", "100"}, 1, "no runner tests a monitor of kind"},
      {{"1", "--target", "nobody", "--progress", "100"}, 1, "nobody"},
      {{"1", "--progress", "100", "--event-data", "443"}, 2, "give one of --lines, --event-data and --progress"},
      {{"1", "--lines", (home_.Path() / "missing.txt").string()}, 1, "cannot read"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"monitor-verdict", db_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Qvdiag(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.error << "\n" << r.out << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("status="), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace qv
