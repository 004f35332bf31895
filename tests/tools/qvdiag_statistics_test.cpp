#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagStatistics, AppendsRowsAndReadsThemBack) {
  test::TempFolder folder;
  const std::string script = folder.Path().string();
  const auto first = Qvdiag({"stats-append", "--script", script, "--file", "Devices\\pc1\\Ping.ys3", "--names",
                             "Time,Time (ms)", "--row", "0x00B3A258,12", "--flags", "1", "--title", "Ping time"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, "result=1 size=120 rows=1\n");
  const auto second = Qvdiag({"stats-append", "--script", script, "--file", "Devices/pc1/Ping.ys3", "--names",
                              "Time,Time (ms)", "--row", "0x00B3A259,-1"});
  EXPECT_EQ(second.out, "result=1 size=128 rows=2\n");

  const auto read = Qvdiag({"stats-read", script + "/Devices/pc1/Ping.ys3"});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out.substr(0, read.out.find('\n')),
            "result=1 version=0x00030006 columns=2 kind=0 flags=1 title=Ping time rows=2");
  EXPECT_NE(read.out.find("\nseries=Time (ms) points=2 last="), std::string::npos) << read.out;
  EXPECT_NE(read.out.find(",-1\n"), std::string::npos) << read.out;

  // Another column count is refused and leaves the file as it was.
  const auto refused = Qvdiag({"stats-append", "--script", script, "--file", "Devices/pc1/Ping.ys3", "--names",
                               "Time,A,B", "--row", "1,2,3"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "result=-1 size=128 rows=2\n");
}

TEST(QvdiagStatistics, ReadCodesAndUsageErrors) {
  test::TempFolder folder;
  const std::string path = (folder.Path() / "short.ys3").string();
  std::ofstream(path) << std::string(50, 'x');
  const auto r = Qvdiag({"stats-read", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "result=-10\n");
  EXPECT_EQ(Qvdiag({"stats-read"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"stats-append", "--script", "/tmp", "--file", "a.ys3", "--names", "T,A", "--row", "1"}).exitCode,
            2);
}

}  // namespace
}  // namespace qv
