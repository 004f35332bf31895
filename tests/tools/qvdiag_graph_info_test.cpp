#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagGraphInfo, PrintsTheInformationLinesOfASeries) {
  test::TempFolder folder;
  const std::string script = folder.Path().string();
  for (const char* row : {"0x00B3A258,12,5", "0x00B3A259,30,5", "0x00B3A25A,30,7"}) {
    const auto r = Qvdiag({"stats-append", "--script", script, "--file", "net.ys3", "--names", "Time,Devices,Users",
                           "--row", row});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  const std::string path = script + "/net.ys3";
  auto r = Qvdiag({"graph-info", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "graph=Devices");
  EXPECT_NE(r.out.find("\nrotate=0 line=Devices%0A\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nrotate=1 line=Graph points, entire graph: 3\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nrotate=0 line=%0AMaximum values (2) :%0A("), std::string::npos) << r.out;

  r = Qvdiag({"graph-info", path, "--series", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "graph=Users");
  EXPECT_EQ(Qvdiag({"graph-info", path, "--series", "2"}).exitCode, 2);
}

TEST(QvdiagGraphInfo, CorruptAndMissingFilesFail) {
  test::TempFolder folder;
  const std::string corrupt = (folder.Path() / "bad.ys3").string();
  std::ofstream(corrupt) << std::string(50, 'x');
  auto r = Qvdiag({"graph-info", corrupt});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("(code -10)"), std::string::npos) << r.err;
  r = Qvdiag({"graph-info", (folder.Path() / "none.ys3").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("(code -8)"), std::string::npos) << r.err;
  EXPECT_EQ(Qvdiag({"graph-info"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
