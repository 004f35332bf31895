// qvdiag response-command, event-mail and mail-queue, driven from outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::ScriptedSmtpServer;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(QvdiagResponses, ResponseCommandShowsTheArgumentsOrTheRefusal) {
  test::TempHome home;
  const std::string folder = home.Path().string();
  auto r = test::Qvdiag({"response-command", "--targets", "/bin/echo," + folder + ",\"%device %severity\"",
                         "--device", "; rm -rf x", "--severity", "70"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "program=/bin/echo\nfolder=" + folder + "\narg=; rm -rf x\narg=70\n");

  r = test::Qvdiag({"response-command", "--targets", "echo,,%device", "--device", "pc1"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "refused=the program is not an absolute path: echo\n");

  r = test::Qvdiag({"response-command", "--targets", "/bin/true,,\"%device %des\"", "--device", "pc1", "--description",
                    "a b", "--limit", "5", "--run"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "arg=pc1\narg=a\nresult=1 pid=")) << r.out;

  r = test::Qvdiag({"response-command", "--device", "pc1"});
  EXPECT_EQ(r.exitCode, 2);
}

TEST(QvdiagResponses, EventMailCollectsPerResponse) {
  test::TempHome home;
  // The engine's settings of this machine.
  ASSERT_EQ(test::Qvdiag({"reg", "set", "\\Software\\KX Software\\Quorvantis Pro\\Service", "DatabaseName", "s:net",
                          "DatabaseDir", "s:" + home.Path().string() + "/"})
                .exitCode,
            0);
  ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  const auto r = test::Qvdiag({"event-mail", "--host", "127.0.0.1", "--port", std::to_string(server.Port()), "--to",
                               "ops@example.com", "--response", "Disk alert", "--severities", "40,70,55", "--single"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "result=10\nresult=11\nresult=11\nsent=1 subject=[Events - 3 messages]: 'Disk alert'\nresult=0\n");
  ASSERT_EQ(server.MailsAccepted(), 1);
  EXPECT_TRUE(Contains(server.Mails()[0], "Severity range: 40 to 70"));

  const auto once = test::Qvdiag({"event-mail", "--host", "127.0.0.1", "--port", std::to_string(server.Port()),
                                  "--to", "ops@example.com", "--response", "Disk alert", "--severities", "40"});
  EXPECT_EQ(once.out, "sent=1 subject=[Events]: 'Disk alert'\nresult=1\n");
}

TEST(QvdiagResponses, MailQueueCountsTheFolders) {
  test::TempFolder folder;
  ScriptedSmtpServer server;
  ASSERT_TRUE(server.Start());
  const fs::path queue = folder.Path() / "Queue";
  fs::create_directories(queue);
  std::ofstream(queue / "2026-12-15 00.00.01 _1")
      << "From=engine@example.com\r\nTo=ops@example.com\r\nLogin=-1\r\nSMTP Server=127.0.0.1\r\nSMTP Port="
      << server.Port() << "\r\nHTML Formatted=Yes\r\nSubject=Late\r\nbody<br />\r\n";
  const auto r = test::Qvdiag({"mail-queue", "--folder", folder.Path().string(), "--host", "127.0.0.1", "--port",
                               std::to_string(server.Port())});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "result=1 queue=0 success=1 failure=0\n");
  EXPECT_EQ(server.MailsAccepted(), 1);

  const auto shortFolder = test::Qvdiag({"mail-queue", "--folder", "ab", "--host", "h", "--port", "25"});
  EXPECT_EQ(shortFolder.exitCode, 1);
  EXPECT_TRUE(shortFolder.out.starts_with("result=-1 ")) << shortFolder.out;
}

}  // namespace
}  // namespace qv
