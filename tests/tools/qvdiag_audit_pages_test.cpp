// qvdiag audit-tree, audit-graph and audit-match over a database whose
// device holds a chain of stored audits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/records/audit_information.h"
#include "tests/support/audit_builder.h"
#include "tests/support/run_command.h"
#include "tests/support/stored_audits.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

class QvdiagAuditPages : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = (home_.Path() / "net.ydb").string();
    ASSERT_EQ(Qvdiag({"ydb-create", db_, "--devices", "3", "--users", "1"}).exitCode, 0);
    std::vector<std::unique_ptr<Audit_Information>> audits;
    for (const char* time : {"2024-01-01 08:00", "2024-02-01 08:00", "2024-03-01 08:00"}) {
      audits.push_back(test::MakeAudit(time));
    }
    audits[2]->head.totalMemoryMB = 16384;
    audits[2]->texts[4] = "<script>alert(1)</script>";
    test::AddAdapter(*audits[1], "LAN", "10.1.2.3;fe80::1", 0x001C4A0BBB05ull);
    test::AddAdapter(*audits[2], "LAN", "10.1.2.9;fe80::2", 0x001C4A0BBB05ull);
    test::AddDisk(*audits[2], "C:", "System", 100000, 25000);
    std::vector<Audit_Information*> raw;
    for (auto& a : audits) raw.push_back(a.get());
    const Status stored = test::StoreDeviceAudits(db_, "device2", raw);
    ASSERT_TRUE(stored.IsOk()) << stored.Text();
  }

  test::TempHome home_;
  std::string db_;
};

TEST_F(QvdiagAuditPages, TreeOfEveryAuditOrSince) {
  auto r = Qvdiag({"audit-tree", db_, "--device", "device2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "audits"), "3");
  EXPECT_NE(r.out.find("row depth=0 code=0x0000 index=0 style=0x1001 caption=2024-03-01, 08:00 value=\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("row depth=1 code=0x0140 index=0 style=0x2000 caption=Memory value=16 GB\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("row depth=2 code=0x0043 index=0 style=0x0000 caption=Model value=<script>alert(1)</script>\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("caption=C: [System] value="), std::string::npos);

  r = Qvdiag({"audit-tree", db_, "--device", "device2", "--since", "2024-01-15"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "audits"), "2");
  // A device without audits shows nothing.
  r = Qvdiag({"audit-tree", db_, "--device", "device1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "audits"), "0");

  EXPECT_EQ(Qvdiag({"audit-tree", db_, "--device", "nosuch"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"audit-tree", db_}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"audit-tree", db_, "--device", "device2", "--since", "soon"}).exitCode, 2);
}

// The audit page's walk: an end date leaves the audits from it on with
// their date items only; --browse names the query the WMI browser gets.
TEST_F(QvdiagAuditPages, TreeUntilAnEndDateAndTheBrowsersQuery) {
  auto r = Qvdiag({"audit-tree", db_, "--device", "device2", "--until", "2024-02-01 08:00"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("row depth=0 code=0x0000 index=0 style=0x1001 caption=2024-01-01, 08:00 value=\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("caption=2024-02-01, 08:00 value=\n"), std::string::npos) << "from the end date on: no tree";
  EXPECT_NE(r.out.find("date item=2024-02-01, 08:00\n"), std::string::npos);
  EXPECT_NE(r.out.find("date item=2024-03-01, 08:00\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nstatus=Audit - 3 shown\n"), std::string::npos) << r.out;
  r = Qvdiag({"audit-tree", db_, "--device", "device1"});
  EXPECT_NE(r.out.find("\nstatus=Audit - Not yet collected\n"), std::string::npos) << r.out;

  // device2 has the record id 5 (after the three domains and device1).
  r = Qvdiag({"audit-tree", db_, "--device", "device2", "--browse", "Operating System"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\norder=4,2,5 extra=SELECT * FROM Win32_OperatingSystem|cimv2\n"), std::string::npos) << r.out;
  EXPECT_EQ(Qvdiag({"audit-tree", db_, "--device", "device2", "--browse", "No such row"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"audit-tree", db_, "--device", "device2", "--until", "later"}).exitCode, 2);
}

// A chain whose oldest audit names itself ends there.
TEST(QvdiagAuditLoop, ALoopingChainEndsTheWalk) {
  test::TempHome home;
  const std::string db = (home.Path() / "loop.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", db, "--devices", "1", "--users", "0"}).exitCode, 0);
  auto older = test::MakeAudit("2024-01-01 08:00");
  auto newer = test::MakeAudit("2024-02-01 08:00");
  test::AuditChainShape loop;
  loop.oldestNamesItself = true;
  loop.count = 50;
  const Status stored = test::StoreDeviceAudits(db, "device1", {older.get(), newer.get()}, loop);
  ASSERT_TRUE(stored.IsOk()) << stored.Text();
  const auto r = Qvdiag({"audit-tree", db, "--device", "device1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\nstatus=Audit - 2 shown\n"), std::string::npos) << r.out;
}

TEST_F(QvdiagAuditPages, GraphOfARow) {
  auto r = Qvdiag({"audit-graph", db_, "--device", "device2", "--code", "320"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "result=1 points=3 labels=0\npoint=2024-01-01,08:00 value=8192\npoint=2024-02-01,08:00 value=8192\n"
            "point=2024-03-01,08:00 value=16384\n");
  r = Qvdiag({"audit-graph", db_, "--device", "device2", "--code", "67"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "labels"), "2");
  // The partition's used space: only the newest audit has the disk.
  r = Qvdiag({"audit-graph", db_, "--device", "device2", "--code", "404", "--row", "Used", "--parent",
              "C: [System] Local Disk"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("point=2024-01-01,08:00 value=-1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("point=2024-03-01,08:00 value=75000\n"), std::string::npos) << r.out;
  // CPU load is not graphed.
  r = Qvdiag({"audit-graph", db_, "--device", "device2", "--code", "0x200208"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "result"), "-2");
  EXPECT_EQ(Field(Qvdiag({"audit-graph", db_, "--device", "device1", "--code", "320"}).out, "result"), "-1");
  EXPECT_EQ(Qvdiag({"audit-graph", db_, "--device", "device2"}).exitCode, 2);
}

TEST_F(QvdiagAuditPages, MatchAddressesOverEveryAudit) {
  auto r = Qvdiag({"audit-match", db_, "--ipv4", "10.1.2.*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "device=device2 address=10.1.2.3\ndevice=device2 address=10.1.2.9\nmatches=2\n");
  r = Qvdiag({"audit-match", db_, "--ipv6", "fe80:*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "device=device2 address=fe80::2\ndevice=device2 address=fe80::1\nmatches=2\n");
  r = Qvdiag({"audit-match", db_, "--mac", "00-1C-4A-0B-BB-0*"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "device=device2 address=00-1C-4A-0B-BB-01\ndevice=device2 address=00-1C-4A-0B-BB-05\nmatches=2\n");
  EXPECT_EQ(Field(Qvdiag({"audit-match", db_, "--ipv4", "172.16.*.*"}).out, "matches"), "0");
  EXPECT_EQ(Qvdiag({"audit-match", db_}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"audit-match", db_, "--ipv4", "x", "--mac", "1"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"audit-match", db_, "--mac", "zz"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"audit-match", db_, "--ipv4", "host"}).exitCode, 2);
}

TEST_F(QvdiagAuditPages, ReportReadsTheNewestStoredAudit) {
  // Only device2 has audits; its newest names the model and a 2400 MHz clock.
  const auto r = Qvdiag({"report", db_, "--codes", "34,29"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("code=34 result=1 values=0 offered=3 unique=1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("code=29 result=1 values=1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("<script>alert(1)</script>"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qv
