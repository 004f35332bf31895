// qvdiag domain-report over a database that ydb-create fills: the three
// lists with the status, a page with both management reports and one
// statistics report of each kind, the usage errors and an unwritable page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/html_check.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

class QvdiagDomainReport : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = (home_.Path() / "net.ydb").string();
    const auto r = Qvdiag({"ydb-create", db_, "--devices", "6", "--users", "3", "--domains", "2", "--fill"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  test::TempHome home_;
  std::string db_;
};

TEST_F(QvdiagDomainReport, ListsAndStatus) {
  const auto r = Qvdiag({"domain-report", db_, "--lists"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("report group=Management caption=Inventory value analysis data=0x20001\n"), std::string::npos);
  EXPECT_NE(r.out.find("caption=Memory data=0xD\n"), std::string::npos);
  EXPECT_NE(r.out.find("report group=User reports caption=Description data=0x1000B\n"), std::string::npos);
  EXPECT_NE(r.out.find("domain id=-1 caption=[default] image=1\n"), std::string::npos);
  EXPECT_NE(r.out.find("type code=20 caption=Web server"), std::string::npos);
  EXPECT_NE(r.out.find("status=0 reports|All domains|All types|\n"), std::string::npos);
}

TEST_F(QvdiagDomainReport, PageSectionsAndFailures) {
  const std::string page = (home_.Path() / "report.htm").string();
  auto r = Qvdiag({"domain-report", db_, "--out", page, "--reports", "inventory,warranty,d13,u11", "--no-split"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "covered"), "9");
  EXPECT_NE(r.out.find("section=man_report1 rows=6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("section=pc_report13 rows=6\n"), std::string::npos);
  EXPECT_NE(r.out.find("section=user_report65547 rows=3\n"), std::string::npos);
  EXPECT_EQ(Field(r.out, "close"), "1");
  EXPECT_GT(std::filesystem::file_size(page), 1000u);

  const test::HtmlCheck check = test::CheckHtml(test::ReadFile(page));
  EXPECT_TRUE(check.problems.empty()) << test::ProblemText(check);

  r = Qvdiag({"domain-report", db_, "--out", (home_.Path() / "none" / "r.htm").string(), "--reports", "d13"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "close"), "-1");
  EXPECT_NE(r.out.find("error=cannot open"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("No such file or directory"), std::string::npos);

  EXPECT_EQ(Qvdiag({"domain-report", db_, "--out", page, "--reports", "d"}).exitCode, 2);
  // A page without a report is the summary page: frame, settings, overview.
  std::filesystem::remove(page);
  r = Qvdiag({"domain-report", db_, "--out", page});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("section="), std::string::npos) << r.out;
  EXPECT_NE(test::ReadFile(page).find(">Overview<"), std::string::npos);
  EXPECT_EQ(Qvdiag({"domain-report", db_, "--out", page, "--rate", "101"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"domain-report", db_}).exitCode, 2);
}

}  // namespace
}  // namespace qv
