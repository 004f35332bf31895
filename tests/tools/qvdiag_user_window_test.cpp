// qvdiag user-window, user-timeline and user-account over a database that
// ydb-create writes with daily history (--tracking): every head names a
// user and is chained through that user's link, as the engine stores it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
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

// "Copy table" headless: the text with its breaks as "|", the timeline's
// dates "yyyy-mm-dd", the page written where asked, a table out of range.
TEST_F(QvdiagUserWindow, UserCopyWritesTheTextOrThePage) {
  const auto textOf = [](const std::string& out) {
    const std::vector<std::string> lines = LinesOf(out, "text=");
    return lines.size() == 1 ? lines[0].substr(5) : std::string();
  };
  auto r = Qvdiag({"user-copy", db_, "user1", "--table", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string text = textOf(r.out);
  EXPECT_EQ(text.find("%0D"), std::string::npos) << text;
  EXPECT_NE(text.find("||Track|"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Show \(from -> to\): \d{4}-\d{2}-\d{2} to \d{4}-\d{2}-\d{2}\|)")))
      << text;
  EXPECT_NE(text.find("|device1%09"), std::string::npos) << text;

  r = Qvdiag({"user-copy", db_, "user1", "--table", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  text = textOf(r.out);
  EXPECT_NE(text.find("user1||Information||Information|"), std::string::npos) << text;
  EXPECT_NE(text.find("Per user logs"), std::string::npos) << text;

  const std::string page = (home_.Path() / "copy_user.html").string();
  r = Qvdiag({"user-copy", db_, "user1", "--table", "1", "--html", page});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Field(r.out, "html"), page);
  std::ifstream in(page);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("User Information - user1"), std::string::npos) << html;
  EXPECT_NE(html.find("Account information</div>"), std::string::npos) << html;
  EXPECT_NE(html.find("<legend>Information</legend>"), std::string::npos) << html;

  EXPECT_EQ(Qvdiag({"user-copy", db_, "user1", "--table", "5"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"user-copy", db_, "user1"}).exitCode, 2);
  EXPECT_NE(Qvdiag({"user-copy", db_, "nobody", "--table", "0"}).exitCode, 0);
}

}  // namespace
}  // namespace qv
