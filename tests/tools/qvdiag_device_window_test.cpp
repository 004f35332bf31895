// qvdiag device-window and device-timeline over databases that ydb-create
// writes with daily history (--tracking) and varied device values (--fill),
// mounted by the console's settings object on its mount thread.
#include <gtest/gtest.h>

#include <algorithm>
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

class QvdiagDeviceWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = (home_.Path() / "net.ydb").string();
    const auto r = Qvdiag({"ydb-create", db_, "--devices", "4", "--users", "3", "--domains", "0", "--tracking", "3",
                           "--fill"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  test::TempHome home_;
  std::string db_;
};

TEST_F(QvdiagDeviceWindow, TheFrameTheOverviewAndTheDetails) {
  auto r = Qvdiag({"device-window", db_, "device2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "result=")[0], "result=1 status=0 caption=device2 page=Overview");
  EXPECT_TRUE(HasLine(r.out, "index depth=0 caption=Overview tag=0"));
  EXPECT_TRUE(HasLine(r.out, "index depth=1 caption=Usage tracking tag=10"));
  EXPECT_TRUE(HasLine(r.out, "menu=Explore/Name letters=26"));
  EXPECT_TRUE(HasLine(r.out, "menu=Explore/IPv4 address letters=26"));
  // Device 2 (index 1) is on user (1 + 3) mod 3 = user2 today.
  EXPECT_EQ(LinesOf(r.out, "user "), (std::vector<std::string>{"user item=user2 [Local user] [Current user]"}));
  EXPECT_TRUE(HasLine(r.out, "label=DeviceName colour=000000 text=device2"));
  EXPECT_TRUE(HasLine(r.out, "label=Info_Main colour=808080 text=No information")) << "no audit";
  EXPECT_TRUE(HasLine(r.out, "label=Sys_User colour=000000 text=user2 [Local user]"));
  EXPECT_NE(Field(r.out, "icons").find("DeviceUp"), std::string::npos);
  EXPECT_TRUE(HasLine(r.out, "row depth=1 flags=0x0000 key=Tracking entries value=6"));
  EXPECT_TRUE(HasLine(r.out, "row depth=0 flags=0x1001 key=Per device logs value="));

  // --restricted: the console may not commit and the Notes page is gone.
  r = Qvdiag({"device-window", db_, "device2", "--restricted", "--order", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "result=")[0], "result=1 status=0 caption=device2 page=Monitors");
  EXPECT_FALSE(HasLine(r.out, "index depth=1 caption=Notes tag=1402"));
  // A user's name: the window closes without showing anything.
  r = Qvdiag({"device-window", db_, "user1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "result=")[0], "result=0 status=-1 caption=Device information page=");
  EXPECT_TRUE(LinesOf(r.out, "label=").empty());

  EXPECT_EQ(Qvdiag({"device-window", db_, "nosuch"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"device-window", db_, "device2", "--order", "5"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"device-window", db_}).exitCode, 2);
}

TEST_F(QvdiagDeviceWindow, TheTimelineOfDailyChanges) {
  auto r = Qvdiag({"device-timeline", db_, "device2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> entries;
  for (const std::string& line : LinesOf(r.out, "row depth=0 ")) entries.push_back(line);
  ASSERT_EQ(entries.size(), 4u) << r.out;
  EXPECT_NE(entries.front().find(" to now value="), std::string::npos) << entries.front();
  EXPECT_NE(entries.back().find(" [First record] value="), std::string::npos) << entries.back();
  EXPECT_EQ(LinesOf(r.out, "status="), (std::vector<std::string>{"status=4 entries shown"}));
  EXPECT_EQ(Field(r.out, "reads"), "6");
  EXPECT_EQ(LinesOf(r.out, "date ").size(), 4u);
  EXPECT_EQ(LinesOf(r.out, "box=Timeline - From ").size(), 1u);

  // Differential: the oldest entry lists every row, the others only what
  // changed each day (the user, the address, the ping's attempts and the
  // memory), underlined.
  r = Qvdiag({"device-timeline", db_, "device2", "--differential"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> marked = LinesOf(r.out, "row depth=1 flags=0x0004 ");
  EXPECT_EQ(marked.size(), 12u) << r.out;
  for (const char* caption : {"User", "IP address", "Ping", "Memory"}) {
    EXPECT_EQ(std::count_if(marked.begin(), marked.end(),
                            [caption](const std::string& l) { return l.find(std::string("caption=") + caption + " ") != std::string::npos; }),
              3)
        << caption;
  }

  // A filter start after the history reads only what reaches past it;
  // widening it reads only the heads missing.
  r = Qvdiag({"device-timeline", db_, "device2", "--from", "2100-01-01", "--widen", "2000-01-01"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> reads = LinesOf(r.out, "reads=");
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0], "reads=0");
  EXPECT_EQ(reads[1], "reads=6");
  EXPECT_EQ(LinesOf(r.out, "status="), (std::vector<std::string>{"status=1 entries shown", "status=4 entries shown"}));

  EXPECT_EQ(Qvdiag({"device-timeline", db_, "user1"}).exitCode, 1);
  EXPECT_EQ(Qvdiag({"device-timeline", db_, "device2", "--from", "soon"}).exitCode, 2);
}

}  // namespace
}  // namespace qv
