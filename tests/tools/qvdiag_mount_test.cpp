#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;

TEST(QvdiagMount, MountsADatabaseThatYdbCreateMade) {
  test::TempHome home;
  const auto path = (home.Path() / "Quorvantis.ydb").string();
  auto r = Qvdiag({"ydb-create", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  r = Qvdiag({"mount", path, "--log"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(Field(r.out, "result"), "1") << r.out;
  EXPECT_EQ(Field(r.out, "domains"), "3");
  EXPECT_EQ(Field(r.out, "monitors"), "5");
  EXPECT_EQ(Field(r.out, "responses"), "3");
  EXPECT_EQ(Field(r.out, "state"), "0x8000");
  EXPECT_EQ(Field(r.out, "warning"), "0");
  EXPECT_NE(r.out.find(" text=\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(". Done. Read bytes "), std::string::npos);  // the mount log
}

TEST(QvdiagMount, AShortCommitFileDoesNotStopTheMount) {
  test::TempHome home;
  const auto path = (home.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", path, "--monitors", "2"}).exitCode, 0);
  // A commit file that is too short to hold a record is still read, and
  // the mount goes on.
  { std::ofstream(home.Path() / "net_commit.bdat") << "short"; }
  auto r = Qvdiag({"mount", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "monitors"), "2");
  r = Qvdiag({"mount", path, "--no-commits"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

TEST(QvdiagMount, MissingAndDamagedFilesFailWithTheirCodes) {
  test::TempHome home;
  auto r = Qvdiag({"mount", (home.Path() / "none.ydb").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "result"), "-30");
  EXPECT_EQ(Field(r.out, "state"), "0x00FF");
  EXPECT_EQ(Field(r.out, "warning"), "1");
  EXPECT_NE(r.out.find("text=Readonly; Database not found. "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("could not be mounted"), std::string::npos);

  const auto junk = home.Path() / "junk.ydb";
  { std::ofstream(junk) << std::string(5000, 'x'); }
  r = Qvdiag({"mount", junk.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Field(r.out, "result"), "-27");

  EXPECT_EQ(Qvdiag({"mount"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"history"}).exitCode, 2);
}

TEST(QvdiagMount, HistoryShowsTheThreeSeries) {
  test::TempHome home;
  const auto path = (home.Path() / "net.ydb").string();
  ASSERT_EQ(Qvdiag({"ydb-create", path, "--devices", "7", "--users", "2", "--history", "4"}).exitCode, 0);
  const auto r = Qvdiag({"history", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("series=users points=4 first=2 last=2 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("series=devices points=4 first=7 last=7 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("series=scan_seconds points=4 "), std::string::npos) << r.out;
  EXPECT_EQ(Field(r.out, "entries"), "4");
  EXPECT_EQ(Field(r.out, "latest_devices"), "7");
}

}  // namespace
}  // namespace qv
