#include "console/information/graph_data_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/presentation/graph_engine.h"
#include "common/presentation/html_engine.h"
#include "platform/date_time.h"
#include "tests/support/file_contents.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_home.h"

#include <algorithm>

namespace qv {
namespace {

class RecordingOpener : public DocumentOpener {
 public:
  void OpenDocument(const std::string& path) override { opened.push_back(path); }
  std::vector<std::string> opened;
};

GraphEngine Series(const std::string& name, const std::vector<std::pair<double, double>>& points) {
  GraphEngine g;
  g.SetName(name);
  g.SetDecimals(1);
  for (const auto& [x, y] : points) g.AddPoint(x, y);
  g.SortPoints();
  g.SetPointRange(0, 0);
  g.SetVisible(true);
  return g;
}

class GraphDataCopyTest : public ::testing::Test {
 protected:
  GraphDataCopyTest() : clock_(*DateTime::FromCivil({2026, 3, 4, 5, 6, 7})) {}
  test::ManualClock clock_;
};

TEST_F(GraphDataCopyTest, ThePlainCopyUsesBareCarriageReturnsAndDefaultHeads) {
  GraphEngine load = Series("Load", {{1, 5}, {2, 9}});
  load.SetYCaption("Percent");
  GraphEngine hidden = Series("Hidden", {{1, 1}});
  hidden.SetVisible(false);
  GraphEngine* graphs[] = {&load, &hidden};
  const std::string text = GraphDataText(graphs, load, "Trend", clock_);
  EXPECT_EQ(text,
            "\rVisualization: Trend\r"
            "Graph information: \r\r"
            "\tLoad: \r"
            "\rX\tPercent\r"
            "1.0\t5.0\r2.0\t9.0\r"
            "\r\r"
            "\r---------\rQuorvantis Server Monitoring copytime: 2026-03-04 05:06:07");
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST_F(GraphDataCopyTest, RowsCoverOnlyTheVisibleRangeInTheCurrentGraphsFormats) {
  GraphEngine load = Series("Load", {{1, 5}, {2, 9}, {3, 7}});
  load.SetViewWindow(1.5, 3.5, 0.0, 0.0);
  GraphEngine formats = Series("Formats", {});
  formats.SetDecimals(3);
  GraphEngine* graphs[] = {&load};
  const std::string text = GraphDataText(graphs, formats, "w", clock_);
  EXPECT_NE(text.find("\r2.000\t9.000\r3.000\t7.000\r\r\r"), std::string::npos) << text;
  EXPECT_EQ(text.find("1.000"), std::string::npos);
}

TEST_F(GraphDataCopyTest, TheHtmlPageEscapesEveryOutsideText) {
  test::TempFolder folder;
  const std::string path = (folder.Path() / "copy.html").string();
  GraphEngine g = Series("<b>&\"x'", {{1, 5}});
  g.SetXCaption("<i>t</i>");
  g.SetValueFormatKind(GraphEngine::kFormatLabel);
  g.EnsureValueLabels() = {"<script>", "x"};
  g.MutablePoints()[0].y = 0;
  GraphEngine* graphs[] = {&g};
  RecordingOpener opener;
  HTMLEngine engine(clock_, &opener);
  ASSERT_EQ(WriteGraphDataPage(engine, path, graphs, g, "<img src=x onerror=alert(1)>", clock_), 1);
  ASSERT_EQ(opener.opened, std::vector<std::string>{path});
  const std::string html = test::ReadFile(path);
  EXPECT_NE(html.find("Visualization: &lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_NE(html.find("<b>&lt;b&gt;&amp;&quot;x&#39;</b><br>"), std::string::npos);
  EXPECT_NE(html.find("<td><b>&lt;i&gt;t&lt;/i&gt;</b></td><td><b>Y</b></td>"), std::string::npos);
  EXPECT_NE(html.find("<td>&lt;script&gt;</td>"), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_NE(html.find("<ul><b>Graph information</b><br><br>&nbsp;&nbsp;&nbsp;&nbsp;"), std::string::npos);
  EXPECT_NE(html.find("</table><br><br></ul>"), std::string::npos);
  EXPECT_NE(html.find("<hr width=200px align=left>Quorvantis Server Monitoring copytime: 2026-03-04 05:06:07"),
            std::string::npos);
}

TEST_F(GraphDataCopyTest, APageThatCannotBeCreatedWritesNothing) {
  GraphEngine g = Series("Load", {{1, 5}});
  GraphEngine* graphs[] = {&g};
  RecordingOpener opener;
  HTMLEngine engine(clock_, &opener);
  EXPECT_EQ(WriteGraphDataPage(engine, "/nonexistent-folder/copy.html", graphs, g, "w", clock_),
            HTMLEngine::kCannotCreate);
  EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
}  // namespace qv
