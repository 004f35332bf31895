// The network search's copies: the text form's markers and the kind's
// lines, and the HTML form escaping every field text and result cell, so a
// name from a scanned machine cannot add markup.
#include "console/tools/network_search_copy.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(NetworkSearchCopy, TextFormHoldsSetupOptionsAndResults) {
  RowTree tree;
  TreeRowRecord device;
  device.caption = "finder (1 items)";
  const auto row = tree.AppendRow(TreeRowTree::kNoRow, device);
  TreeRowRecord result;
  result.caption = "finder";
  result.strings = std::vector<std::string>{"Print Spooler", "Spooler", "Running"};
  tree.AppendRow(row, result);

  NetworkSearchFields fields{.serviceName = "Spool*", .serviceState = "Running"};
  fields.wql = "TagId = 0";
  const std::string text = NetworkSearchCopy(SearchKind::kService, fields, "finder", "Find Service", tree, false);
  EXPECT_EQ(text.rfind("\rFind Service\rSetup: \r\tComputer filter: finder\r\rSearch options: \r---------\r", 0), 0u)
      << text;
  EXPECT_NE(text.find("Name         : Spool*\rState        : Running\r"), std::string::npos);
  EXPECT_NE(text.find("WQL : TagId = 0\r---------\r\rResult: \r\r"), std::string::npos);
  EXPECT_NE(text.find("finder (1 items)"), std::string::npos);
  EXPECT_NE(text.find("Print Spooler\tSpooler\tRunning"), std::string::npos) << text;

  NetworkSearchFields files{.fileName = "a", .includeSize = true, .sizeAbove = false, .sizeText = "2",
                            .sizeUnit = 3, .excludeDirectories = true};
  const std::string file = NetworkSearchCopy(SearchKind::kFile, files, "pc*", "Find File", tree, false);
  EXPECT_NE(file.find("Filesize below 2GB\rExclude directories\r"), std::string::npos) << file;
}

TEST(NetworkSearchCopy, HtmlFormEscapesEveryText) {
  RowTree tree;
  TreeRowRecord device;
  device.caption = "pc<1>";
  const auto row = tree.AppendRow(TreeRowTree::kNoRow, device);
  TreeRowRecord result;
  result.strings = std::vector<std::string>{"<script>x</script>", "d&d", "OK"};
  tree.AppendRow(row, result);
  NetworkSearchFields fields{.shareName = "<b>", .limitShareTypes = true};
  fields.shareTypes[1] = true;
  fields.wql = "Name <> \"<i>\"";
  const std::string html = NetworkSearchCopy(SearchKind::kShare, fields, "a&b", "Find Share", tree, true);
  EXPECT_EQ(html.rfind("<ul><b>Setup</b><br>&nbsp;&nbsp;&nbsp;&nbsp;Computer filter: a&amp;b<br>", 0), 0u) << html;
  EXPECT_NE(html.find("Name        : &lt;b&gt;<br>"), std::string::npos);
  EXPECT_NE(html.find("<b>Limit to these share types</b><br>&nbsp;&nbsp;&nbsp;&nbsp;Print Queue<br>"),
            std::string::npos);
  EXPECT_NE(html.find("WQL : Name &lt;&gt; &quot;&lt;i&gt;&quot;<br>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("pc<1>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 5), "</ul>");
}

}  // namespace
}  // namespace qv
