#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagRows, MonitorAndResponseTrees) {
  test::TempHome home;
  const auto db = (home.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", db, "--monitors", "2", "--responses", "3"}).exitCode, 0);
  auto r = Qvdiag({"rows", db, "--monitors"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("row depth=0 id=0 image=0 flags=4097 caption=Monitors second=\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("row depth=1 id=0 image=32 flags=16385 caption=Unknown (2) second=\n"),
            std::string::npos)
      << r.out;
  r = Qvdiag({"rows", db, "--responses"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("caption=Responses (3) "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("caption=Templates (0) "), std::string::npos) << r.out;
  EXPECT_EQ(Qvdiag({"rows", db}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"rows", db, "--monitors", "--filter", "x"}).exitCode, 2);
}

TEST(QvdiagRows, RowsOfADevice) {
  test::TempHome home;
  const auto db = (home.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", db, "--devices", "2", "--monitors", "2", "--responses", "3"}).exitCode, 0);
  auto r = Qvdiag({"rows", db, "--node", "device1", "--flags", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The synthetic devices list no monitors or responses of their own.
  EXPECT_NE(r.out.find("row depth=0 id=0 image=0 flags=4097 caption=Monitors second=\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("row depth=0 id=0 image=0 flags=4097 caption=Responses second=0\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("status=No monitors. No responses. \n"), std::string::npos) << r.out;
  r = Qvdiag({"rows", db, "--node", "device1", "--flags", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("status=\n"), std::string::npos) << r.out;

  EXPECT_EQ(Qvdiag({"rows", db, "--node", "nosuch", "--flags", "3"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"rows", db, "--node", "device1"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"rows", db, "--node", "device1", "--flags", "3x"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"rows", db, "--monitors", "--node", "device1", "--flags", "3"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
