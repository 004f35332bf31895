// qvdiag user-apply, user-assign and merge-candidates over a database that
// ydb-create writes, with the service settings in the data folder's
// registry: the records each command sends, read back by commit-list, and
// what a refused commit leaves.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

class QvdiagUserEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = (home_.Path() / "net.ydb").string();
    commits_ = (home_.Path() / "net_commit.bdat").string();
    auto r = Qvdiag({"ydb-create", db_, "--devices", "2", "--users", "3", "--domains", "1", "--fill"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Qvdiag({"reg", "set", "\\Software\\KX Software\\Quorvantis Pro\\Service", "DatabaseName", "s:net",
                "DatabaseDir", "s:" + home_.Path().string() + "/"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  test::TempHome home_;
  std::string db_;
  std::string commits_;
};

TEST_F(QvdiagUserEdit, ApplyAndTheMenuCommandsSendTheirRecords) {
  auto r = Qvdiag({"user-apply", db_, "user1", "--policy", "allow", "--set", "Login_Count=5"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result=1\npost group=0 command=19\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("DD_Values2"), std::string::npos) << "the assignee did not change";
  EXPECT_NE(r.out.find("status=User settings updated closed=0\n"), std::string::npos) << r.out;
  r = Qvdiag({"commit-list", commits_, "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("  changeRequest=0x00020005\n"), std::string::npos) << r.out;

  // Into the created domain (id 1): the record, then the domain request.
  r = Qvdiag({"user-apply", db_, "user1", "--policy", "allow", "--domain", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result=1\ncommit kind=DD_Values n=364 result=2\n"),
            std::string::npos)
      << r.out;
  r = Qvdiag({"commit-list", commits_, "--decode"});
  EXPECT_NE(r.out.find("  changeRequest=0x00030001\n"), std::string::npos) << r.out;

  r = Qvdiag({"user-apply", db_, "user1", "--policy", "allow", "--merge", "user2"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=Merge n=12 result=1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("closed=1\n"), std::string::npos) << r.out;

  r = Qvdiag({"user-apply", db_, "user2", "--policy", "allow", "--delete"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("box caption=Quorvantis text=user2%0A%0ADo you really want to delete this user?"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("closed=1\n"), std::string::npos) << r.out;

  EXPECT_EQ(Qvdiag({"user-apply", db_, "user1", "--delete", "--lock", "1"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"user-apply", db_, "user1", "--set", "Login_Count=65536"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"user-apply", db_, "nosuch"}).exitCode, 1);
}

TEST_F(QvdiagUserEdit, ARefusedCommitIsReportedNotShownAsDone) {
  // A new database's write-access list lets no console commit.
  const auto r = Qvdiag({"user-apply", db_, "user1", "--lock", "1"});
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Values n=364 result=-4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("status=Write failure!: -4: the write-access list of the database does not let '"), std::string::npos) << r.out;
}

TEST_F(QvdiagUserEdit, AssignmentAndMergeCandidates) {
  auto r = Qvdiag({"user-assign", db_, "user1", "--policy", "allow", "--monitors", "--ids", ""});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("commit kind=DD_Monitor n=196 result=1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("window=committed"), std::string::npos) << r.out;
  EXPECT_EQ(Qvdiag({"user-assign", db_, "user1", "--ids", "1"}).exitCode, 2);

  r = Qvdiag({"merge-candidates", db_, "user1"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("caption=Merge Users "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("caption=user1 "), std::string::npos) << "never the master itself" << r.out;
  r = Qvdiag({"merge-candidates", db_, "--domain", "-2"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("caption=Merge domains "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("candidate id=-1 "), std::string::npos) << r.out;
  EXPECT_EQ(Qvdiag({"merge-candidates", db_, "--domain", "99"}).exitCode, 1);
}

}  // namespace
}  // namespace qv
