// The SMTP test's rules: one login resolution for the memo and the mail,
// the input checks, the fixed body, and the test job against loopback
// servers (the scripted server, aiosmtpd, a closed port).
#include "console/tools/smtp_test.h"

#include <gtest/gtest.h>

#include "common/model/engine_data.h"
#include "common/records/security_object.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

class SmtpTestRules : public ::testing::Test {
 protected:
  void SetUp() override {
    auto add = [&](int32_t id, const char* user, uint32_t flags) {
      auto login = std::make_unique<SecurityObject>(id);
      login->SetUserNameUtf8(user);
      login->SetPasswordUtf8("secret");
      login->flags = flags;
      model.AddLogin(std::move(login));
    };
    add(5, "  mailer ", 0);
    add(6, "snmp-only", kLoginNotForSmtp);
  }
  SmtpTestJob Job(int port) {
    SmtpTestJob job;
    job.settings = {"127.0.0.1", "monitor@corp.local", "Quorvantis", port, -1};
    job.receiver = "ops@corp.local";
    job.subject = "Quorvantis test message";
    job.connectSeconds = 2;
    job.responseSeconds = 2;
    return job;
  }
  EngineData model;
};

// The fault: id 0 showed the mail server's stored login while the mail went
// out anonymously. One resolution serves the memo and the mail.
TEST_F(SmtpTestRules, MemoNamesOnlyTheLoginTheMailUses) {
  const SmtpTestSettings settings{"mail.corp.local", "monitor@corp.local", "", 25, 0};
  const struct {
    int id;
    const char* line;
  } cases[] = {{-1, "Anonymous login"}, {0, "Anonymous login"}, {5, "Username: 'mailer'"},
               {6, "Anonymous login"}, {99, "Anonymous login"}};
  for (const auto& c : cases) {
    const std::optional<MailLogin> login = ResolveMailLogin(&model, c.id);
    EXPECT_EQ(login.has_value(), c.id == 5) << c.id;
    EXPECT_EQ(SmtpTestMemo(settings, login).back(), c.line) << c.id;
  }
  EXPECT_EQ(SmtpTestMemo(settings, std::nullopt),
            (std::vector<std::string>{"SMTP Server: 'mail.corp.local'. Port: 25", "Sender: 'monitor@corp.local'",
                                      "Anonymous login"}));
  const SmtpTestSettings named{"h", "a@b", "Ops Team", 587, -1};
  EXPECT_EQ(SmtpTestMemo(named, std::nullopt)[1], "Sender: 'Ops Team <a@b>'");
}

TEST(SmtpTestInput, RefusalsAndTheFixedBody) {
  EXPECT_EQ(SmtpTestInputError("ops.corp.local", "s"), "Mail receiver must be a legal SMTP address");
  EXPECT_EQ(SmtpTestInputError("ops@corp.local", ""), "Please enter a subject");
  EXPECT_EQ(SmtpTestInputError("ops@corp.local", "s"), "");
  EXPECT_EQ(SmtpTestBody(""), "This is a test message from Quorvantis Server Monitoring");
  EXPECT_EQ(SmtpTestBody("typed"), "typed");
}

TEST_F(SmtpTestRules, SendsTheFixedBodyAsPlainTextOrHtml) {
  test::ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  SmtpTestJob job = Job(server.Port());
  SmtpTestResult result = RunSmtpTest(job);
  ASSERT_EQ(result.code, 1);
  EXPECT_EQ(result.lines[0], "Success!");
  EXPECT_EQ(result.lines[1], "-------");
  EXPECT_GT(result.lines.size(), 3u) << "the transcript follows";
  job.html = true;
  job.body = "line <one>";
  result = RunSmtpTest(job);
  ASSERT_EQ(result.code, 1);
  const std::vector<std::string> mails = server.Mails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_NE(mails[0].find("This is a test message from Quorvantis Server Monitoring"), std::string::npos);
  EXPECT_NE(mails[0].find("text/plain"), std::string::npos);
  EXPECT_NE(mails[1].find("text/html"), std::string::npos);
}

// A server that offers no authentication takes the mail without the login
// under test: the test says so rather than "Success!". A server that offers
// it gets the login, and that is a success.
TEST_F(SmtpTestRules, AMailSentWithoutTheLoginIsNotASuccess) {
  for (const bool offerAuth : {false, true}) {
    SCOPED_TRACE(offerAuth ? "AUTH offered" : "no AUTH");
    test::ScriptedSmtpServer::Options options;
    options.offerAuth = offerAuth;
    test::ScriptedSmtpServer server(options);
    ASSERT_TRUE(server.Start());
    SmtpTestJob job = Job(server.Port());
    job.transport.requireTls = false;  // the loopback server offers no STARTTLS
    job.login = ResolveMailLogin(&model, 5);
    ASSERT_TRUE(job.login.has_value());
    const SmtpTestResult result = RunSmtpTest(job);
    ASSERT_EQ(result.code, 1);
    EXPECT_EQ(result.lines[0],
              offerAuth ? "Success!" : "Sent without the login: the server offered no authentication");
    EXPECT_EQ(server.MailsAccepted(), 1);
  }
  // Without a login, no AUTH is no news.
  test::ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(RunSmtpTest(Job(server.Port())).lines[0], "Success!");
}

TEST_F(SmtpTestRules, ClosedPortFailsTwice) {
  const int port = test::UnusedLoopbackTcpPort();
  const SmtpTestResult result = RunSmtpTest(Job(port));
  EXPECT_LT(result.code, 0);
  ASSERT_GE(result.lines.size(), 2u);
  EXPECT_EQ(result.lines[0], "Error!");
  EXPECT_EQ(result.lines[1], "------");
  int failed = 0;
  for (const std::string& line : result.lines) failed += line == "[Connect failed]" ? 1 : 0;
  EXPECT_EQ(failed, 2);
}

TEST_F(SmtpTestRules, ServerFailingAtAStepIsAnError) {
  test::ScriptedSmtpServer server({test::ScriptedSmtpServer::FailAt::kRcpt});
  ASSERT_TRUE(server.Start());
  const SmtpTestResult result = RunSmtpTest(Job(server.Port()));
  EXPECT_EQ(result.code, -2);
  EXPECT_EQ(result.lines[0], "Error!");
}

TEST_F(SmtpTestRules, AiosmtpdDeliversTheTestMail) {
  if (!test::PythonSmtpServer::Available()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
  test::TempFolder folder;
  test::PythonSmtpServer server;
  std::string error;
  ASSERT_TRUE(server.Start(test::TestServerScript("mail_server.py"), {"--mailbox", (folder.Path() / "box").string()},
                           &error))
      << error;
  const SmtpTestResult result = RunSmtpTest(Job(server.Port()));
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.lines[0], "Success!");
  EXPECT_EQ(test::MaildirMessages(folder.Path() / "box").size(), 1u);
}

}  // namespace
}  // namespace qv
