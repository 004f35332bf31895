#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

class QvdiagLists : public ::testing::Test {
 protected:
  void SetUp() override {
    db = (home.Path() / "net.ydb").string();
    // Ten devices online (every fifth a server), three users offline, three
    // empty workgroups.
    ASSERT_EQ(Qvdiag({"ydb-create", db, "--devices", "10", "--users", "3", "--fill", "--monitors", "2", "--events",
                      "4"})
                  .exitCode,
              0);
  }
  test::TempHome home;
  std::string db;
};

TEST_F(QvdiagLists, DomainStatisticsAndDashboardLines) {
  auto r = Qvdiag({"domain-statistics", db});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "c13"), "2");
  EXPECT_EQ(Field(r.out, "c14"), "8");
  EXPECT_EQ(Field(r.out, "c18"), "1");
  // The three users are offline in the domain statistics as in the users'
  // count: both count from one rule.
  EXPECT_EQ(Field(r.out, "c17"), "0");
  EXPECT_EQ(Field(r.out, "c22"), "3");
  // The user domain and the three empty workgroups have no online device.
  EXPECT_EQ(Field(r.out, "c23"), "4");
  EXPECT_EQ(Field(r.out, "usersOffline"), "3");
  EXPECT_EQ(r.out.find("line "), std::string::npos);

  r = Qvdiag({"domain-statistics", db, "--summary"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("line colour=000000 size=8 bold=1 italic=0 bullet=0 text=Details\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("line colour=000000 size=8 bold=0 italic=0 bullet=1 text=8 computers online\n"),
            std::string::npos)
      << r.out;

  r = Qvdiag({"domain-statistics", db, "--domain", "-2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "c13"), "0");
  EXPECT_EQ(Field(r.out, "c23"), "1");
  EXPECT_EQ(Qvdiag({"domain-statistics", db, "--domain", "77"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"domain-statistics", db, "--domain", "x"}).exitCode, 2);
}

TEST_F(QvdiagLists, DeviceFilterAndDetails) {
  auto r = Qvdiag({"match-devices", db, "device2; device 3,nosuch,device1*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "count"), "5");
  EXPECT_NE(r.out.find("entry id=none name=nosuch\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" name=device3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" name=device10\n"), std::string::npos) << r.out;

  r = Qvdiag({"record-details", db, "device6"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "result"), "1");
  EXPECT_NE(r.out.find("size=12 bold=1 italic=0 bullet=0 text=device6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bullet=1 text=IPv4: 10.0.0.6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("text=Tips\n"), std::string::npos) << r.out;
  EXPECT_EQ(Qvdiag({"record-details", db, "nosuch"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"record-details", db}).exitCode, 2);
}

TEST_F(QvdiagLists, DeviceAndUserLists) {
  auto r = Qvdiag({"device-list", db, "--codes", "0,2,42"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "rows"), "10");
  EXPECT_EQ(Field(r.out, "heads"), "1");
  EXPECT_NE(r.out.find("depth=0 id=0 image=1\t[default]\t\t\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("depth=1 id=4 image=75\tdevice1\t10.0.0.1\t[default]\n"), std::string::npos) << r.out;

  // Grouped by type, sorted by address descending, only names with "device1".
  r = Qvdiag({"device-list", db, "--group", "1", "--sort", "2", "--desc", "--texts", ",device1", "--codes", "0,2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "rows"), "2");
  EXPECT_EQ(Field(r.out, "heads"), "2");
  EXPECT_LT(r.out.find("\tComputer\t"), r.out.find("\tServer\t"));

  r = Qvdiag({"device-list", db, "--users", "--group", "99", "--codes", "0,1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "rows"), "3");
  EXPECT_EQ(Field(r.out, "heads"), "0");
  EXPECT_NE(r.out.find("\tuser1\tOffline. \n"), std::string::npos) << r.out;

  // Only offline records: none of the devices.
  r = Qvdiag({"device-list", db, "--filter", "FFFEFFFF"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "rows"), "0");
  EXPECT_EQ(Qvdiag({"device-list", db, "--filter", "xyz"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-list", db, "--codes", "a"}).exitCode, 2);
}

TEST_F(QvdiagLists, MonitorSummaries) {
  auto r = Qvdiag({"monitor-summary", db, "1", "--device", "device1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(Field(r.out, "count"), "");
  EXPECT_EQ(Field(r.out, "responses"), "0");
  EXPECT_NE(r.out.find(" sentence="), std::string::npos);
  r = Qvdiag({"monitor-summary", db, "1", "--domain", "-1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "responses"), "-2");
  EXPECT_EQ(Qvdiag({"monitor-summary", db, "1"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"monitor-summary", db, "99", "--domain", "-1"}).exitCode, 1);
}

}  // namespace
}  // namespace qv
