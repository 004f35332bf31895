// The logins, the mail server page and the write-access list end to end:
// what the console's commands send reaches the next mosswick cycle, which
// saves it into the database, mails through the page's server, and the
// commit applier ignores a sender the list refuses (ignoring ASCII case).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Field;
using test::Qvdiag;

const std::string kService = "\\Software\\KX Software\\Quorvantis Pro\\Service";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string HostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  std::string host = name;
  host = host.substr(0, host.find('.'));
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

class SettingsSecurityEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Qvdiag({"reg", "set", kService, "DatabaseName", "s:net", "DatabaseDir", "s:" + dir_, "DatabaseLog",
                      "s:" + dir_, "Backup_EnableCriticalRecovery", "i:0"})
                  .exitCode,
              0);
  }
  int RunEngine() { return test::RunCommand(test::BuiltProgram("engine/mosswick"), {}).exitCode; }
  std::string Log() const {
    std::string text;
    for (const auto& entry : fs::directory_iterator(home_.Path())) {
      if (entry.path().extension() == ".log") {
        std::ifstream in(entry.path());
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    return text;
  }

  test::TempHome home_;
  std::string dir_ = home_.Path().string() + "/";
  std::string path_ = dir_ + "net.ydb";
};

TEST_F(SettingsSecurityEndToEnd, ALoginSavedByTheEditorIsListedFromTheSavedDatabase) {
  ASSERT_EQ(RunEngine(), 0);  // creates the database with this machine allowed
  const fs::path passwordFile = home_.Path() / "password";
  std::ofstream(passwordFile) << "s3cret\n";
  auto r = Qvdiag({"login-edit", "--db", path_, "--user", "CORP\\ops", "--password-file", passwordFile.string(),
                   "--description", "Domain administrators", "--no-snmp"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string id = Field(r.out, "id");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(RunEngine(), 0);

  // "Domain administrators" is cut to its first 16 bytes.
  r = Qvdiag({"settings-page", "1310", "--db", path_, "--login", id});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "login=" + id + " caption=CORP\\ops | Domain administr\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "detail=Username: 'CORP\\ops'\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "detail=SNMP: 'No'\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "usage=0 delete=1\n")) << r.out;
  EXPECT_FALSE(Contains(r.out, "s3cret"));

  // Used by the mail server alone: its one use has its row, and Delete
  // says what keeps it off.
  ASSERT_EQ(Qvdiag({"reg", "set", kService, "SMTP_Login", "i:" + id}).exitCode, 0);
  r = Qvdiag({"settings-page", "1310", "--db", path_, "--login", id});
  EXPECT_TRUE(Contains(r.out, "usage=1 delete=0 refused=Cannot be deleted: used by the mail server\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "row=Settings|Mail server|colour=0\n")) << r.out;
  r = Qvdiag({"login-delete", "--db", path_, "--id", id});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.out, "uses=1 commit=none refused=Cannot be deleted: used by the mail server\n")) << r.out;

  r = Qvdiag({"settings-page", "1310", "--db", path_, "--login", "4711"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.err, "no login with the id 4711")) << r.err;
}

// The applier compares the sender with the list ignoring ASCII case: this
// console's commit is ignored by a list naming another machine, and taken
// by one naming this machine in capitals.
TEST_F(SettingsSecurityEndToEnd, TheApplierIgnoresASenderTheListRefuses) {
  ASSERT_EQ(RunEngine(), 0);
  auto r = Qvdiag({"login-edit", "--db", path_, "--user", "reader"});
  EXPECT_EQ(r.exitCode, 1) << "a new login needs a password";
  EXPECT_TRUE(Contains(r.out, "refused=")) << r.out;
  const fs::path passwordFile = home_.Path() / "password";
  std::ofstream(passwordFile) << "pw\n";
  ASSERT_EQ(Qvdiag({"login-edit", "--db", path_, "--user", "reader", "--password-file", passwordFile.string()})
                .exitCode,
            0);
  std::string upper = HostName();
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  r = Qvdiag({"commit-apply", "--db", path_, "--policy", "deny", "--allow", "other-console", "--log"});
  EXPECT_TRUE(Contains(r.out, "Commit from [" + HostName() + "] ignored")) << r.out << r.err;
  r = Qvdiag({"commit-apply", "--db", path_, "--policy", "deny", "--allow", upper, "--log"});
  EXPECT_FALSE(Contains(r.out, "ignored")) << r.out;
}

// The write-access list through the page's command: names added and
// removed, numbered above the highest kept, refused characters and length.
TEST_F(SettingsSecurityEndToEnd, TheAccessListAddsAndRemovesByName) {
  ASSERT_EQ(RunEngine(), 0);
  auto r = Qvdiag({"settings-page", "1304", "--db", path_, "--add", "ws-1", "--add", "ws-2", "--add", "bad;name",
                   "--add", std::string(33, 'n'), "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "add=" + std::string(33, 'n') + " status=")) << r.out;
  EXPECT_FALSE(Contains(r.out, "item=bad;name")) << r.out;
  EXPECT_TRUE(Contains(r.out, "item=ws-1 number=")) << r.out;
  EXPECT_TRUE(Contains(r.out, "count=3\n")) << "this machine and the two" << r.out;
  r = Qvdiag({"settings-page", "1304", "--db", path_, "--remove", "WS-1", "--add", "ws-3"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_FALSE(Contains(r.out, "item=ws-1 ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "item=ws-3 number=0\n")) << "numbered at the Apply" << r.out;
  r = Qvdiag({"settings-page", "1304", "--db", path_, "--remove", "nobody"});
  EXPECT_EQ(r.exitCode, 1);
  r = Qvdiag({"settings-page", "1305", "--db", path_, "--add", "x"});
  EXPECT_EQ(r.exitCode, 1) << "the mail page has no name list";
}

// The mail page applied through its command; the next cycle's port monitor
// fires and its mail reaches aiosmtpd through the page's server and port.
TEST_F(SettingsSecurityEndToEnd, TheMailPagesServerCarriesTheNextCyclesMail) {
  if (!test::PythonSmtpServer::Available()) GTEST_SKIP() << "python3 with aiosmtpd is not available";
  std::ofstream(dir_ + "hosts") << "127.0.1.5 pc1\n";
  ::setenv("QUORVANTIS_HOSTS_FILE", (dir_ + "hosts").c_str(), 1);
  test::DatabaseBuilder builder;
  builder.settings.discoveryOptions = kDiscoveryHostsFile;
  DynamicData pc = test::MakeNode(10, "pc1", 1, 0xFFFF);
  pc.plus.identity.ipv4 = 0x7F000105;
  pc.monitorIds[0] = 1;
  pc.responseIds[0] = 2;
  builder.AddNode(pc);
  MonitorObject monitor;
  monitor.Image().id = 1;
  monitor.Image().kind = kMonitorKindPort;
  monitor.Image().severity = 70;
  monitor.Image().options |= kMonitorAlsoOffline;
  monitor.SetName("web port");
  monitor.SetPort(0, static_cast<uint16_t>(test::UnusedLoopbackTcpPort()), true);
  builder.AddMonitor(monitor);
  ResponseObject mail;
  mail.Image().id = 2;
  mail.Image().severity = 1;
  mail.Image().options = kResponseTriggerSeverity;
  mail.Image().kind = kResponseKindMail;
  mail.SetName("Mail ops");
  mail.SetTargets("ops@example.com");
  builder.AddResponse(mail);
  builder.settings.highestRecordId = 10;
  builder.settings.highestMonitorId = 1;
  builder.settings.highestResponseId = 2;
  ASSERT_EQ(builder.Write(path_), 1);
  ASSERT_EQ(RunEngine(), 0);  // this machine joins the write-access list

  test::PythonSmtpServer server;
  std::string error;
  const fs::path mailbox = home_.Path() / "mailbox";
  ASSERT_TRUE(server.Start(test::TestServerScript("mail_server.py"), {"--mailbox", mailbox.string()}, &error))
      << error;
  auto r = Qvdiag({"settings-page", "1305", "--db", path_, "ServerName=127.0.0.1",
                   "PortSMTP=" + std::to_string(server.Port()), "SenderName=engine@example.com", "SingleSMTP=0",
                   "SMTP_RequireTLS=0", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "commit kind=_EngineB")) << r.out;
  const size_t before = test::MaildirMessages(mailbox).size();
  ASSERT_EQ(RunEngine(), 0);
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  const auto mails = test::MaildirMessages(mailbox);
  ASSERT_GT(mails.size(), before) << Log();
  EXPECT_TRUE(Contains(mails.back(), "Mail ops")) << mails.back();
  EXPECT_TRUE(Contains(mails.back(), "engine@example.com")) << mails.back();
}

}  // namespace
}  // namespace qv
