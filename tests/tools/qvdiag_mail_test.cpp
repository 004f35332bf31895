#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/http_test_server.h"
#include "tests/support/run_command.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ScriptedSmtpServer;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

test::CommandResult Mail(std::vector<std::string> args) {
  args.insert(args.begin(), "mail");
  return test::RunCommand(test::BuiltProgram("tools/qvdiag/qvdiag"), args);
}

std::vector<std::string> BaseArgs(int port) {
  return {"--host", "127.0.0.1", "--port", std::to_string(port), "--from", "monitor@example.com",
          "--to", "ops@example.com", "--subject", "Disk full", "--body", "Disk C: is full"};
}

TEST(QvdiagMail, SendsAndNamesTheMailLog) {
  ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  test::TempFolder queue;
  auto args = BaseArgs(server.Port());
  args.insert(args.end(), {"--queue", queue.Path().string(), "--html"});
  const auto r = Mail(args);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(r.out.starts_with("result=1\ntranscript=>> Connect\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "transcript=[OK]\n")) << r.out;
  const auto pos = r.out.find("maillog=");
  ASSERT_NE(pos, std::string::npos) << r.out;
  const fs::path path = r.out.substr(pos + 8, r.out.find('\n', pos) - pos - 8);
  EXPECT_EQ(path.parent_path(), queue.Path() / "Success");
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(server.MailsAccepted(), 1);
}

TEST(QvdiagMail, FailureGivesTheStepCode) {
  const auto r = Mail(BaseArgs(test::UnusedLoopbackTcpPort()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.starts_with("result=-4\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "transcript=Retrying (1)\n")) << r.out;
  EXPECT_FALSE(Contains(r.out, "maillog=")) << r.out;
}

TEST(QvdiagMail, LoginFromAPasswordFile) {
  ScriptedSmtpServer server({ScriptedSmtpServer::FailAt::kNothing, -1, true, false});
  ASSERT_TRUE(server.Start());
  test::TempFolder folder;
  const fs::path passwordFile = folder.Path() / "password";
  std::ofstream(passwordFile) << "s3cret-Pa55\n";
  auto args = BaseArgs(server.Port());
  args.insert(args.end(), {"--user", "mailer", "--password-file", passwordFile.string()});

  // The server offers no TLS: the login is refused before it is sent.
  auto r = Mail(args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.starts_with("result=-3\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "transcript=[Authentication refused: no TLS]\n")) << r.out;

  args.push_back("--no-require-tls");
  r = Mail(args);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto lines = server.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("AUTH"); }));
  EXPECT_FALSE(Contains(r.out + r.err, "s3cret")) << r.out;
}

TEST(QvdiagMail, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--host", "127.0.0.1"},
      {"--host", "127.0.0.1", "--port", "25", "--from", "a@x", "--to", "b@x", "--subject", "s", "--body", "b",
       "--user", "u"},
      {"--host", "127.0.0.1", "--port", "25", "--from", "a@x", "--to", "b@x", "--subject", "s", "--body", "b",
       "--password", "secret"},
      {"--host", "127.0.0.1", "--port", "70000", "--from", "a@x", "--to", "b@x", "--subject", "s", "--body", "b"},
  };
  for (const auto& args : cases) {
    const auto r = Mail(args);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  }
}

}  // namespace
}  // namespace qv
