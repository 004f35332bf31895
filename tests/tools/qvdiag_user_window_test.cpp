// qvdiag user-window, user-timeline and user-account over a database that
// ydb-create writes with daily history (--tracking): every head names a
// user and is chained through that user's link, as the engine stores it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Field;
using test::Qvdiag;
using test::LinesOf;
using test::HasLine;

class QvdiagUserWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = (home_.Path() / "net.ydb").string();
    const auto r = Qvdiag({"ydb-create", db_, "--devices", "4", "--users", "3", "--domains", "0", "--tracking", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  test::TempHome home_;
  std::string db_;
};

TEST_F(QvdiagUserWindow, TheFrameTheOverviewAndTheUsageLists) {
  auto r = Qvdiag({"user-window", db_, "user1", "--order", "4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "result=")[0], "result=1 status=0 page=1201");
  EXPECT_TRUE(HasLine(r.out, "index depth=1 tag=100 caption=Details"));
  EXPECT_TRUE(HasLine(r.out, "label=Info_Domain colour=0000FF text=[Local]"));
  EXPECT_TRUE(HasLine(r.out, "row depth=0 flags=0x1001 key=Per user logs value="));
  // Today user1 is on devices 1 and 4; it used all four.
  EXPECT_EQ(LinesOf(r.out, "usage root=current").size(), 2u);
  EXPECT_TRUE(HasLine(r.out, "usage root=used id=1 flags=0x0100 caption=device1 [Logged in]"));
  EXPECT_EQ(LinesOf(r.out, "usage root=used").size(), 4u);
  // Command 3 names no page here: the first page stays.
  r = Qvdiag({"user-window", db_, "user1", "--order", "3"});
  EXPECT_EQ(LinesOf(r.out, "result=")[0], "result=1 status=0 page=1");
  // A device's name: the window closes.
  r = Qvdiag({"user-window", db_, "device1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "result=")[0], "result=0 status=-1 page=0");
  EXPECT_TRUE(LinesOf(r.out, "label=").empty());
  EXPECT_EQ(Qvdiag({"user-window", db_, "user1", "--order", "5"}).exitCode, 2);
}

TEST_F(QvdiagUserWindow, TheTimelineFollowsTheUsersChain) {
  const auto r = Qvdiag({"user-timeline", db_, "user1", "--from", "2000-01-01"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "device ").size(), 4u);
  EXPECT_TRUE(HasLine(r.out, "device id=1 flags=0x1101 caption=device1"));
  EXPECT_EQ(Field(r.out, "error"), "0");
  // Every head that names user1 is read once: four of the twelve.
  EXPECT_EQ(Field(r.out, "reads"), "4");
  EXPECT_EQ(LinesOf(r.out, "total ").size(), 4u);
}

TEST_F(QvdiagUserWindow, ALocalUserWithoutAccountFacts) {
  const auto r = Qvdiag({"user-account", db_, "user1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "result"), "0");
  EXPECT_TRUE(HasLine(r.out, "text=Directory information not available"));
}

}  // namespace
}  // namespace qv
