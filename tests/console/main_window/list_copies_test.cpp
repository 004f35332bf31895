#include "console/main_window/list_copies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/presentation/html_engine.h"
#include "platform/date_time.h"
#include "tests/support/file_contents.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

class RecordingOpener : public DocumentOpener {
 public:
  void OpenDocument(const std::string& path) override { opened.push_back(path); }
  std::vector<std::string> opened;
};

class ListCopiesTest : public ::testing::Test {
 protected:
  ListCopiesTest() : clock_(*DateTime::FromCivil({2026, 3, 4, 5, 6, 7})) {}
  test::ManualClock clock_;
};

TEST_F(ListCopiesTest, TheClipboardTextFramesTheListWithCaptionStatusAndFooter) {
  EXPECT_EQ(MainListClipboardText("Monitors", "Disk C\tOk\r\n", "3 monitors", clock_),
            "\rMonitors\r\rResult:\r\rDisk C\tOk\r\n3 monitors\r\r---------\r"
            "Quorvantis Server Monitoring copytime: 2026-03-04 05:06:07");
}

TEST_F(ListCopiesTest, TheHtmlPageEscapesTheCaptions) {
  test::TempFolder folder;
  const std::string path = (folder.Path() / "copy.html").string();
  RecordingOpener opener;
  HTMLEngine engine(clock_, &opener);
  ASSERT_EQ(WriteMainListPage(engine, path, "Quorvantis <b>&\"x'", "Devices of <b>&\"x'", "<table>rows</table>"), 1);
  EXPECT_EQ(opener.opened, std::vector<std::string>{path});
  const std::string html = test::ReadFile(path);
  EXPECT_NE(html.find("| Quorvantis &lt;b&gt;&amp;&quot;x&#39;</title>"), std::string::npos) << html;
  EXPECT_NE(html.find(">Devices of &lt;b&gt;&amp;&quot;x&#39;</div>"), std::string::npos) << html;
  EXPECT_NE(html.find("<table>rows</table>"), std::string::npos);
  EXPECT_EQ(html.find("<b>&"), std::string::npos);

  HTMLEngine failing(clock_, &opener);
  EXPECT_EQ(WriteMainListPage(failing, "/nonexistent-folder/copy.html", "c", "p", ""), HTMLEngine::kCannotCreate);
  EXPECT_EQ(opener.opened.size(), 1u);
}

TEST_F(ListCopiesTest, StatusCopiesNeverPileUpClipboardPrefixes) {
  const std::string once = StatusClipboardText("  12 devices. ");
  EXPECT_EQ(once, "12 devices.");
  // What the status bar shows after a copy, copied again.
  EXPECT_EQ(StatusClipboardText("Clipboard: " + once), once);
  EXPECT_EQ(StatusClipboardText("Clipboard: Clipboard: "), "");
}

TEST_F(ListCopiesTest, OnlyCtrlCCopiesACell) {
  EXPECT_TRUE(IsCopyCellKey('C', true, false, false));
  EXPECT_FALSE(IsCopyCellKey('C', true, true, false));  // Ctrl+Shift+C
  EXPECT_FALSE(IsCopyCellKey('C', true, false, true));
  EXPECT_FALSE(IsCopyCellKey('C', false, false, false));
  EXPECT_FALSE(IsCopyCellKey('V', true, false, false));
}

}  // namespace
}  // namespace qv
