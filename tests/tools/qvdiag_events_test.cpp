#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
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

TEST(QvdiagEvents, CommitApplyRefusesANameTheListCannotHold) {
  test::TempHome home;
  const auto db = home.Path() / "net.ydb";
  Append(home.Path() / "net_commit.bdat", Record("Monitor", "pc1", Monitor(5, 2, 1)));
  const std::string longName(33, 'x');
  auto r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string(), "--policy", "deny", "--allow", longName});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--allow takes names of at most 32 bytes: " + longName), std::string::npos) << r.err;
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string(), "--policy", "deny", "--allow",
                                   std::string(32, 'x')});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A named pipe at the commit path neither hangs the applier nor stops a
// mount; a commit file too large to read is left out and the mount goes on.
TEST(QvdiagEvents, CommitApplyGoesOnWithoutAFileItCannotRead) {
  test::TempHome home;
  const auto db = home.Path() / "net.ydb";
  const auto commit = home.Path() / "net_commit.bdat";
  ASSERT_EQ(::mkfifo(commit.c_str(), 0660), 0);
  auto r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("result=0 "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("it is a named pipe"), std::string::npos) << r.err;

  r = test::RunCommand(kQvdiag(), {"ydb-create", db.string(), "--devices", "2", "--users", "1", "--monitors", "0",
                                   "--responses", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string(), "--mounted"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("result=0 "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("it is a named pipe"), std::string::npos) << r.err;

  std::filesystem::remove(commit);
  test::WriteFile(commit, "");
  std::error_code error;
  std::filesystem::resize_file(commit, std::uint64_t{100} << 30, error);
  if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string(), "--mounted"});
  EXPECT_NE(r.out.find("result=251 "), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.err.find("mounted without it"), std::string::npos) << r.err;
  r = test::RunCommand(kQvdiag(), {"commit-apply", "--db", db.string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("result=251 "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("more than the 1073741824"), std::string::npos) << r.err;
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
