#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

TEST(QvdiagReport, StatisticsLinesAndAnEscapedPage) {
  test::TempHome home;
  const auto names = home.Path() / "names.txt";
  test::WriteFile(names, "<script>alert(1)</script>\na&b\n");
  const auto db = (home.Path() / "net.ydb").string();
  auto r = Qvdiag({"ydb-create", db, "--devices", "10", "--users", "2", "--names", names.string(), "--fill"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto page = (home.Path() / "report.html").string();
  r = Qvdiag({"report", db, "--codes", "2,6,13,4,17", "--split", "--ratio", "--html", page});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("code=2 result=1 values=10 offered=10 unique=0 servers=2 clients=8\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("line=From 10.0.0.1 to 10.0.0.10 bold=0 indent=0\n"), std::string::npos);
  EXPECT_NE(r.out.find("line=Range bold=1 indent=0\n"), std::string::npos);
  EXPECT_NE(r.out.find("line=From 1024 MB to 10240 MB%0A bold=0 indent=0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("code=4 result=1 values=0 offered=10 unique=2 "), std::string::npos);
  EXPECT_NE(r.out.find("code=17 result=-1 values=0 offered=1 "), std::string::npos);
  EXPECT_EQ(Field(r.out, "close"), "1");
  const std::string bytes = test::ReadFile(page);
  EXPECT_EQ(Field(r.out, "bytes"), std::to_string(bytes.size()));
  EXPECT_NE(bytes.find("<td >All</td><td >1 ms</td><td >10 ms</td>"), std::string::npos);
  EXPECT_NE(bytes.find("Ratio: Combined ("), std::string::npos);
  EXPECT_EQ(bytes.find("<script"), std::string::npos);

  r = Qvdiag({"report", db, "--codes", "3", "--users"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("code=3 result=1 values=0 offered=2 "), std::string::npos) << r.out;
}

TEST(QvdiagReport, BadInput) {
  test::TempHome home;
  EXPECT_EQ(Qvdiag({"report", "x.ydb"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"report", "x.ydb", "--codes", "2,x"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"report", (home.Path() / "none.ydb").string(), "--codes", "2"}).exitCode, 1);
  const auto db = (home.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", db, "--devices", "2"}).exitCode, 0);
  const auto r = Qvdiag({"report", db, "--codes", "2", "--html", (home.Path() / "no" / "r.html").string()});
  EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
}  // namespace qv
