// qvdiag's tool-window commands over a database that ydb-create writes
// (its write-access list refuses this console): the notification list, the
// Setup page's masks and a refused commit, the service-setting pages with a
// skipped write, the port editor's refusals and the SMTP test against
// loopback servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;
using test::HasLine;

class QvdiagToolWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = (home_.Path() / "net.ydb").string();
    const auto r = Qvdiag({"ydb-create", db_, "--devices", "3", "--users", "1", "--domains", "0", "--events", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  test::TempHome home_;
  std::string db_;
};

TEST_F(QvdiagToolWindows, NotificationsOfADatabaseWithoutAny) {
  const auto r = Qvdiag({"notifications", db_, "--hide", "ok,system"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "panel0=No notifications panel1=None ignored\n");
  EXPECT_EQ(Qvdiag({"notifications", db_, "--hide", "loud"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"notification-ignore", db_, "0"}).exitCode, 1);
}

TEST_F(QvdiagToolWindows, SetupMasksAndARefusedCommit) {
  auto r = Qvdiag({"notification-setup", db_, "--enable", "1", "--info", "DUS", "--file", "", "--mail", "T"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(HasLine(r.out, "enabled=1"));
  EXPECT_TRUE(HasLine(r.out, "commit=none")) << "without --apply";
  r = Qvdiag({"notification-setup", db_, "--info", "DUS", "--file", "", "--mail", "T", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(HasLine(r.out, "row=Device notifications info=1 file=0 mail=0"));
  EXPECT_TRUE(HasLine(r.out, "row=System notifications info=1 file=0 mail=0"));
  EXPECT_TRUE(HasLine(r.out, "row=Task deadlines info=0 file=0 mail=1"));
  // No box: 0x80 set, 0x02 clear; only system: 0x80 clear, 0x02 set.
  EXPECT_NE(r.out.find("file=0x"), std::string::npos);
  EXPECT_TRUE(HasLine(r.out, "commit=-4"));
  EXPECT_NE(r.out.find("\nrefused=Not committed: the write-access list of the database does not let '"), std::string::npos)
      << r.out;
  EXPECT_EQ(Qvdiag({"notification-setup", db_, "--info", "X"}).exitCode, 2);
}

TEST_F(QvdiagToolWindows, SettingsPagesSaySkippedWrites) {
  const auto r = Qvdiag({"notification-settings", db_, "--service-mb", "2", "--event-mb", "off", "--forward",
                         "ops@corp.local", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(HasLine(r.out, "service=2 event=off warningLogSize=2048 warningEventSize=0"));
  EXPECT_TRUE(HasLine(r.out, "forward=ops@corp.local"));
  EXPECT_TRUE(HasLine(r.out, "server=The mail server is not specified"));
  EXPECT_TRUE(HasLine(r.out, "write=skipped reason=Settings not saved: this console may not change the database"));
}

// A console that may change the database writes what the pages changed to
// "\Commit", and only that; before, "--apply" never reached the service
// settings and wrote nothing.
TEST_F(QvdiagToolWindows, SettingsPagesApplyWritesTheChangedValuesToCommit) {
  const std::string service = "\\Software\\KX Software\\Quorvantis Pro\\Service";
  const std::string commit = "\\Software\\KX Software\\Quorvantis Pro\\Commit";
  ASSERT_EQ(Qvdiag({"reg", "set", service, "DatabaseName", "s:net", "DatabaseDir", "s:" + home_.Path().string() + "/",
                    "WarningEventSize", "i:5120"})
                .exitCode,
            0);
  auto r = Qvdiag({"notification-settings", db_, "--policy", "allow", "--service-mb", "3", "--forward",
                   "ops@corp.local", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(HasLine(r.out, "service=3 event=5 warningLogSize=3072 warningEventSize=5120")) << r.out;
  EXPECT_TRUE(HasLine(r.out, "write=1")) << r.out;
  r = Qvdiag({"reg", "get", commit});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("WarningLogSize"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3072"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("SMTP_NoticeRetr"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("WarningEventSize"), std::string::npos) << "unchanged, not written: " << r.out;
}

TEST_F(QvdiagToolWindows, AForwardingTextTheEngineCannotMailToIsRefused) {
  const auto r = Qvdiag({"notification-settings", db_, "--service-mb", "2", "--forward", "abc", "--apply"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(HasLine(r.out, "refused=Not saved: the engine forwards notifications only to an address of at least 6 "
                             "characters"))
      << r.out;
  EXPECT_EQ(r.out.find("write="), std::string::npos) << "nothing written";
}

TEST_F(QvdiagToolWindows, PortEditorRefusals) {
  struct Case {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{"--new", "0", "--name", "zero"}, "dialog=port-range"},
      {{"--new", "65535", "--name", "high"}, "dialog=port-range"},
      {{"--new", "8080"}, "dialog=no-name"},
      {{"--new", "8080", "--name", "proxy"}, "dialog=ok add=2 commit=-4"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"port-edit", db_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Qvdiag(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first);
  }
  EXPECT_EQ(Qvdiag({"port-edit", db_, "--port", "9"}).exitCode, 1) << "no such port";
  const auto r = Qvdiag({"port-names", db_});
  EXPECT_TRUE(HasLine(r.out, "count=0")) << r.out;
}

TEST(QvdiagSmtpTest, SuccessAndAClosedPort) {
  test::ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  auto r = Qvdiag({"smtp-test", "--host", "127.0.0.1", "--port", std::to_string(server.Port()), "--from",
                   "monitor@corp.local", "--to", "ops@corp.local", "--subject", "test", "--html"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(HasLine(r.out, "setup=Anonymous login"));
  EXPECT_TRUE(HasLine(r.out, "result=Success!"));
  EXPECT_EQ(server.MailsAccepted(), 1);

  r = Qvdiag({"smtp-test", "--host", "127.0.0.1", "--port", std::to_string(test::UnusedLoopbackTcpPort()), "--from",
              "monitor@corp.local", "--to", "ops@corp.local", "--subject", "test"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(HasLine(r.out, "result=Error!"));
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n') > 4, true);
  std::size_t failed = 0;
  for (std::size_t at = r.out.find("transcript=[Connect failed]\n"); at != std::string::npos;
       at = r.out.find("transcript=[Connect failed]\n", at + 1)) {
    ++failed;
  }
  EXPECT_EQ(failed, 2u);
  r = Qvdiag({"smtp-test", "--host", "h", "--port", "25", "--from", "a@b", "--to", "nobody", "--subject", "s"});
  EXPECT_TRUE(HasLine(r.out, "refused=Mail receiver must be a legal SMTP address"));
}

}  // namespace
}  // namespace qv
