#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/named_pipe.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

const std::string kService = "\\Software\\KX Software\\Quorvantis Pro\\Service";

using test::Qvdiag;

TEST(QvdiagRegistry, SetGetAndDeleteEveryType) {
  test::TempFolder root;
  const std::string dir = root.Path().string();
  auto r = Qvdiag({"reg", "--root", dir, "set", kService, "S", "s:two words", "I", "i:-7", "Q", "q:1099511627776",
                   "B", "b:00ff", "D", "d:2024-03-05 13:07", "N", "d:45000.5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "key=" + kService + " set=6\n");

  r = Qvdiag({"reg", "--root", dir, "get", kService});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "S=s:two words\nI=i:-7\nQ=q:1099511627776\nB=b:00ff\nD=d:45356.546527777777\nN=d:45000.5\n");
  r = Qvdiag({"reg", "--root", dir, "get", "Software\\KX Software", "missing"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("no value \"missing\""), std::string::npos) << r.err;

  r = Qvdiag({"reg", "--root", dir, "del", kService, "s"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Qvdiag({"reg", "--root", dir, "get", kService, "I"});
  EXPECT_EQ(r.out, "I=i:-7\n");
  r = Qvdiag({"reg", "--root", dir, "del", "\\Software\\KX Software"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Qvdiag({"reg", "--root", dir, "get", kService});
  EXPECT_EQ(r.exitCode, 1);
}

TEST(QvdiagRegistry, BadInputIsRefusedClearly) {
  test::TempFolder root;
  const std::string dir = root.Path().string();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"reg", "--root", dir, "set", "K", "A", "x:1"}, 2, "unknown type"},
      {{"reg", "--root", dir, "set", "K", "A"}, 2, "pairs"},
      {{"reg", "--root", dir, "set", "K", "A", "i:4294967296"}, 2, "32 bits"},
      {{"reg", "--root", dir, "set", "K", "A", "b:abc"}, 2, "even number"},
      {{"reg", "--root", dir, "set", "..\\K", "A", "i:1"}, 1, "key name"},
      {{"reg", "--root", dir, "frob", "K"}, 2, "unknown action"},
      {{"reg", "--root", dir, "get"}, 2, "missing KEY"},
  };
  for (const auto& c : cases) {
    const auto r = Qvdiag(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[4] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A damaged values file is named, never half shown.
  ASSERT_EQ(Qvdiag({"reg", "--root", dir, "set", "K", "A", "i:1"}).exitCode, 0);
  std::ofstream(root.Path() / "K" / ".values", std::ios::trunc) << "quorvantis-registry 1\ni A=1\n";
  const auto r = Qvdiag({"reg", "--root", dir, "get", "K"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("damaged values file"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// A named pipe as the service key's values file: every reader of the key
// ends at once and says why, instead of waiting for a writer of the pipe.
TEST(QvdiagRegistry, ANamedPipeAsTheValuesFileIsRefusedAtOnce) {
  test::TempHome home;
  ASSERT_EQ(Qvdiag({"reg", "set", kService, "Engine_Step", "i:2"}).exitCode, 0);
  const auto values = home.Path() / "registry" / "Software" / "KX Software" / "Quorvantis Pro" / "Service" / ".values";
  std::filesystem::remove(values);
  test::NamedPipe pipe(values);
  auto r = Qvdiag({"reg", "get", kService});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("it is a named pipe"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(values.string()), std::string::npos) << r.err;
  r = Qvdiag({"reg", "set", kService, "Engine_Step", "i:3"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("it is a named pipe"), std::string::npos) << r.err;
  r = Qvdiag({"service-settings"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("it is a named pipe"), std::string::npos) << r.err;
  r = Qvdiag({"engine-status"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(pipe.Released()) << "a reader waited for a writer of the pipe";
}

TEST(QvdiagRegistry, EngineStatusAndServiceSettings) {
  test::TempHome home;
  auto r = Qvdiag({"engine-status"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "step=0 progress=0 text=\n");

  ASSERT_EQ(Qvdiag({"reg", "set", kService, "Engine_Step", "i:-1", "Engine_Progress", "i:-2035", "Engine_Message",
                    "s:x", "DatabaseName", "s:net", "DatabaseDir", "s:/srv/q", "NonSyncConn", "i:12"})
                .exitCode,
            0);
  ASSERT_EQ(Qvdiag({"reg", "set", "\\Software\\KX Software\\Quorvantis Pro\\Commit", "DatabaseName", "s:net",
                    "DatabaseDir", "s:/srv/q", "SMTP_Port", "i:2525", "SMTP_VerifyPeer", "i:0", "SMTP_CAFile",
                    "s:/etc/quorvantis/mail-ca.pem"})
                .exitCode,
            0);
  r = Qvdiag({"engine-status"});
  EXPECT_EQ(r.out, "step=-1 progress=-2035 text=Error: -1E2035. x\n");

  r = Qvdiag({"service-settings"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("result=1\nDatabaseName=net\nDatabaseDir=/srv/q/\n", 0), 0u) << r.out;
  for (const char* line : {"\nSMTP_Port=2525\n", "\nNonSyncConn=4\n", "\nDatabaseLog=/srv/q/\n",
                           "\nSMTP_FromName=Quorvantis\n", "\nSMTP_RequireTLS=1\n", "\nSMTP_VerifyPeer=0\n",
                           "\nSMTP_CAFile=/etc/quorvantis/mail-ca.pem\n", "\nTimeTag_EndScan=\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
  EXPECT_NE(r.out.find("\nBackupDir=" + (home.Path() / "backup").string() + "/\n"), std::string::npos) << r.out;

  test::TempFolder empty;
  r = Qvdiag({"service-settings", "--root", empty.Path().string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out.rfind("result=-1\n", 0), 0u) << r.out;
  EXPECT_NE(r.err.find("Key: \\Software\\KX Software\\Quorvantis Pro\\Service"), std::string::npos) << r.err;
}

TEST(QvdiagRegistry, PendingSettingsShowWhatTheNextCycleMergesBesideWhatServiceHolds) {
  test::TempFolder root;
  const std::string dir = root.Path().string();
  auto r = Qvdiag({"pending-settings", "--root", dir});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "pending=0\n") << "no \\Commit: nothing waits";

  ASSERT_EQ(Qvdiag({"reg", "--root", dir, "set", kService, "DatabaseName", "s:net", "DatabaseDir", "s:/srv/q/",
                    "SMTP_Port", "i:25", "SMTP_Server", "s:mail.local"})
                .exitCode,
            0);
  ASSERT_EQ(Qvdiag({"reg", "--root", dir, "set", "\\Software\\KX Software\\Quorvantis Pro\\Commit", "SMTP_Port",
                    "i:2525", "WorkerTimeSec", "i:120", "SMTP_FromName", "s:two words"})
                .exitCode,
            0);
  r = Qvdiag({"pending-settings", "--root", dir});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "pending=3\n"
            "name=SMTP_Port pending=i:2525 service=i:25\n"
            "name=WorkerTimeSec pending=i:120 service=-\n"
            "name=SMTP_FromName pending=s:two words service=-\n");
}

TEST(QvdiagRegistry, LocationOfWindowsAndLinuxPaths) {
  auto r = Qvdiag({"location", "\\\\SRV\\C$\\Data\\Net.ydb", "PC1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "server=srv folder=C:\\Data\\ base=Net ext=ydb host=srv commit=\\\\SRV\\C$\\Data\\Net_commit.bdat "
            "commit2=\\\\SRV\\C$\\Data\\Net_2commit.bdat\n");
  r = Qvdiag({"location", "/var/lib/quorvantis/net.ydb", "pc1"});
  EXPECT_EQ(r.out,
            "server= folder=/var/lib/quorvantis/ base=net ext=ydb host=pc1 "
            "commit=/var/lib/quorvantis/net_commit.bdat commit2=/var/lib/quorvantis/net_2commit.bdat\n");
  EXPECT_EQ(Qvdiag({"location", "/x.ydb"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
