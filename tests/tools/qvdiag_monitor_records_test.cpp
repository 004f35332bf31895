#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace qv {
namespace {

test::CommandResult Describe(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"monitor-describe"};
  all.insert(all.end(), args.begin(), args.end());
  return test::RunCommand(test::BuiltProgram("tools/qvdiag/qvdiag"), all);
}

TEST(QvdiagMonitorDescribe, IpRangeWithExclusionsAndCounts) {
  const auto r = Describe(
      {"--kind", "192", "--range", "10.0.0.1-10.0.0.10", "--exclude", "10.0.0.2,10.0.0.7", "--ports", "80,443"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("kindName=IP range monitor\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("description=Scan 2 ports. IP range from 10.0.0.1 to 10.0.0.10 <small>(Excluding 10.0.0.2, "
                       "10.0.0.7)</small>.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("size=10\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("lessExcluded=8\n"), std::string::npos) << r.out;
}

TEST(QvdiagMonitorDescribe, DescriptionsOfOtherKinds) {
  struct Case {
    std::vector<std::string> args;
    std::string description;
  };
  const std::string span = "<span style='font-family: sans-serif'>";
  const Case cases[] = {
      {{"--kind", "2"}, "Ping "},
      {{"--kind", "64", "--mode", "2", "--count", "3"}, "Create event if the user exceeds 3 simultaneously logins."},
      {{"--kind", "4", "--namespace", "root\\cimv2", "--query", "SELECT x FROM y", "--value-kind", "4", "--expected",
        "0"},
       "Query " + span + "SELECT x FROM y</span>. Namespace " + span + "root\\cimv2</span>. Create event if " + span +
           "equal to False</span>. "},
      {{"--kind", "5", "--disk-abs", "5/10"},
       "Create event if the amount of free disk space is below: 5GB <small>(Notification level: 10GB)</small>. "},
      {{"--kind", "191"}, ""},
  };
  for (const auto& c : cases) {
    const auto r = Describe(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("description=" + c.description + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("size="), std::string::npos);
  }
}

TEST(QvdiagMonitorDescribe, BadInput) {
  EXPECT_EQ(Describe({}).exitCode, 2);
  EXPECT_EQ(Describe({"--kind", "2", "--oid", "1.1.0"}).exitCode, 2);  // not an option of the port kind
  EXPECT_EQ(Describe({"--kind", "192"}).exitCode, 2);                  // no range
  const auto outside = Describe({"--kind", "192", "--range", "10.0.0.1-10.0.0.10", "--exclude", "10.0.0.11"});
  EXPECT_EQ(outside.exitCode, 1);
  EXPECT_NE(outside.err.find("10.0.0.11"), std::string::npos);
  EXPECT_EQ(Describe({"--kind", "192", "--range", "10.0.0.9-10.0.0.1"}).exitCode, 1);
  EXPECT_EQ(Describe({"--kind", "192", "--range", "host-10.0.0.1"}).exitCode, 1);
  EXPECT_EQ(Describe({"--kind", "300"}).exitCode, 1);
}

}  // namespace
}  // namespace qv
