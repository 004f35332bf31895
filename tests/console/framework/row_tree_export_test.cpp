#include "console/framework/row_tree_export.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;

class RowTreeExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TreeRowRecord top;
    top.caption = "A & B";
    top.secondText = "<script>";
    top.strings = std::vector<std::string>{"x\"y"};
    const RowId row = tree.AppendRow(TreeRowTree::kNoRow, top);
    TreeRowRecord child;
    child.caption = "child's";
    tree.AppendRow(row, child);
  }
  std::string Cell(RowId row, int column) { return DefaultRowText(*tree.Row(row), column); }
  RowTree tree;
  RowTextFunction text = [this](RowId row, int column) { return Cell(row, column); };
};

TEST_F(RowTreeExportTest, TextIsTabSeparatedAndIndentedByLevel) {
  EXPECT_EQ(RowTreeAsText(tree, {"Name", "Second", "Third", "Fourth"}, text),
            "A & B\t<script>\tx\"y\t\r\n\tchild's\t\t\t\r\n");
}

TEST_F(RowTreeExportTest, HtmlTableEscapesEveryText) {
  const std::string html = RowTreeAsHtmlTable(tree, {"<Name>", "Second"}, text);
  EXPECT_NE(html.find("<caption>Result</caption>"), std::string::npos);
  EXPECT_NE(html.find("<th>&lt;Name&gt;</th>"), std::string::npos);
  EXPECT_NE(html.find("<td>A &amp; B</td><td>&lt;script&gt;</td>"), std::string::npos);
  EXPECT_NE(html.find("child&#39;s"), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("A & B"), std::string::npos);
}

TEST_F(RowTreeExportTest, DefaultTextsBeyondTheRecordAreEmpty) {
  TreeRowRecord bare;
  bare.caption = "c";
  EXPECT_EQ(DefaultRowText(bare, 0), "c");
  EXPECT_EQ(DefaultRowText(bare, 2), "");
  EXPECT_EQ(DefaultRowText(bare, -1), "");
}

}  // namespace
}  // namespace qv
