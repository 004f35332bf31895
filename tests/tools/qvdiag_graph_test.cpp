#include <gtest/gtest.h>

#include "tests/support/run_command.h"

namespace qv {
namespace {

using test::Qvdiag;

TEST(QvdiagGraph, LayoutAndRegression) {
  const auto r = Qvdiag({"graph", "--width", "600", "--view", "0,13,0,10", "0,0", "13,5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("grid_step_x=92.3076923076923 grid_step_y=20 grid_count_x=7 grid_count_y=10"),
            std::string::npos)
      << r.out;

  const auto reg = Qvdiag({"graph", "--skip-zero", "2,3", "1,1", "1.5,0"});
  ASSERT_EQ(reg.exitCode, 0) << reg.err;
  EXPECT_NE(reg.out.find("used=2 slope=2 intercept=-1 mean=2 variance=1 r_squared=1 cv=0.5\n"), std::string::npos)
      << reg.out;
  EXPECT_NE(reg.out.find("regression=Slope: 2.0000. Intercept at X=0: -1.0000. Intercept at Y=0: 0.5000\n"),
            std::string::npos)
      << reg.out;
}

TEST(QvdiagGraph, LinesAreCutAtTheZoomedRange) {
  // The view reaches 0 (the regression's crossings are shown) to 60: the
  // line to (100, 100) leaves the 400 x 100 plot at its top right corner.
  const auto r = Qvdiag({"graph", "--width", "400", "--height", "100", "--view", "40,60,0,0", "0,0", "100,100"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("view_min_x=0 view_max_x=60 view_min_y=0 view_max_y=60"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("line=1 from=0,0 to=400,100\n"), std::string::npos) << r.out;
}

TEST(QvdiagGraph, FormatKinds) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"graph-format", "6", "1282"}, "text=5.2\n"},
      {{"graph-format", "10", "7", "--label", "a", "--label", "b", "--label", "c"}, "text=---\n"},
      {{"graph-format", "10", "1", "--label", "a", "--label", "b"}, "text=b\n"},
      {{"graph-format", "2", "20480", "--decimals", "1"}, "text=20.0 GB\n"},
      {{"graph-format", "0", "-1", "--hide-negatives"}, "text=null\n"},
      {{"graph-format", "5", "-1"}, "text=[x]\n"},
  };
  for (const auto& c : cases) {
    const auto r = Qvdiag(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args[1] << " " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1] << " " << c.args[2];
  }
}

TEST(QvdiagGraph, UsageErrors) {
  EXPECT_EQ(Qvdiag({"graph"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"graph", "1"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"graph", "--view", "1,2", "1,1"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"graph-format", "6"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"graph-format", "x", "1"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
