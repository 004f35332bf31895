#include <gtest/gtest.h>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

TEST(QvdiagInfo, ReportsTheDataFolder) {
  test::TempHome home;
  const auto r = test::RunCommand(test::BuiltProgram("tools/qvdiag/qvdiag"), {"info"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("home=" + home.Path().string() + " ready=1"), std::string::npos) << r.out;
}

TEST(QvdiagInfo, UnknownCommandIsAUsageError) {
  const auto r = test::RunCommand(test::BuiltProgram("tools/qvdiag/qvdiag"), {"no-such-command"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("unknown command"), std::string::npos);
}

}  // namespace
}  // namespace qv
