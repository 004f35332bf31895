// qvdiag scan-queue and device-history against databases made by qvdiag.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

const std::string kService = "\\Software\\KX Software\\Quorvantis Pro\\Service";

TEST(QvdiagScanPhase, QueueFromHostsAndKnownDevices) {
  test::TempHome home;
  const std::string dir = home.Path().string() + "/";
  const std::string path = dir + "net.ydb";
  ASSERT_EQ(Qvdiag({"ydb-create", path, "--devices", "2", "--users", "1"}).exitCode, 0);
  ASSERT_EQ(Qvdiag({"reg", "set", kService, "DatabaseName", "s:net", "DatabaseDir", "s:" + dir}).exitCode, 0);
  std::ofstream(dir + "hosts") << "# hosts\n127.0.1.1 alpha alias1\n127.0.1.2\tbeta\nnohost\n";

  auto r = Qvdiag({"scan-queue", path, "--hosts", dir + "hosts", "--options", "0x20"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "found"), "4");  // the hosts and the two known devices
  EXPECT_NE(r.out.find("node name=device1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("node name=beta type=10 state=9 ipv4=127.0.1.2 domain=-1 flags=0x00000001 delayed=1"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("node name=alpha "), std::string::npos);
  // Nothing of the diagnosis is kept: the queue comes out the same again.
  EXPECT_EQ(Qvdiag({"scan-queue", path, "--hosts", dir + "hosts", "--options", "0x20"}).out, r.out);
  EXPECT_EQ(Qvdiag({"scan-queue", dir + "missing.ydb"}).exitCode, 1);

  r = Qvdiag({"device-history", path, "device1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "basic"), "0");
  EXPECT_EQ(Field(r.out, "extended"), "0");
  r = Qvdiag({"device-history", path, "user1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "devices"), "0");
  EXPECT_EQ(Field(r.out, "blocks"), "0");
  EXPECT_EQ(Qvdiag({"device-history", path, "nobody"}).exitCode, 1);

  // One worker for a known device and for an unknown one, its requests
  // answered from the database's model.
  r = Qvdiag({"scan-device", "127.0.1.9", "--name", "device1", "--database", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "runlevel"), "99");
  EXPECT_NE(Field(r.out, "record"), "0");
  EXPECT_EQ(Field(r.out, "online"), "1");
  r = Qvdiag({"scan-device", "127.0.1.9", "--name", "stranger", "--type", "10", "--database", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "record"), "0");
  EXPECT_EQ(Field(r.out, "domain"), "-1");
}

// A command given its database needs no service settings: in a data folder
// that has none, the queue, a worker on the database and a save all run.
TEST(QvdiagScanPhase, CommandsGivenTheDatabaseNeedNoServiceSettings) {
  test::TempHome home;
  const std::string path = home.Path().string() + "/net.ydb";
  ASSERT_EQ(Qvdiag({"ydb-create", path, "--devices", "2", "--users", "1"}).exitCode, 0);

  auto r = Qvdiag({"scan-queue", path, "--options", "0"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("could not start"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("node name=device1 "), std::string::npos) << r.out;

  r = Qvdiag({"scan-device", "127.0.1.9", "--name", "device1", "--database", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "runlevel"), "99") << r.out << r.err;
  EXPECT_NE(Field(r.out, "record"), "0");

  r = Qvdiag({"engine-save", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "result"), "1") << r.out << r.err;
  // The engine log is the given database's, not one without a name.
  EXPECT_TRUE(std::filesystem::exists(home.Path() / "net.log"));
  EXPECT_FALSE(std::filesystem::exists(home.Path() / ".log"));
}

// --tracking N: every device's N basic and N identity heads, and every
// user's heads chained as the engine's save chains them, read back from the
// mounted database: device i's head k names user (i + k) mod users.
TEST(QvdiagScanPhase, CreatedHistoryReadsBack) {
  test::TempFolder folder;
  const std::string path = (folder.Path() / "net.ydb").string();
  auto r = Qvdiag({"ydb-create", path, "--devices", "20", "--users", "3", "--domains", "0", "--tracking", "4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "tracking_records"), "160");
  r = Qvdiag({"mount", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "devices"), "20");
  EXPECT_EQ(Field(r.out, "users"), "3");

  // Users take the ids after the 20 devices: 21, 22 and 23.
  r = Qvdiag({"device-history", path, "device1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "basic"), "4");
  EXPECT_EQ(Field(r.out, "extended"), "4");
  std::vector<std::string> users;  // newest first
  for (std::size_t at = r.out.find("\nbasic "); at != std::string::npos; at = r.out.find("\nbasic ", at + 1)) {
    users.push_back(Field(r.out.substr(at + 1), "user"));
  }
  EXPECT_EQ(users, (std::vector<std::string>{"21", "23", "22", "21"})) << r.out;

  // user1 (id 21) is named by every device: 20 devices in its usage list
  // (a full older block and 6 in the head), and by 27 heads, the newest
  // written for device 20 (its head 2).
  r = Qvdiag({"device-history", path, "user1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "devices"), "20");
  EXPECT_EQ(Field(r.out, "blocks"), "1");
  EXPECT_EQ(Field(r.out, "heads"), "27");
  const std::size_t newest = r.out.find("\nhead ");
  ASSERT_NE(newest, std::string::npos) << r.out;
  EXPECT_EQ(Field(r.out.substr(newest + 1), "device"), "20");
  EXPECT_EQ(Field(r.out.substr(newest + 1), "user"), "21");

  // Without --tracking nothing is written.
  const std::string plain = (folder.Path() / "plain.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", plain, "--devices", "2", "--users", "1"}).exitCode, 0);
  r = Qvdiag({"device-history", plain, "device1"});
  EXPECT_EQ(Field(r.out, "basic"), "0");
  r = Qvdiag({"device-history", plain, "user1"});
  EXPECT_EQ(Field(r.out, "heads"), "0");
}

}  // namespace
}  // namespace qv
