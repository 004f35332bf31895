// qvdiag scan-queue and device-history against databases made by qvdiag.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

}  // namespace
}  // namespace qv
