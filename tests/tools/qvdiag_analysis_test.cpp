// qvdiag analysis and detail-list: a report over a database that ydb-create
// writes, mounted by the console's settings object, and the detail list's
// replacement and trimming.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;
using test::Lines;

TEST(QvdiagAnalysis, AReportAndItsFilters) {
  test::TempHome home;
  const std::string db = (home.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", db, "--devices", "4", "--users", "2", "--domains", "0", "--fill"}).exitCode, 0);
  auto r = Qvdiag({"analysis", db, "--report", "3", "--offline", "--obsolete"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find(" groups="), std::string::npos);
  // Offline and obsolete members included, nothing chosen: no filter.
  EXPECT_NE(lines[0].find(" members=4 panel0=No filter panel1= panel2="), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("group id=", 0), 0u);
  EXPECT_EQ(lines[2].rfind("  member id=", 0), 0u);
  EXPECT_NE(lines[2].find(" flags=0x0"), std::string::npos);

  // A device filter that no name begins with; a header row.
  r = Qvdiag({"analysis", db, "--report", "3", "--offline", "--obsolete", "--device", "zz"});
  EXPECT_NE(r.out.find("groups=0 members=0 panel0=Filter active panel1= panel2=\n"), std::string::npos) << r.out;
  r = Qvdiag({"analysis", db, "--report", "0"});
  // By default offline and obsolete members are left out: a filter in force.
  EXPECT_NE(r.out.find("groups=0 members=0 panel0=Filter: no offline, no obsolete panel1= panel2=\n"),
            std::string::npos)
      << r.out;
  r = Qvdiag({"analysis", db, "--report", "7"});
  EXPECT_NE(r.out.find("panel0=Filter: <n/a> panel1= "), std::string::npos) << r.out;
  r = Qvdiag({"analysis", db, "--report", "7", "--future"});
  EXPECT_NE(r.out.find("panel1=Future dates"), std::string::npos) << r.out;

  EXPECT_EQ(Qvdiag({"analysis", db}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"analysis", db, "--report", "3", "--no-kind", "planet"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"analysis", (home.Path() / "none.ydb").string(), "--report", "3"}).exitCode, 1);
}

TEST(QvdiagDetailList, ATitleReplacesItsOlderItemAndTheCacheTrims) {
  auto r = Qvdiag({"detail-list", "--cache", "2", "a", "b", "a", "c"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "items=2");
  EXPECT_EQ(lines[1].rfind("entry=c (", 0), 0u);
  EXPECT_EQ(lines[2].rfind("entry=a (", 0), 0u);
  r = Qvdiag({"detail-list", "--cache", "0", "a"});
  EXPECT_EQ(r.out, "items=0\n");
  EXPECT_EQ(Qvdiag({"detail-list"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
