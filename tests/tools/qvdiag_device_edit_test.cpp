// qvdiag device-edit over a database that ydb-create writes, with the
// service settings in the data folder's registry: the records each command
// sends, read back by commit-list, and what a refused commit leaves.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

class QvdiagDeviceEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = (home_.Path() / "net.ydb").string();
    commits_ = (home_.Path() / "net_commit.bdat").string();
    auto r = Qvdiag({"ydb-create", db_, "--devices", "3", "--users", "2", "--domains", "1", "--fill"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Qvdiag({"reg", "set", "\\Software\\KX Software\\Quorvantis Pro\\Service", "DatabaseName", "s:net",
                "DatabaseDir", "s:" + home_.Path().string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  test::TempHome home_;
  std::string db_;
  std::string commits_;
};

TEST_F(QvdiagDeviceEdit, ApplyAndTheMenuCommandsSendTheirRecords) {
  auto r = Qvdiag({"device-edit", db_, "device2", "--policy", "allow", "--sender", "desk-7", "IgnoreDevice=1",
                   "GuaranteePeriod=12", "NotificationGroup=1", "--apply"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result=1\ncommit kind=DD_Values2 n=36 result=2\n"
                       "commit kind=DD_SLA n=64 result=3\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" status=Device settings updated\n"), std::string::npos) << r.out;
  r = Qvdiag({"commit-list", commits_, "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("kind=DD_Values sender=desk-7 n=364\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  changeRequest=0x00020002\n"), std::string::npos) << "the online code" << r.out;
  EXPECT_NE(r.out.find("  warrantyMonths=12\n"), std::string::npos) << r.out;

  r = Qvdiag({"device-edit", db_, "device2", "--policy", "allow", "--delete"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result=1\nwindow=close\n"), std::string::npos) << r.out;

  r = Qvdiag({"device-edit", db_, "device1", "--policy", "allow", "--monitors", ""});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Monitor n=196 result=1\nwindow=committed\n"), std::string::npos) << r.out;

  EXPECT_EQ(Qvdiag({"device-edit", db_, "device2", "--apply", "--delete"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-edit", db_, "device2", "--responses", "3"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-edit", db_, "device2", "NoSuchControl=1", "--apply"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-edit", db_, "nosuch", "--apply"}).exitCode, 1);
}

TEST_F(QvdiagDeviceEdit, ARefusedCommitIsReportedNotShownAsDone) {
  // A new database's write-access list lets no console commit.
  const auto r = Qvdiag({"device-edit", db_, "device2", "--lock", "1"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result=-4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("box caption=Quorvantis text=Write failure!: -4\nwindow=failed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" status=Write failure!: -4\n"), std::string::npos) << r.out;
}

TEST_F(QvdiagDeviceEdit, CopiesOfEveryList) {
  const std::string page = (home_.Path() / "copy_device.html").string();
  auto r = Qvdiag({"device-copy", db_, "device2", "--table", "3", "--html", page});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("bytes=", 0), 0u) << r.out;
  EXPECT_GT(std::stoul(r.out.substr(6)), 1000u);
  r = Qvdiag({"device-copy", db_, "device2", "--table", "4", "--text"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("device2\n"), std::string::npos);
  // The timeline and the audits carry their filter lines, every list its
  // section title.
  const struct {
    const char* table;
    const char* expected;
  } lists[] = {{"0", "Show (from -> to): "}, {"1", "Show since: "}, {"2", "Monitors and responses"}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.table);
    r = Qvdiag({"device-copy", db_, "device2", "--table", list.table, "--text"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("device2\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(list.expected), std::string::npos) << r.out;
  }
  EXPECT_EQ(Qvdiag({"device-copy", db_, "device2", "--table", "5", "--text"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-copy", db_, "device2", "--table", "-1", "--text"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-copy", db_, "device2", "--table", "3"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
