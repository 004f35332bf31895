// Every help page the console can open exists: for each topic of the table
// that the openers take (a window cannot name a page outside it), the page
// lies in console/help and, as the same bytes, in "help" beside the built
// console; it passes the strict page check, has a title, and its links to
// other help files resolve. No page in the folder is left without a topic.
#include "console/framework/help_topics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/file_contents.h"
#include "tests/support/html_check.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

fs::path HelpSourceFolder() { return fs::path(QV_SOURCE_DIR) / "console" / "help"; }
fs::path HelpBuiltFolder() { return fs::path(QV_CONSOLE_BUILD_DIR) / "help"; }

// A link into the help folder: not an address, not an anchor of the page.
bool HelpLocalLink(const std::string& link) {
  return !link.empty() && link[0] != '#' && link.find("://") == std::string::npos && link.rfind("mailto:", 0) != 0;
}

TEST(HelpTopics, TableNamesEachPageOnceAndThePathBesideTheProgram) {
  std::set<std::string> pages;
  for (const HelpTopicInfo& info : HelpTopics()) {
    EXPECT_TRUE(pages.insert(std::string(info.page)).second) << info.page;
    EXPECT_EQ(HelpPageName(info.topic), info.page);
    EXPECT_FALSE(info.window.empty());
  }
  EXPECT_EQ(HelpPagePath("/opt/quorvantis", HelpTopic::kPingPort), fs::path("/opt/quorvantis/help/pingport.htm"));
  EXPECT_EQ(HelpPagePath("/opt/quorvantis/", HelpTopic::kDefault), fs::path("/opt/quorvantis/help/default.htm"));
}

TEST(HelpTopics, EveryPageShipsBesideTheConsoleAndIsValidHtml) {
  for (const HelpTopicInfo& info : HelpTopics()) {
    SCOPED_TRACE(std::string(info.page));
    const fs::path source = HelpPagePath(HelpSourceFolder().parent_path(), info.topic);
    const fs::path built = HelpPagePath(HelpBuiltFolder().parent_path(), info.topic);
    ASSERT_TRUE(fs::is_regular_file(source)) << source;
    ASSERT_TRUE(fs::is_regular_file(built)) << built << " (the build copies console/help beside the console)";
    const std::string page = test::ReadFile(built);
    EXPECT_EQ(page, test::ReadFile(source)) << "the built copy is stale";
    const test::HtmlCheck check = test::CheckHtml(page);
    EXPECT_TRUE(check.problems.empty()) << test::ProblemText(check);
    EXPECT_FALSE(check.title.empty());
    EXPECT_GT(check.text.size(), 400u) << "a page says what the window is for, its controls and its data";
    for (const std::string& link : check.links) {
      if (!HelpLocalLink(link)) continue;
      const std::string file = link.substr(0, link.find('#'));
      EXPECT_TRUE(fs::is_regular_file(HelpBuiltFolder() / file)) << link;
      EXPECT_EQ(file.find('/'), std::string::npos) << "links stay in the help folder: " << link;
    }
  }
}

TEST(HelpTopics, NoPageInTheFolderIsLeftWithoutATopic) {
  std::set<std::string> pages;
  for (const HelpTopicInfo& info : HelpTopics()) pages.insert(std::string(info.page) + ".htm");
  for (const fs::directory_entry& entry : fs::directory_iterator(HelpSourceFolder())) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".htm") { EXPECT_EQ(pages.count(name), 1u) << name << " is no topic's page"; }
  }
}

}  // namespace
}  // namespace qv
