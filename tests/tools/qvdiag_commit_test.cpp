#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

TEST_F(QvdiagCommit, BadInput) {
  EXPECT_EQ(Qvdiag({"commit", "--db", Db(), "--sender", "a", "--kind", "NoSuchKind"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"commit", "--db", Db(), "--kind", "Merge"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"commit", "--db", Db(), "--sender", "a", "--kind", "Merge", "--policy", "maybe"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"commit", "--db", Db(), "--sender", "a", "--kind", "Merge", "--hex", "abc"}).exitCode, 2);
  const auto r = Qvdiag({"commit-list", (folder.Path() / "missing.bdat").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
}  // namespace qv
