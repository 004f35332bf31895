// The help opener answers where the user looks: a page the desktop opened
// says nothing more; one it could not show, for want of a program or of the
// page, is said in a box that names the page's path.
#include "console/framework/help_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console/framework/help_topics.h"
#include "tests/support/console_service_fakes.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(HelpPageTest, APageTheDesktopCannotShowIsSaidWithItsPath) {
  const fs::path built = fs::path(QV_CONSOLE_BUILD_DIR);
  const std::string page = HelpPagePath(built, HelpTopic::kDevice).string();
  test::RecordingShell shell;
  test::RecordingMessages messages;

  EXPECT_TRUE(OpenHelpPage(&shell, &messages, HelpTopic::kDevice, built));
  ASSERT_EQ(shell.opened.size(), 1u);
  EXPECT_EQ(shell.opened.back(), page);
  EXPECT_TRUE(messages.shown.empty()) << "an opened page needs no word";

  struct Case {
    const char* what;
    bool shell;
    fs::path folder;
    const char* says;
  };
  const Case cases[] = {
      {"no program for web pages", true, built, "no program to show web pages is installed"},
      {"no desktop at all", false, built, "no program to show web pages is installed"},
      {"the page is missing", true, built / "nowhere", "does not exist"},
  };
  shell.answer = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.shown.clear();
    EXPECT_FALSE(OpenHelpPage(c.shell ? &shell : nullptr, &messages, HelpTopic::kDevice, c.folder));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find(c.says), std::string::npos) << messages.shown[0].text;
    EXPECT_NE(messages.shown[0].text.find(HelpPagePath(c.folder, HelpTopic::kDevice).string()), std::string::npos);
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  }
  EXPECT_FALSE(OpenHelpPage(&shell, nullptr, HelpTopic::kDevice, built)) << "without a box service: no word, no crash";
}

}  // namespace
}  // namespace qv
