#include <gtest/gtest.h>

#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

TEST(QvdiagSummary, ResponseAndTargetPages) {
  test::TempHome home;
  const auto db = (home.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", db, "--devices", "3", "--monitors", "2", "--responses", "2"}).exitCode, 0);
  const auto page = (home.Path() / "s.html").string();
  auto r = Qvdiag({"summary", db, "--response", "2", "--html", page});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "background"), "window");
  EXPECT_NE(r.out.find("line=Trigger conditions bold=1 italic=0 underline=0 size=10 colour=000000 indent=0 "
                       "bullet=0\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Field(r.out, "close"), "1");
  EXPECT_NE(test::ReadFile(page).find("<b>Trigger conditions</b>"), std::string::npos);

  r = Qvdiag({"summary", db, "--targets", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("line=Targets of  bold=1 "), std::string::npos) << r.out;

  r = Qvdiag({"summary", db, "--monitor", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("line=Severity 0 bold=1 italic=0 underline=1 size=10 colour=000000 "), std::string::npos)
      << r.out;
  EXPECT_EQ(Qvdiag({"summary", db, "--monitor", "9"}).exitCode, 1);

  EXPECT_EQ(Qvdiag({"summary", db}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"summary", db, "--response", "1", "--targets", "1"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"summary", db, "--response", "x"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"summary", db, "--response", "9"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"summary", db, "--targets", "9"}).exitCode, 1);
}

TEST(QvdiagSummary, NodeAndEventPages) {
  test::TempHome home;
  const auto db = (home.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", db, "--devices", "3", "--monitors", "2", "--responses", "2", "--events", "3"})
                .exitCode,
            0);
  const auto page = (home.Path() / "n.html").string();
  auto r = Qvdiag({"summary", db, "--node", "device2", "--html", page});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "background"), "window");
  EXPECT_NE(r.out.find("line=device2 bold=1 italic=0 underline=0 size=12 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("line=Monitors bold=1 "), std::string::npos) << r.out;
  EXPECT_EQ(Field(r.out, "close"), "1");
  EXPECT_NE(test::ReadFile(page).find("<b>device2</b>"), std::string::npos);

  // The synthetic events carry no flags: the page ends with its two empty
  // lines and tells of no responses.
  r = Qvdiag({"summary", db, "--event", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "background"), "window");
  EXPECT_NE(r.out.find("line= bold=0 italic=0 underline=0 size=10 colour=000000 indent=0 bullet=0\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("responses were activated"), std::string::npos) << r.out;

  EXPECT_EQ(Qvdiag({"summary", db, "--node", "nosuch"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"summary", db, "--event", "3"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"summary", db, "--event", "-1"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"summary", db, "--node", "device1", "--event", "0"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
