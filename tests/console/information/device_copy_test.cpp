// "Copy table" of the device window: the Tag's choice, the text body, and
// an HTML page whose texts from the database cannot break it (parsed back
// with libxml2's HTML parser).
#include "console/information/device_copy.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/base/text_tools.h"
#include "common/presentation/html_engine.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

const std::string kHostile = "<b>&\"x'";

// The texts of every element named `tag`, in document order.
void Collect(xmlNode* node, const char* tag, std::vector<std::string>& texts) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(n->name)) == tag) {
      xmlChar* content = xmlNodeGetContent(n);
      texts.emplace_back(reinterpret_cast<const char*>(content));
      xmlFree(content);
    }
    Collect(n->children, tag, texts);
  }
}

TEST(DeviceCopy, TheTagChoosesTableAndMode) {
  EXPECT_EQ(DeviceCopyChoiceOfTag(101, false).table, kCopyAudit);
  EXPECT_TRUE(DeviceCopyChoiceOfTag(101, false).clipboard);
  EXPECT_EQ(DeviceCopyChoiceOfTag(4, false).table, kCopyNotifications);
  EXPECT_FALSE(DeviceCopyChoiceOfTag(4, false).clipboard);
  EXPECT_EQ(DeviceCopyChoiceOfTag(0, true).table, kCopyDetails) << "the Details page copies its own list";
  EXPECT_TRUE(DeviceCopyChoiceOfTag(100, true).clipboard);
}

TEST(DeviceCopy, AnHtmlPageKeepsHostileTextsAsText) {
  test::TempFolder folder;
  RowTree tree;
  TreeRowRecord row;
  row.caption = kHostile;
  row.secondText = "</table><script>x</script>";
  tree.AppendRow(TreeRowTree::kNoRow, row);
  DeviceCopyRequest request;
  request.table = kCopyTrack;
  request.displayName = kHostile;
  request.legend = "Timeline - From " + kHostile;
  request.fromDate = "2026-03-01";
  request.toDate = "2026-03-20";
  request.differential = true;
  request.tree = &tree;
  request.headers = {"Key", "Value"};

  HTMLEngine html;
  const std::string file = (folder.Path() / kDeviceCopyFile).string();
  ASSERT_GT(html.Open(file, TextTools::EscapeHtml(DeviceCopyTitle(kHostile)), true, ""), 0);
  html.WriteLine(DeviceCopyBody(html, request), false);
  ASSERT_EQ(html.Close(false), HTMLEngine::kDone);

  htmlDocPtr doc = htmlReadFile(file.c_str(), "UTF-8", HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  std::vector<std::string> titles, scripts, cells, legends, bolds;
  Collect(xmlDocGetRootElement(doc), "title", titles);
  Collect(xmlDocGetRootElement(doc), "script", scripts);
  Collect(xmlDocGetRootElement(doc), "td", cells);
  Collect(xmlDocGetRootElement(doc), "legend", legends);
  Collect(xmlDocGetRootElement(doc), "b", bolds);
  xmlFreeDoc(doc);
  ASSERT_EQ(titles.size(), 1u);
  const std::string title = "Device Information - " + kHostile;
  ASSERT_GE(titles[0].size(), title.size());
  EXPECT_EQ(titles[0].substr(titles[0].size() - title.size()), title);
  EXPECT_TRUE(scripts.empty());
  EXPECT_TRUE(bolds.empty()) << "no text became a tag";
  ASSERT_EQ(legends.size(), 1u);
  EXPECT_EQ(legends[0], request.legend);
  ASSERT_GE(cells.size(), 2u);
  EXPECT_NE(cells[cells.size() - 2].find(kHostile), std::string::npos);
  EXPECT_EQ(cells.back(), "</table><script>x</script>");
}

TEST(DeviceCopy, TheClipboardTextHoldsTheHeadingFiltersAndAnEmptyList) {
  HTMLEngine html;
  html.ClipboardMode = true;
  DeviceCopyRequest request;
  request.table = kCopyAudit;
  request.displayName = "pc-01";
  request.fromDate = "2026-03-01";
  request.toDate = "now";
  request.headers = {"Key", "Value"};
  const std::string body = DeviceCopyBody(html, request);
  EXPECT_EQ(body.rfind("pc-01\r", 0), 0u) << body;
  EXPECT_NE(body.find("Audit\r"), std::string::npos);
  EXPECT_NE(body.find("Show since: 2026-03-01 to now"), std::string::npos) << body;
  EXPECT_EQ(body.find('<'), std::string::npos) << body;
}

// The user window's copy: its own section titles and legends, and its
// timeline filter line without the device's differential mark.
TEST(DeviceCopy, TheUserWindowsSectionsAndLegends) {
  const struct {
    int table;
    const char* section;
    const char* legend;
  } cases[] = {{kCopyTrack, "Track", "Timeline. 2 out of 2 records shown"},
               {kCopyAccount, "Account information", "Information"},
               {kCopyMonitors, "Monitors and responses", "Monitors and responses"},
               {kCopyDetails, "Information", "Information"},
               {kCopyNotifications, "Notifications", "Notifications"}};
  HTMLEngine html;
  html.ClipboardMode = true;
  for (const auto& c : cases) {
    DeviceCopyRequest request;
    request.window = CopyWindow::kUser;
    request.table = c.table;
    request.displayName = "Anna Berg (anna)";
    request.legend = "Timeline. 2 out of 2 records shown";
    request.fromDate = "2026-03-01";
    request.toDate = "2026-03-20";
    request.differential = true;
    request.headers = UserCopyHeaders(c.table);
    const std::string body = DeviceCopyBody(html, request);
    EXPECT_EQ(body.rfind("Anna Berg (anna)\r", 0), 0u) << body;
    EXPECT_NE(body.find(std::string("\r") + c.section + "\r"), std::string::npos) << c.table << ": " << body;
    EXPECT_NE(body.find(std::string(c.legend) + "\r"), std::string::npos) << c.table << ": " << body;
    EXPECT_EQ(body.find("Differential"), std::string::npos) << body;
    EXPECT_EQ(body.find("Show (from -> to): 2026-03-01 to 2026-03-20\r") != std::string::npos, c.table == kCopyTrack)
        << body;
  }
  EXPECT_EQ(UserCopyTitle("anna"), "User Information - anna");
  EXPECT_EQ(UserCopyHeaders(kCopyTrack), (std::vector<std::string>{"Device", "From", "To"}));
}

}  // namespace
}  // namespace qv
