#include "console/main_window/qt/main_window_copies.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data_folder.h"
#include "platform/date_time.h"
#include "platform/file_system.h"
#include "tests/support/console_service_fakes.h"
#include "tests/support/file_contents.h"
#include "tests/support/scoped_umask.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

class MainWindowCopiesTest : public ::testing::Test {
 protected:
  MainWindowCopiesTest() {
    services_.clock.SetNow(*DateTime::FromCivil({2026, 3, 4, 5, 6, 7}));
    bundle_ = services_.Bundle();
    TreeRowRecord row;
    row.caption = "<b>&\"x'";
    row.secondText = "Device error";
    row.strings = std::vector<std::string>{"disk low"};
    list_.AppendRow(TreeRowTree::kNoRow, row);
  }
  test::TempHome home_;
  test::RecordingServices services_;
  ConsoleServices bundle_;
  RowTree list_;
  const std::vector<std::string> headers_{"Type", "Device", "Event"};
};

TEST_F(MainWindowCopiesTest, TheClipboardGetsTheWholeListFramed) {
  CopyListToClipboard(bundle_, list_, headers_, "Events", "1 items. 1 shown");
  EXPECT_EQ(services_.clipboard.text,
            "\rEvents\r\rResult:\r\r<b>&\"x'\tDevice error\tdisk low\r\n1 items. 1 shown\r\r---------\r"
            "Quorvantis Server Monitoring copytime: 2026-03-04 05:06:07");
}

// The page goes to this console's own folder: a group member's link at
// "copy.html" in the shared data folder leads the write nowhere.
TEST_F(MainWindowCopiesTest, TheHtmlCopyGoesToAPrivateFolderEscapedAndNeverForMonitors) {
  EXPECT_FALSE(CopyListAsHtml(bundle_, MainPage::kMonitors, list_, headers_, "Quorvantis", "Monitors"));
  EXPECT_TRUE(services_.shell.opened.empty());

  test::TempFolder outside;
  std::ofstream(outside.Path() / "target") << "untouched";
  const std::filesystem::path shared = DataFolder() / "copy.html";
  std::filesystem::create_symlink(outside.Path() / "target", shared);
  ASSERT_EQ(::lchown(shared.c_str(), 65534, static_cast<gid_t>(-1)), 0);

  ASSERT_TRUE(CopyListAsHtml(bundle_, MainPage::kEvents, list_, headers_, "Quorvantis", "Events"));
  ASSERT_EQ(services_.shell.opened.size(), 1u);
  const std::string path = services_.shell.opened[0];
  EXPECT_EQ(std::filesystem::path(path).filename(), "copy.html");
  EXPECT_FALSE(PathBelowFolder(DataFolder().string(), path).has_value()) << path;
  EXPECT_EQ(test::PermissionBitsOf(path), 0600u);
  EXPECT_EQ(test::PermissionBitsOf(std::filesystem::path(path).parent_path()), 0700u);
  EXPECT_EQ(test::ReadFile(outside.Path() / "target"), "untouched");
  const std::string html = test::ReadFile(path);
  EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;x&#39;"), std::string::npos) << html;
  EXPECT_EQ(html.find("<b>&"), std::string::npos);
  EXPECT_NE(html.find("<caption>Result</caption>"), std::string::npos);
}

}  // namespace
}  // namespace qv
