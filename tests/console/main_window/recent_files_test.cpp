#include "console/main_window/recent_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

TEST(RecentFilesTest, WindowsFormPathsAreOneEntryLinuxPathsStayAsGiven) {
  std::vector<std::string> recent;
  EXPECT_EQ(AddRecentPath(recent, "C:\\Data\\Net.YDB"), 1);
  EXPECT_EQ(AddRecentPath(recent, "c:\\data\\net.ydb"), 0);
  EXPECT_EQ(AddRecentPath(recent, "\\\\Server\\Share\\A.ydb"), 1);
  EXPECT_EQ(AddRecentPath(recent, "/srv/Data/Net.ydb"), 1);
  EXPECT_EQ(AddRecentPath(recent, "/srv/data/net.ydb"), 1);  // another file on Linux
  EXPECT_EQ(AddRecentPath(recent, "/srv/Data/Net.ydb"), 0);
  EXPECT_EQ(AddRecentPath(recent, ""), -1);
  EXPECT_EQ(recent, (std::vector<std::string>{"c:\\data\\net.ydb", "\\\\server\\share\\a.ydb", "/srv/Data/Net.ydb",
                                              "/srv/data/net.ydb"}));
}

TEST(RecentFilesTest, TheEighthDatabasePushesTheOldestOut) {
  std::vector<std::string> recent;
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(AddRecentPath(recent, "/d/" + std::to_string(i) + ".ydb"), 1);
  ASSERT_EQ(recent.size(), 7u);
  EXPECT_EQ(recent.front(), "/d/2.ydb");
  EXPECT_EQ(recent.back(), "/d/8.ydb");
  EXPECT_EQ(AddRecentPath(recent, "/d/1.ydb"), 1);  // forgotten, so new again
  EXPECT_EQ(recent.front(), "/d/3.ydb");
}

TEST(RecentFilesTest, CaptionsAndLogSizes) {
  EXPECT_EQ(RecentCaption("/srv/Data/Net.ydb"), "Net.ydb (/srv/Data/Net.ydb)");
  EXPECT_EQ(RecentCaption("c:\\data\\net.ydb"), "net.ydb (c:\\data\\net.ydb)");
  EXPECT_EQ(RecentCaption("plain.ydb"), "plain.ydb (plain.ydb)");
  struct Case {
    uint64_t size;
    bool remote, asks;
  };
  const Case cases[] = {{8388608, false, false}, {8388609, false, true}, {2097152, true, false},
                        {2097153, true, true},   {0, true, false}};
  for (const Case& c : cases) EXPECT_EQ(LogFileNeedsConfirmation(c.size, c.remote), c.asks) << c.size;
  EXPECT_EQ(LogFileQuestion(13107200), "The file is 12.5 MB. Continue launch?");
  EXPECT_EQ(LogFileQuestion(8388609), "The file is 8192.0 KB. Continue launch?");
}

}  // namespace
}  // namespace qv
