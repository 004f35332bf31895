#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

class QvdiagCommit : public ::testing::Test {
 protected:
  std::string Db() const { return (folder.Path() / "net.ydb").string(); }
  std::string CommitFile() const { return (folder.Path() / "net_commit.bdat").string(); }
  test::TempFolder folder;
};

TEST_F(QvdiagCommit, WriteAccessPolicyDecides) {
  // New settings deny every sender until the list names it.
  auto r = Qvdiag({"commit", "--db", Db(), "--sender", "pc1", "--kind", "Merge"});
  EXPECT_EQ(r.out, "result=-4\n");
  EXPECT_EQ(r.err, "qvdiag commit: Could not commit data (the write-access list of the database does not let 'pc1' "
                   "commit)\n");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));

  r = Qvdiag({"commit", "--db", Db(), "--sender", "pc1", "--kind", "Merge", "--allow", "pc1", "--kept", "3",
              "--merged", "4"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "result=1\n");

  r = Qvdiag({"commit", "--db", Db(), "--sender", "pc1", "--kind", "portmap_0", "--policy", "allow", "--allow", "pc1",
              "--key", "80", "--name", "http"});
  EXPECT_EQ(r.out, "result=-4\n");
  r = Qvdiag({"commit", "--db", Db(), "--sender", "pc2", "--kind", "portmap_0", "--policy", "allow", "--allow", "pc1",
              "--key", "80", "--name", "http"});
  EXPECT_EQ(r.out, "result=1\n");

  r = Qvdiag({"commit-list", CommitFile()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "kind=Merge sender=pc1 n=12\nkind=PortMap_0 sender=pc2 n=36\nrecords=2 size=144\n");
}

TEST_F(QvdiagCommit, ListReportsADamagedTail) {
  auto r = Qvdiag({"commit", "--db", Db(), "--sender", "pc1", "--kind", "_EngineB", "--policy", "allow", "--hex",
                   "05 17"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  {
    std::ofstream out(CommitFile(), std::ios::binary | std::ios::app);
    out << std::string(30, '\x01');  // half a head
  }
  r = Qvdiag({"commit-list", CommitFile()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "kind=_EngineB sender=pc1 n=2\nrecords=1 size=80\ndamaged_at=50 damaged_bytes=30\n");
  EXPECT_NE(r.err.find("offset 50"), std::string::npos) << r.err;
}

// Zeros after the records (a page whose size reached the disk but not its
// bytes) are damage, never empty records.
TEST_F(QvdiagCommit, ListReportsAZeroTailAsDamage) {
  for (const char* hex : {"05 17", "06 18"}) {
    const auto r = Qvdiag({"commit", "--db", Db(), "--sender", "pc1", "--kind", "_EngineB", "--policy", "allow",
                           "--hex", hex});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  std::filesystem::resize_file(CommitFile(), 100 + 816);
  const auto r = Qvdiag({"commit-list", CommitFile()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "kind=_EngineB sender=pc1 n=2\nkind=_EngineB sender=pc1 n=2\nrecords=2 size=916\n"
            "damaged_at=100 damaged_bytes=816\n");
  EXPECT_EQ(r.err, "qvdiag commit-list: the file is damaged from offset 100 on (zeros where a record head belongs): "
                   "816 bytes are no records\n");
}

TEST_F(QvdiagCommit, BadInput) {
  EXPECT_EQ(Qvdiag({"commit", "--db", Db(), "--sender", "a", "--kind", "NoSuchKind"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"commit", "--db", Db(), "--kind", "Merge"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"commit", "--db", Db(), "--sender", "a", "--kind", "Merge", "--policy", "maybe"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"commit", "--db", Db(), "--sender", "a", "--kind", "Merge", "--hex", "abc"}).exitCode, 2);
  const auto r = Qvdiag({"commit-list", (folder.Path() / "missing.bdat").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.empty());
}

// Numbers that the record cannot carry are refused, never cut to the field.
TEST_F(QvdiagCommit, NumbersOutsideTheirFieldAreRefused) {
  const std::vector<std::string> portMap = {"commit", "--db", Db(), "--sender", "pc1", "--kind", "PortMap_0",
                                            "--policy", "allow", "--name", "svc"};
  const struct {
    std::vector<std::string> extra;
    const char* message;
  } refused[] = {
      {{"--key", "70000"}, "--key must be between 0 and 65535"},
      {{"--key", "-1"}, "--key must be between 0 and 65535"},
  };
  for (const auto& c : refused) {
    auto args = portMap;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = Qvdiag(args);
    EXPECT_EQ(r.exitCode, 2) << c.extra[1];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  auto r = Qvdiag({"commit", "--db", Db(), "--sender", "pc1", "--kind", "Merge", "--policy", "allow", "--kept",
                   "4294967297", "--merged", "1"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--kept must be between"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(CommitFile()));

  auto args = portMap;
  args.insert(args.end(), {"--key", "65535"});
  r = Qvdiag(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string bytes = test::ReadFile(CommitFile());
  ASSERT_EQ(bytes.size(), 48u + 36u);
  EXPECT_EQ(bytes.substr(48, 4), std::string("\xff\xff\x00\x00", 4));
}

// A named pipe, a device or a link at the commit path is refused at once by
// every command, with what it is.
TEST_F(QvdiagCommit, WhatIsNotARegularFileIsRefused) {
  ASSERT_EQ(::mkfifo(CommitFile().c_str(), 0660), 0);
  auto r = Qvdiag({"commit", "--db", Db(), "--sender", "pc1", "--kind", "Merge", "--policy", "allow"});
  EXPECT_EQ(r.out, "result=-2\n");
  EXPECT_NE(r.err.find("could not be opened: it is a named pipe"), std::string::npos) << r.err;
  r = Qvdiag({"commit-list", CommitFile()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("named pipe"), std::string::npos) << r.err;
  r = Qvdiag({"commit-list", "/dev/zero"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("device"), std::string::npos) << r.err;

  std::filesystem::remove(CommitFile());
  std::filesystem::create_symlink("/dev/zero", CommitFile());
  r = Qvdiag({"commit", "--db", Db(), "--sender", "pc1", "--kind", "Merge", "--policy", "allow"});
  EXPECT_EQ(r.out, "result=-2\n");
  EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
}

TEST_F(QvdiagCommit, AnUnopenableCommitFileSaysWhy) {
  const std::string db = (folder.Path() / (std::string(250, 'd') + ".ydb")).string();
  const auto r = Qvdiag({"commit", "--db", db, "--sender", "pc1", "--kind", "Merge", "--policy", "allow"});
  EXPECT_EQ(r.out, "result=-2\n");
  EXPECT_NE(r.err.find("Could not commit data ('"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("' could not be opened: File name too long)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qv
