#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

const auto kQvdiag = [] { return test::BuiltProgram("tools/qvdiag/qvdiag"); };

// One commit record: 48-byte head (length, kind, sender), then the payload.
std::vector<std::uint8_t> Record(const std::string& kind, const std::string& sender, std::vector<std::uint8_t> payload) {
  std::vector<std::uint8_t> bytes(48 + payload.size(), 0);
  const auto length = static_cast<std::int32_t>(payload.size());
  std::memcpy(bytes.data(), &length, 4);
  std::memcpy(bytes.data() + 4, kind.data(), kind.size());
  std::memcpy(bytes.data() + 16, sender.data(), sender.size());
  if (!payload.empty()) std::memcpy(bytes.data() + 48, payload.data(), payload.size());
  return bytes;
}

std::vector<std::uint8_t> Monitor(std::int16_t id, std::uint8_t kind, std::uint16_t revision) {
  std::vector<std::uint8_t> image(1536, 0);
  std::memcpy(image.data() + 16, &id, 2);
  image[31] = kind;
  std::memcpy(image.data() + 32, &revision, 2);
  return image;
}

void Append(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(QvdiagEvents, CommitApplyReportsTheModel) {
  test::TempHome home;
  const auto db = home.Path() / "net.ydb";
  Append(home.Path() / "net_commit.bdat", Record("Monitor", "pc1", Monitor(5, 2, 1)));
  Append(home.Path() / "net_commit.bdat", Record("Monitor", "pc2", Monitor(5, 2, 1)));
  Append(home.Path() / "net_commit.bdat", Record("Monitor", "pc1", Monitor(9, 4, 3)));
  auto r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("result=1 counter=3 monitors=2 responses=0 highestMonitor=9"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("collision kind=Monitor id=5 first=pc1 second=pc2"), std::string::npos) << r.out;

  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string(), "--policy", "deny", "--allow", "pc2"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("result=1 counter=1 monitors=1 responses=0 highestMonitor=5"), std::string::npos) << r.out;

  Append(home.Path() / "net_commit.bdat", std::vector<std::uint8_t>(20, 0));
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string()});
  EXPECT_NE(r.out.find("result=250 "), std::string::npos) << r.out;
}

TEST(QvdiagEvents, CommitApplyErrors) {
  test::TempHome home;
  auto r = test::RunCommand(kQvdiag(), {"commit-apply"});
  EXPECT_EQ(r.exitCode, 2);
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", (home.Path() / "x.ydb").string(), "--policy", "maybe"});
  EXPECT_EQ(r.exitCode, 2);
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", (home.Path() / "x.ydb").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("result=0 "), std::string::npos);
  EXPECT_NE(r.err.find("no commit file"), std::string::npos);
}

TEST(QvdiagEvents, CommitApplyToAMountedDatabaseKeepsItsWriteAccessSettings) {
  test::TempHome home;
  const auto db = home.Path() / "net.ydb";
  auto r = test::RunCommand(kQvdiag(), {"ydb-create", db.string(), "--devices", "2", "--users", "1", "--monitors",
                                        "0", "--responses", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string(), "--mounted"});
  EXPECT_EQ(r.exitCode, 1) << "no commit file yet";
  EXPECT_NE(r.err.find("no commit file"), std::string::npos) << r.err;

  // A new database refuses every sender until its write-access list names it.
  Append(home.Path() / "net_commit.bdat", Record("Monitor", "pc1", Monitor(5, 2, 1)));
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string(), "--mounted", "--log"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" monitors=0 "), std::string::npos) << r.out;

  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string(), "--mounted", "--policy", "allow"});
  EXPECT_EQ(r.exitCode, 2);
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", (home.Path() / "missing.ydb").string(), "--mounted"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("could not be mounted"), std::string::npos) << r.err;
}

TEST(QvdiagEvents, EventTextPerKind) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"--kind", "2", "--data", "80,443", "--target", "pc1"},
       "line=S_<b>2 ports failed to reply</b><br />"},
      {{"--kind", "192", "--data", "80,167772165"}, "source=10.0.0.5 "},
      {{"--kind", "4", "--data", "0,-1,0"}, "line=S_The query returned with a failure<br />"},
      {{"--kind", "5", "--flags", "4096"}, "line=S_A device error occured<br />"},
      {{"--kind", "64", "--target", "anna"}, "line=S_<i>anna</i> is online. "},
      {{"--kind", "2", "--flags", "1"}, "line=S_The monitor did not complete before timeout"},
      {{"--kind", "191", "--no-monitor", "--flags", "256", "--data", "0,20480"},
       "line=S_The Event file is large (20 MB)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"event-text"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = test::RunCommand(kQvdiag(), args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("html=<br />Event time: "), std::string::npos);
  }
  EXPECT_EQ(test::RunCommand(kQvdiag(), {"event-text", "--kind", "300"}).exitCode, 2);
  // Numbers that do not fit their field are refused, not cut.
  const std::vector<std::vector<std::string>> outOfRange = {
      {"--occurrences", "256"}, {"--severity", "-1"}, {"--severity", "300"},
      {"--flags", "4294967296"}, {"--value", "-5"},   {"--data", "1,4294967296"},
  };
  for (const auto& option : outOfRange) {
    const auto r = test::RunCommand(kQvdiag(), {"event-text", "--kind", "2", option[0], option[1]});
    EXPECT_EQ(r.exitCode, 2) << option[0] << " " << option[1];
    EXPECT_NE(r.err.find(" must be between "), std::string::npos) << r.err;
  }
  EXPECT_EQ(test::RunCommand(kQvdiag(), {"event-text", "--kind", "5", "--data", "2147483648,-1"}).exitCode, 0);
}

}  // namespace
}  // namespace qv
